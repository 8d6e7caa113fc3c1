/*
 * Hands ReplyCollector bytes with made-up arrival times and checks when it calls the reply
 * complete and which bytes it keeps, so the tests use no port and wait for no clock. Qt Test runs
 * each test function once per row of the table filled by the function of the same name ending in
 * _data. The timed tests build a new collector per row, then ask endMs() before each take(),
 * because every piece taken may move the end. A piece due at or after that end is not handed over.
 * Afterwards the end, the reply and, depending on the test, the late text, dropped bytes or ending
 * are compared with the row.
 */
#include "replycollector.h"
#include "unitsupport.h"

namespace {

// Stands for bytes whose content does not matter; the test makes them up from the count. Rows list
// arrivals in ascending time, because the loop stops at the first one that comes too late.
struct Arrival {
    qint64 atMs;
    int bytes;
};
using Arrivals = QList<Arrival>;

// Bytes arriving every `stepMs` from `fromMs` up to and including `toMs`.
Arrivals every(int stepMs, int fromMs, int toMs, int bytes) {
    Arrivals arrivals;
    // Both ends count: every(10, 0, 3000, 10) gives 301 arrivals, not 300. The kept sizes in the
    // rows rely on this.
    for (int at = fromMs; at <= toMs; at += stepMs)
        arrivals << Arrival{at, bytes};
    return arrivals;
}

// The flood row expects this as the collector's limit when the constructor is given none, so the
// two must change together.
constexpr int kMiB = 1024 * 1024;

// Text arriving `atMs` after the request.
struct Piece {
    qint64 atMs;
    QByteArray text;
};
using Pieces = QList<Piece>;

// The leading line break matters: it puts the completion text on a line of its own even when it is
// appended to other bytes.
const QByteArray kItalianDone = "\r\n COMANDO [NOME] ESEGUITO\r\n";
// The first word of a request is what a completion text has to name in brackets, so rows using
// this one expect [NOME] and rows using the dump request expect [DEVCONF].
const QString kNome = QStringLiteral("NOME 1234 CASA");
const QString kDump = QStringLiteral("DEVCONF $$$$");

} // namespace

// Lets these types travel in a QVariant, which is how QFETCH gets a column's value. The macro
// specialises a global template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Arrivals)
Q_DECLARE_METATYPE(Pieces)
Q_DECLARE_METATYPE(ReplyEnd)
Q_DECLARE_METATYPE(ReplyEnding)

// When a reply is complete and what of it is kept, with the program's own timings.
class TestReplyCollector : public QObject {
    Q_OBJECT

