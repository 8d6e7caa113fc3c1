/*
 * Checks how a UnitProtocol splits a raw byte stream into commands, replies and lone escapes, and
 * what text completionReply builds in two languages. Streams go in through feed(), which returns
 * the replies, while commands() and closingEscapes() accumulate over the life of one object. Each
 * test therefore builds its own protocol, with a stub handler that wraps the command in angle
 * brackets so that replies can be compared as text. The slots ending in _data supply the rows for
 * the test of the same name.
 */
#include "commandhandler.h"
#include "unitprotocol.h"
#include "unitsupport.h"

// The simulated unit's frame reading, without any port.
class TestUnitProtocol : public QObject {
    Q_OBJECT

    static Reply echo(const QString &line) {
        return Reply{ReplyChunk{0, "<" + line.toUtf8() + ">"}};
    }

    // Reads the first chunk of each reply only, which is enough here because echo puts its whole
    // answer in one chunk.
    static QStringList replyTexts(const QList<Reply> &replies) {
        QStringList texts;
        for (const Reply &reply : replies)
            texts << QString::fromUtf8(reply.value(0).bytes);
        return texts;
    }

private slots:
    // The literals are split after \x1b because a hex escape takes in every hex digit that
    // follows: the c of "command" would become part of it.
    void picksCommandsOutOfTheStream_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("escapes");
        QTest::newRow("one") << QByteArray("\x1b"
                                           "commandSTATO\r\n")
                             << QStringList{"STATO"} << 0;
        // A frame with no text is still a command: it is recorded as an empty string and answered
        // with "<>".
        QTest::newRow("empty line") << QByteArray("\x1b"
                                                  "command\r\n")
                                    << QStringList{""} << 0;
        // The first of the two adjacent escapes is followed by another escape, not by a head, so
        // it counts as a lone one; the second opens the OFF 1 frame.
        QTest::newRow("closing escape then next") << QByteArray("\x1b"
                                                                "commandON 1\r\n\x1b\x1b"
                                                                "commandOFF 1\r\n")
                                                  << QStringList{"ON 1", "OFF 1"} << 1;
        QTest::newRow("noise before") << QByteArray("garbage\r\n\x1b"
                                                    "commandSTATO\r\n")
                                      << QStringList{"STATO"} << 0;
        // The head breaks at the X, so its escape is counted as a lone one and the rest is skipped
        // as noise.
        QTest::newRow("broken head") << QByteArray("\x1b"
                                                   "comXand\r\n\x1b"
                                                   "commandSTATO\r\n")
                                     << QStringList{"STATO"} << 1;
        // Only CR LF together ends a frame; a CR by itself stays in the command.
        QTest::newRow("lone CR inside") << QByteArray("\x1b"
                                                      "commandA\rB\r\n")
                                        << QStringList{"A\rB"} << 0;
        QTest::newRow("incomplete") << QByteArray("\x1b"
                                                  "commandSTA")
                                    << QStringList{} << 0;
    }
    void picksCommandsOutOfTheStream() {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, commands);
        QFETCH(int, escapes);
        // Whole, and byte by byte: the result does not depend on how the bytes arrive.
        UnitProtocol whole(&echo);
        QStringList replies = replyTexts(whole.feed(stream));
        UnitProtocol pieces(&echo);
        QStringList pieceReplies;
        for (char byte : stream)
            pieceReplies << replyTexts(pieces.feed(QByteArray(1, byte)));
        QCOMPARE(whole.commands(), commands);
        QCOMPARE(pieces.commands(), commands);
        QCOMPARE(replies, pieceReplies);
        // One reply per command: noise, lone escapes and unfinished frames get none.
        QCOMPARE(replies.size(), commands.size());
        QCOMPARE(whole.closingEscapes(), escapes);
    }

    void dropsARunawayFrameAndRecovers() {
        UnitProtocol protocol(&echo);
        // No CR LF follows, so the frame outgrows the limit while still open. It must leave
        // neither a command nor a state that swallows the next frame.
        protocol.feed("\x1b"
                      "command" +
                      QByteArray(UnitProtocol::kMaxFrameBytes + 10, 'A'));
        QCOMPARE(protocol
                     .feed("\x1b"
                           "commandSTATO\r\n")
                     .size(),
                 1);
        QCOMPARE(protocol.commands(), QStringList{"STATO"});
    }

    // An escape byte with nothing after it yet may begin a frame: the protocol holds it until
    // more bytes come or it is told to take it as a lone one; a frame after it is taken whole.
    void holdsAnEscapeThatMayBeginAFrame_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<int>("escapesBefore");
        QTest::newRow("escape alone") << QByteArray("\x1b") << true << 0;
        QTest::newRow("part of a head") << QByteArray("\x1b"
                                                      "comm")
                                        << true << 0;
        // The frame is complete, so ON 1 is already recorded while the trailing escape is held and
        // not yet counted.
        QTest::newRow("after a frame") << QByteArray("\x1b"
                                                     "commandON 1\r\n\x1b")
                                       << true << 0;
        QTest::newRow("no escape") << QByteArray("noise") << false << 0;
        // The second escape settles the first as a lone one, counted at once, and is then held
        // itself.
        QTest::newRow("escape then another") << QByteArray("\x1b\x1b") << true << 1;
    }
    void holdsAnEscapeThatMayBeginAFrame() {
        QFETCH(QByteArray, stream);
        QFETCH(bool, holds);
        QFETCH(int, escapesBefore);
        UnitProtocol protocol(&echo);
        int told = 0;
        // Set before feed(), since feed() itself reports an escape that later bytes prove to be a
        // lone one.
        protocol.setEscapeHandler([&told] { ++told; });
        protocol.feed(stream);
        QCOMPARE(protocol.holdsEscape(), holds);
        QCOMPARE(protocol.closingEscapes(), escapesBefore);
        QCOMPARE(told, escapesBefore);
        protocol.takeHeldEscape();
        // Taking the held escape adds exactly one to the count; with nothing held, as in the noise
        // row, the call changes nothing.
        QCOMPARE(protocol.closingEscapes(), escapesBefore + (holds ? 1 : 0));
        QCOMPARE(told, protocol.closingEscapes());
        QVERIFY(!protocol.holdsEscape());
        // The row that begins with a whole frame has already recorded ON 1, so only commands added
        // from here on are compared.
        const int before = protocol.commands().size();
        protocol.feed("\x1b"
                      "commandSTATO\r\n");
        QCOMPARE(protocol.commands().mid(before), QStringList{"STATO"});
    }

    // The bracketed name is the command's first word alone: the arguments 1234 and Casa do not
    // appear in the answer.
    void answersWithTheCompletionTextOfItsLanguage() {
        QCOMPARE(completionReply("NOME 1234 Casa", UnitLanguage::Italian).value(0).bytes,
                 QByteArray("\r\n COMANDO [NOME] ESEGUITO\r\n"));
        QCOMPARE(completionReply("NAME 1234 Casa", UnitLanguage::English).value(0).bytes,
                 QByteArray("\r\n COMMAND [NAME] OK\r\n"));
    }
};

TR850_UNIT_TEST_MAIN(TestUnitProtocol)
#include "test_unitprotocol.moc"