    // Feeds the pieces as the worker reads them: it stops once the collector says the reply
    // is complete, and the later bytes stay on the line.
    static QByteArray feed(ReplyCollector &collector, const Pieces &pieces) {
        QByteArray fed;
        for (const Piece &piece : pieces) {
            // The end is read afresh for each piece, since the piece before may have moved it. A
            // piece arriving exactly at the end is already too late.
            if (piece.atMs >= collector.endMs())
                break;
            collector.take(piece.text, piece.atMs);
            fed += piece.text;
        }
        // Holds just the pieces taken, so a caller can check that the late text and the reply
        // together lose nothing.
        return fed;
    }

private slots:
    void endsWhenTheReplyIsComplete_data() {
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<int>("keptBytes");
        QTest::addColumn<qint64>("droppedBytes");
        QTest::addColumn<ReplyEnding>("ending");

        const ReplyEnding whole = ReplyEnding::Window;
        // With no bytes at all the end is already the window's. The casts are needed because Qt
        // Test rejects a value whose type differs from its column's.
        QTest::newRow("nothing") << Arrivals{} << qint64(kReplyWindowMs) << 0 << qint64(0) << whole;
        QTest::newRow("short reply at once")
            << Arrivals{{5, 40}} << qint64(kReplyWindowMs) << 40 << qint64(0) << whole;
        // The last arrival leaves exactly one quiet gap before the window closes, so the end does
        // not move. The 25 arrivals at 0, 100, ... 2400 tie the row to a window 2400 to 2499 ms
        // longer than the gap; other timings need a new count.
        QTest::newRow("quiet before the window's end")
            << every(100, 0, kReplyWindowMs - kReplyQuietGapMs, 96) << qint64(kReplyWindowMs)
            << 25 * 96 << qint64(0) << whole;
        // The last arrival is 100 ms before the window closes, less than a quiet gap, so the end
        // becomes that arrival plus the gap.
        QTest::newRow("still arriving at the window's end")
            << every(100, 0, kReplyWindowMs - 100, 96)
            << qint64(kReplyWindowMs - 100 + kReplyQuietGapMs) << 27 * 96 << qint64(0) << whole;
        QTest::newRow("slow dump that goes on past the window")
            << every(10, 0, 10300, 10) << qint64(10300 + kReplyQuietGapMs) << 1031 * 10 << qint64(0)
            << whole;
        // The pause begins at 3000 ms, past the window, where the quiet gap alone decides. The
        // next bytes come 10 ms before it runs out. The two runs give 301 and 72 arrivals of 10
        // bytes.
        QTest::newRow("a pause shorter than the gap does not end it")
            << (every(10, 0, 3000, 10) + every(10, 3000 + kReplyQuietGapMs - 10, 4000, 10))
            << qint64(4000 + kReplyQuietGapMs) << (301 + 72) * 10 << qint64(0) << whole;
        // Bytes every 50 ms keep moving the end until the ceiling stops it. The 600 arrivals kept
        // are those from 0 to 29950 ms; later ones are never handed over, so none count as
        // dropped.
        QTest::newRow("a peer that never stops ends at the ceiling, cut")
            << every(50, 0, 40000, 5) << qint64(kReplyCeilingMs) << 600 * 5 << qint64(0)
            << ReplyEnding::Ceiling;
        // Once the reply is full, more bytes are dropped and hold nothing open.
        QTest::newRow("flood over the limit, cut")
            << Arrivals{{0, 600 * 1024}, {100, 600 * 1024}, {kReplyWindowMs - 50, 600 * 1024}}
            << qint64(kReplyWindowMs) << kMiB << qint64(3 * 600 * 1024 - kMiB)
            << ReplyEnding::Limit;
    }
    void endsWhenTheReplyIsComplete() {
        QFETCH(Arrivals, arrivals);
        QFETCH(qint64, endMs);
        QFETCH(int, keptBytes);
        QFETCH(qint64, droppedBytes);
        QFETCH(ReplyEnding, ending);
        ReplyCollector collector{ProtocolTimings(), kDump};
        QByteArray sent;
        for (const Arrival &arrival : arrivals) {
            if (arrival.atMs >= collector.endMs())
                break;
            // The fill letter depends on how much was sent before: blocks of 10 bytes become a, k,
            // u, e and so on. Blocks lost or swapped would therefore show in the final comparison,
            // which sizes alone would miss.
            const QByteArray bytes(arrival.bytes, char('a' + sent.size() % 26));
            sent += bytes;
            collector.take(bytes, arrival.atMs);
        }
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.reply().size(), keptBytes);
        QCOMPARE(collector.droppedBytes(), droppedBytes);
        QCOMPARE(collector.ending(), ending);
        // What is kept is the start of what came, in order.
        QCOMPARE(collector.reply(), sent.left(keptBytes));
    }

    // A reply ends one completion gap after its command's own completion text, standing as a
    // whole line with nothing after it but notices, unless the full window is asked for.
    // Anything else waits out the window.
    void endsAfterTheCompletionText_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<ReplyEnd>("end");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<QByteArray>("kept");

        const ReplyEnd early = ReplyEnd::AtCompletion;
        // Kept as qint64 so that sums such as 5 + gap have the type of the endMs column.
        const qint64 gap = kCompletionQuietMs;
        const qint64 window = kReplyWindowMs;
        QTest::newRow("completion in one read")
            << kNome << Pieces{{5, kItalianDone}} << early << 5 + gap << kItalianDone;
        QTest::newRow("completion split across reads")
            << kNome << Pieces{{5, "\r\n COMANDO [NO"}, {40, "ME] ESEGUITO\r\n"}} << early
            << 40 + gap << kItalianDone;
        // Half of the last word is no completion yet: the rest, long after, still comes.
        QTest::newRow("completion split inside its last word")
            << kNome << Pieces{{5, "\r\n COMANDO [NOME] ESEG"}, {900, "UITO\r\n"}} << early
            << 900 + gap << kItalianDone;
        QTest::newRow("completion without its line break")
            << kNome << Pieces{{5, " COMANDO [NOME] ESEGUITO"}} << early << 5 + gap
            << QByteArray(" COMANDO [NOME] ESEGUITO");
        QTest::newRow("english completion")
            << "NAME 1234 CASA" << Pieces{{5, "\n COMMAND [NAME] OK\n"}} << early << 5 + gap
            << QByteArray("\n COMMAND [NAME] OK\n");
        QTest::newRow("a command of two words, named whole")
            << "CONF AI 1234 1 LEVEL 0 1000 1 m" << Pieces{{5, "\n COMMAND [CONF AI] OK\n"}}
            << early << 5 + gap << QByteArray("\n COMMAND [CONF AI] OK\n");
        // The completion may name a two-word command by both words or by the first alone; this row
        // and the one before hold one case each.
        QTest::newRow("a command of two words, named by its first")
            << "CONF DO 1234 1 PUMP OPEN Off On 0 0" << Pieces{{5, "\n COMANDO [CONF] ESEGUITO\n"}}
            << early << 5 + gap << QByteArray("\n COMANDO [CONF] ESEGUITO\n");
        // The notice at 100 ms has to fall inside the gap that began at 5 ms, so this row needs a
        // completion gap longer than 95 ms. The notice starts the gap anew.
        QTest::newRow("a notice within the gap is kept")
            << kNome << Pieces{{5, kItalianDone}, {100, "USB_Ready\r\n"}} << early << 100 + gap
            << kItalianDone + "USB_Ready\r\n";
        // The end is already 5 + gap when the notice is due, 50 ms later, so feed() stops and the
        // collector never sees it.
        QTest::newRow("a notice after the gap is not part of the reply")
            << kNome << Pieces{{5, kItalianDone}, {5 + gap + 50, "USB_Ready\r\n"}} << early
            << 5 + gap << kItalianDone;
        QTest::newRow("a dump whose completion comes last")
            << kDump
            << (Pieces{{0, "CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 IT\n"},
                       {1000, "0:+39333'MARIO'1'1'0'0'\n"},
                       {1900, " COMANDO [DEVCONF] ESEGUITO\n"}})
            << early << 1900 + gap
            << QByteArray("CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 IT\n"
                          "0:+39333'MARIO'1'1'0'0'\n COMANDO [DEVCONF] ESEGUITO\n");

        // Completion words that are no completion of this command.
        const QByteArray alarm = "CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 EN\n"
                                 "2:1'A'900'H'10'1'1'COMMAND SENT OK\n";
        QTest::newRow("completion words in a record, then a pause")
            << kDump << Pieces{{5, alarm}, {405, "4:1'DOOR'0'Off'On'0\n"}} << early << window
            << alarm + "4:1'DOOR'0'Off'On'0\n";
        QTest::newRow("an italian record with completion words")
            << kDump << Pieces{{5, "5:1'H'0'FINE COMANDO POMPA\r\n"}, {500, "6:1'P'0'A'B'0\r\n"}}
            << early << window << QByteArray("5:1'H'0'FINE COMANDO POMPA\r\n6:1'P'0'A'B'0\r\n");
        // The text names the right command and ends its line, but a record stands before it on
        // that line, so it is no completion.
        QTest::newRow("a record ending in a completion text")
            << kDump << Pieces{{5, "8:1'H'+39'ON 1 COMANDO [DEVCONF] ESEGUITO\n"}} << early
            << window << QByteArray("8:1'H'+39'ON 1 COMANDO [DEVCONF] ESEGUITO\n");
        QTest::newRow("a completion naming another command")
            << kDump << Pieces{{5, "\n COMANDO [NOME] ESEGUITO\n"}} << early << window
            << QByteArray("\n COMANDO [NOME] ESEGUITO\n");
        QTest::newRow("a completion without its command word")
            << kNome << Pieces{{5, "\nCOMANDO ESEGUITO\n"}} << early << window
            << QByteArray("\nCOMANDO ESEGUITO\n");
        QTest::newRow("command end names no command")
            << kNome << Pieces{{5, "DONE\nCOMMAND END\n"}} << early << window
            << QByteArray("DONE\nCOMMAND END\n");
        QTest::newRow("fine comando names no command")
            << kNome << Pieces{{5, "FATTO\nFINE COMANDO\n"}} << early << window
            << QByteArray("FATTO\nFINE COMANDO\n");
        QTest::newRow("another letter case")
            << kNome << Pieces{{5, "\n comando [nome] eseguito\n"}} << early << window
            << QByteArray("\n comando [nome] eseguito\n");
        // The Italian opening word with the English closing word matches neither language's
        // completion text.
        QTest::newRow("the pairs' words crossed")
            << kNome << Pieces{{5, "\n COMANDO [NOME] OK\n"}} << early << window
            << QByteArray("\n COMANDO [NOME] OK\n");
        // Text after a completion line: the reply goes on.
        QTest::newRow("a record after the completion text")
            << kDump
            << Pieces{{5, "CASA'+39'2.1.0 IT\n COMANDO [DEVCONF] ESEGUITO\n"}, {100, "7:1'2\n"}}
            << early << window
            << QByteArray("CASA'+39'2.1.0 IT\n COMANDO [DEVCONF] ESEGUITO\n7:1'2\n");
        // The record at 100 ms cancels the first completion, and the second at 200 ms starts a new
        // gap. The end is counted from the last completion, not the first.
        QTest::newRow("the completion text again after more of the reply")
            << kDump
            << Pieces{{5, " COMANDO [DEVCONF] ESEGUITO\n"},
                      {100, "7:1'2\n"},
                      {200, " COMANDO [DEVCONF] ESEGUITO\n"}}
            << early << 200 + gap
            << QByteArray(" COMANDO [DEVCONF] ESEGUITO\n7:1'2\n COMANDO [DEVCONF] ESEGUITO\n");

        // The unit's echo of the request may carry the very words of a completion text.
        QTest::newRow("an echo that reads like a completion")
            << "ESEGUI 1234 1 H MARIO COMANDO [ESEGUI] ESEGUITO"
            << Pieces{{5, "CMD:ESEGUI 1234 1 H MARIO COMANDO [ESEGUI] ESEGUITO\r\n"}} << early
            << window << QByteArray("CMD:ESEGUI 1234 1 H MARIO COMANDO [ESEGUI] ESEGUITO\r\n");
        QTest::newRow("an echo, then the completion")
            << "ESEGUI 1234 1 H MARIO COMANDO ESEGUITO"
            << Pieces{{5, "CMD:ESEGUI 1234 1 H MARIO COMANDO ESEGUITO\r\n"},
                      {60, " COMANDO [ESEGUI] ESEGUITO\r\n"}}
            << early << 60 + gap
            << QByteArray("CMD:ESEGUI 1234 1 H MARIO COMANDO ESEGUITO\r\n"
                          " COMANDO [ESEGUI] ESEGUITO\r\n");
        // The mark CMD: is recognised across two reads. The line break before it goes to the late
        // text, which is why the kept text starts at the C although the first read began with a
        // break.
        QTest::newRow("an echo split before its mark")
            << kNome << Pieces{{5, "\r\nC"}, {20, "MD:NOME 1234 COMANDO [NOME] ESEGUITO\r\n"}}
            << early << window << QByteArray("CMD:NOME 1234 COMANDO [NOME] ESEGUITO\r\n");
        QTest::newRow("a notice line that reads like a completion")
            << kNome << Pieces{{5, "USB_Ready COMANDO [NOME] ESEGUITO\r\n"}} << early << window
            << QByteArray("USB_Ready COMANDO [NOME] ESEGUITO\r\n");
        QTest::newRow("a refusal") << kNome << Pieces{{5, "\r\nPASSWORD ERRATA\r\n"}} << early
                                   << window << QByteArray("\r\nPASSWORD ERRATA\r\n");
        QTest::newRow("the full window however early the completion")
            << kNome << Pieces{{5, kItalianDone}, {1500, "USB_Ready\r\n"}} << ReplyEnd::FullWindow
            << window << kItalianDone + "USB_Ready\r\n";
        // Even with a completion text at 5 ms, the window and quiet gap rules apply as they do to
        // a reply without one.
        QTest::newRow("the full window, still arriving at its end")
            << kNome << Pieces{{5, kItalianDone}, {kReplyWindowMs - 100, "USB_Ready\r\n"}}
            << ReplyEnd::FullWindow << qint64(kReplyWindowMs - 100 + kReplyQuietGapMs)
            << kItalianDone + "USB_Ready\r\n";
    }
    void endsAfterTheCompletionText() {
        QFETCH(QString, request);
        QFETCH(Pieces, pieces);
        QFETCH(ReplyEnd, end);
        QFETCH(qint64, endMs);
        QFETCH(QByteArray, kept);
        ReplyCollector collector{ProtocolTimings(), request, end};
        const QByteArray fed = feed(collector, pieces);
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.reply(), kept);
        // Late text comes first because it arrived first. Joined, the two must give back every
        // byte fed, so text set aside is neither lost nor repeated.
        QCOMPARE(collector.lateText() + collector.reply(), fed);
        // An end before the window stands for a completion found, so each early row must end below
        // it, the latest being 1900 + gap. The full-window rows are left out: they hold a
        // completion text and still end at the window or later.
        if (end == ReplyEnd::AtCompletion) {
            QCOMPARE(collector.holdsCompletion(), endMs < kReplyWindowMs);
            QCOMPARE(collector.ending(),
                     endMs < kReplyWindowMs ? ReplyEnding::Completion : ReplyEnding::Window);
        }
    }

    // Where the unit echoes the request, what came before the echo is the end of an earlier
    // reply: kept apart, and when the echo is expected its completion text ends nothing.
    void keepsWhatCameBeforeTheEchoApart_data() {
        QTest::addColumn<bool>("echoExpected");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QByteArray>("late");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<qint64>("endMs");

        // Carries a completion text of the very command being asked, so its wording alone cannot
        // show that it belongs to an earlier reply.
        const QByteArray tail = "10:2'+39334'3\n COMANDO [DEVCONF] ESEGUITO\n";
        const QByteArray own =
            "CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 IT\n COMANDO [DEVCONF] ESEGUITO\n";
        // The tail's completion at 5 ms would set the end at 5 + gap. As the echo is still
        // expected it is ignored, and the gap runs from the real reply at 400 ms.
        QTest::newRow("a tail then the reply, echo expected")
            << true << Pieces{{5, tail}, {400, own}} << tail << own
            << 400 + qint64(kCompletionQuietMs);
        // With no echo expected the tail's completion does count, but the echo at 100 ms comes
        // within its gap, and the text before it is still moved to the late text.
        QTest::newRow("a tail then the reply within the gap")
            << false << Pieces{{5, tail}, {100, own}} << tail << own
            << 100 + qint64(kCompletionQuietMs);
        // The line break arriving with the second read closes the tail's line, so it belongs to
        // the late text and not to the reply.
        QTest::newRow("a tail ending without its line break")
            << true << Pieces{{5, "2'+39334'3"}, {50, "\n" + own}} << QByteArray("2'+39334'3\n")
            << own << 50 + qint64(kCompletionQuietMs);
        QTest::newRow("an echo of another command is no beginning")
            << false << Pieces{{5, "CMD:STATO\n" + own}} << QByteArray("CMD:STATO\n") << own
            << 5 + qint64(kCompletionQuietMs);
        // Without an echo nothing is set apart: the whole text stays in the reply, and its
        // completion does not shorten the window.
        QTest::newRow("an expected echo that never comes")
            << true << Pieces{{5, tail}} << QByteArray() << tail << qint64(kReplyWindowMs);
        // DEVCONF has to be a whole word after the mark. As DEVCONFIG is no echo of this request,
        // the completion after it ends nothing either.
        QTest::newRow("an echo glued to a longer word is none")
            << true << Pieces{{5, "CMD:DEVCONFIG\n COMANDO [DEVCONF] ESEGUITO\n"}} << QByteArray()
            << QByteArray("CMD:DEVCONFIG\n COMANDO [DEVCONF] ESEGUITO\n") << qint64(kReplyWindowMs);
    }
    void keepsWhatCameBeforeTheEchoApart() {
        QFETCH(bool, echoExpected);
        QFETCH(Pieces, pieces);
        QFETCH(QByteArray, late);
        QFETCH(QByteArray, kept);
        QFETCH(qint64, endMs);
        ReplyCollector collector{ProtocolTimings(), kDump, ReplyEnd::AtCompletion, echoExpected};
        feed(collector, pieces);
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.lateText(), late);
        QCOMPARE(collector.reply(), kept);
        // Late text exists only where an echo was found. The trailing space in the prefix keeps
        // the DEVCONFIG row from counting as echoed.
        QCOMPARE(collector.echoed(), !late.isEmpty() || kept.startsWith("CMD:DEVCONF "));
    }

    void namesTheWordsOfACommand_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("dump") << kDump << QStringList{"DEVCONF"};
        QTest::newRow("configuration") << kNome << QStringList{"NOME"};
        // The one-word name comes before the two-word name, and the comparison checks that order.
        // A number after the first word, as in NOME 1234 or ON 1, adds no second name.
        QTest::newRow("two words")
            << "CONF DI 1234 1 DOOR NORMALE Off On" << QStringList{"CONF", "CONF DI"};
        QTest::newRow("quick") << "ON 1" << QStringList{"ON"};
        QTest::newRow("alone") << "STATO" << QStringList{"STATO"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void namesTheWordsOfACommand() {
        QFETCH(QString, request);
        QFETCH(QStringList, words);
        QStringList named;
        for (const QByteArray &word : ReplyCollector::commandWords(request))
            named << QString::fromUtf8(word);
        QCOMPARE(named, words);
    }

    // A flood past the limit with a completion text in the dropped part holds nothing open.
    void ignoresACompletionPastTheLimit() {
        // With a limit of 8, the first take keeps 7 bytes and the second has room for the H alone.
        // The completion text after it stands on its own line and would otherwise end the reply at
        // 10 ms plus the completion gap.
        ReplyCollector collector{ProtocolTimings(), kNome, ReplyEnd::AtCompletion, false, 8};
        collector.take("ABCDEFG", 5);
        collector.take("H" + kItalianDone, 10);
        QCOMPARE(collector.reply(), QByteArray("ABCDEFGH"));
        QCOMPARE(collector.endMs(), qint64(kReplyWindowMs));
        QCOMPARE(collector.ending(), ReplyEnding::Limit);
    }
};

// The test class has Q_OBJECT in a .cpp file, so its generated moc code is included below, where
// the class is already defined.
TR850_UNIT_TEST_MAIN(TestReplyCollector)
#include "test_replycollector.moc"
