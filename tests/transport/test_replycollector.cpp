/*
 * Checks when ReplyCollector calls a reply complete and which bytes it keeps, by handing it bytes
 * with made-up arrival times, so that no test waits on a clock. The two data-driven tests step
 * through their arrivals in time order, stop at the first one that comes at or after endMs(), and
 * then compare the end and the kept bytes. endMs() is asked again before each arrival, because
 * take() may have moved it. The last test covers how the size limit and a completion text act
 * together.
 */
#include "replycollector.h"
#include "unitsupport.h"

namespace {

struct Arrival {
    qint64 atMs;
    int bytes;
};
using Arrivals = QList<Arrival>;

// Bytes arriving every `stepMs` from `fromMs` up to and including `toMs`.
Arrivals every(int stepMs, int fromMs, int toMs, int bytes) {
    Arrivals arrivals;
    // stepMs must be above zero or the loop never ends. toMs itself is reached only when the steps
    // land on it, and a toMs below fromMs gives an empty list.
    for (int at = fromMs; at <= toMs; at += stepMs)
        arrivals << Arrival{at, bytes};
    return arrivals;
}

// The limit the collector is expected to apply when the test passes none of its own.
constexpr int kMiB = 1024 * 1024;

// Text arriving `atMs` after the request.
struct Piece {
    qint64 atMs;
    QByteArray text;
};
using Pieces = QList<Piece>;

// The leading blank and the bracketed name between the two words are part of the text, so a match
// has to allow for both.
const QByteArray kItalianDone = "\r\n COMANDO [NOME] ESEGUITO\r\n";

} // namespace

// QFETCH and addColumn carry values through QVariant, which needs these types declared. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Arrivals)
Q_DECLARE_METATYPE(Pieces)
Q_DECLARE_METATYPE(ReplyEnd)

// When a reply is complete and what of it is kept, with the program's own timings.
class TestReplyCollector : public QObject {
    Q_OBJECT

private slots:
    // The rows expect the later of two moments, the window's end and the last kept arrival plus
    // the quiet gap, cut off at the ceiling.
    void endsWhenTheReplyIsComplete_data() {
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<int>("keptBytes");
        // QTest checks the type of each value against its column when a row is filled, hence the
        // qint64 casts in the rows.
        QTest::addColumn<qint64>("droppedBytes");

        QTest::newRow("nothing") << Arrivals{} << qint64(kReplyWindowMs) << 0 << qint64(0);
        QTest::newRow("short reply at once")
            << Arrivals{{5, 40}} << qint64(kReplyWindowMs) << 40 << qint64(0);
        // 25 arrivals put the last one at 2400 ms. Its quiet gap runs out no later than the window
        // does, so the window decides.
        QTest::newRow("quiet before the window's end")
            << every(100, 0, kReplyWindowMs - kReplyQuietGapMs, 96) << qint64(kReplyWindowMs)
            << 25 * 96 << qint64(0);
        // 27 arrivals run from 0 to 2600 ms. The last comes 100 ms before the window's end, which
        // is less than a quiet gap, so the end moves past the window.
        QTest::newRow("still arriving at the window's end")
            << every(100, 0, kReplyWindowMs - 100, 96)
            << qint64(kReplyWindowMs - 100 + kReplyQuietGapMs) << 27 * 96 << qint64(0);
        QTest::newRow("slow dump that goes on past the window")
            << every(10, 0, 10300, 10) << qint64(10300 + kReplyQuietGapMs) << 1031 * 10
            << qint64(0);
        // The first run has 3000 / 10 + 1 = 301 arrivals. The second starts 10 ms before the gap
        // after 3000 would run out and brings 72 more, so 3730 bytes are kept.
        QTest::newRow("a pause shorter than the gap does not end it")
            << (every(10, 0, 3000, 10) + every(10, 3000 + kReplyQuietGapMs - 10, 4000, 10))
            << qint64(4000 + kReplyQuietGapMs) << (301 + 72) * 10 << qint64(0);
        // Arrivals go on to 40000 ms, but only the 600 before the ceiling are taken, the last of
        // them at 29950 ms.
        QTest::newRow("a peer that never stops ends at the ceiling")
            << every(50, 0, 40000, 5) << qint64(kReplyCeilingMs) << 600 * 5 << qint64(0);
        // Once the reply is full, more bytes are dropped and hold nothing open.
        QTest::newRow("flood over the limit")
            << Arrivals{{0, 600 * 1024}, {100, 600 * 1024}, {kReplyWindowMs - 50, 600 * 1024}}
            << qint64(kReplyWindowMs) << kMiB << qint64(3 * 600 * 1024 - kMiB);
    }
    void endsWhenTheReplyIsComplete() {
        QFETCH(Arrivals, arrivals);
        QFETCH(qint64, endMs);
        QFETCH(int, keptBytes);
        QFETCH(qint64, droppedBytes);
        // Braces matter here: with round brackets the line would declare a function.
        ReplyCollector collector{ProtocolTimings()};
        QByteArray sent;
        for (const Arrival &arrival : arrivals) {
            // The worker stops reading once the collector says the reply is complete.
            if (arrival.atMs >= collector.endMs())
                break;
            // The fill letter follows from the bytes sent so far, so neighbouring arrivals differ:
            // blocks of 96 bytes start with a, s, k. A lost or swapped block then shows up in the
            // last comparison.
            const QByteArray bytes(arrival.bytes, char('a' + sent.size() % 26));
            sent += bytes;
            collector.take(bytes, arrival.atMs);
        }
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.reply().size(), keptBytes);
        // In the flood row 1800 KiB are sent and 1024 KiB kept: the second block fits only in
        // part, the third not at all, which leaves 776 KiB dropped.
        QCOMPARE(collector.droppedBytes(), droppedBytes);
        // What is kept is the start of what came, in order.
        QCOMPARE(collector.reply(), sent.left(keptBytes));
    }

    // A reply ends one completion gap after the unit's completion text, unless the full
    // window is asked for; without a completion text the window runs as always.
    void endsAfterTheCompletionText_data() {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<ReplyEnd>("end");
        QTest::addColumn<qint64>("endMs");
        // QTest stores a plain literal as a QString, so the rows wrap theirs in QByteArray to
        // match this column.
        QTest::addColumn<QByteArray>("kept");

        const ReplyEnd early = ReplyEnd::AtCompletion;
        const qint64 gap = kCompletionQuietMs;
        QTest::newRow("completion in one read")
            << Pieces{{5, kItalianDone}} << early << 5 + gap << kItalianDone;
        QTest::newRow("completion split across reads")
            << Pieces{{5, "\r\n COMANDO [NO"}, {40, "ME] ESEGUITO\r\n"}} << early << 40 + gap
            << kItalianDone;
        // Half of the last word is no completion yet: the rest, long after, still comes.
        QTest::newRow("completion split inside its last word")
            << Pieces{{5, "\r\n COMANDO [NOME] ESEG"}, {900, "UITO\r\n"}} << early << 900 + gap
            << kItalianDone;
        // The text counts as soon as its last word is there. Waiting for a line break would hold
        // this reply open until the window's end.
        QTest::newRow("completion without its line break")
            << Pieces{{5, " COMANDO [NOME] ESEGUITO"}} << early << 5 + gap
            << QByteArray(" COMANDO [NOME] ESEGUITO");
        QTest::newRow("english completion") << Pieces{{5, "\r\n COMMAND [NAME] OK\r\n"}} << early
                                            << 5 + gap << QByteArray("\r\n COMMAND [NAME] OK\r\n");
        QTest::newRow("command end") << Pieces{{5, "DONE\nCOMMAND END\n"}} << early << 5 + gap
                                     << QByteArray("DONE\nCOMMAND END\n");
        QTest::newRow("fine comando") << Pieces{{5, "FATTO\nFINE COMANDO\n"}} << early << 5 + gap
                                      << QByteArray("FATTO\nFINE COMANDO\n");
        // The notice restarts the completion gap, so the end moves from 5 + gap to 100 + gap.
        QTest::newRow("a notice within the gap is kept")
            << Pieces{{5, kItalianDone}, {100, "USB_Ready\r\n"}} << early << 100 + gap
            << kItalianDone + "USB_Ready\r\n";
        // The worker reads no further; the late bytes are left on the line.
        QTest::newRow("a notice after the gap is not part of the reply")
            << Pieces{{5, kItalianDone}, {5 + gap + 50, "USB_Ready\r\n"}} << early << 5 + gap
            << kItalianDone;
        // Pauses of 1000 and 900 ms do not end the reply, because the window is still open and no
        // completion text has come yet.
        QTest::newRow("a dump whose completion comes last")
            << (Pieces{{0, "CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 IT\n"},
                       {1000, "0:+39333'MARIO'1'1'0'0'\n"},
                       {1900, " COMANDO [DEVCONF] ESEGUITO\n"}})
            << early << 1900 + gap
            << QByteArray("CMD:DEVCONF $$$$\n1/$$$$\nCASA'+39333'2.1.0 IT\n"
                          "0:+39333'MARIO'1'1'0'0'\n COMANDO [DEVCONF] ESEGUITO\n");
        // The unit's echo of the request may carry the very words of a completion text.
        QTest::newRow("an echo that reads like a completion")
            << Pieces{{5, "CMD:ESEGUI 1234 1 H MARIO COMMAND OK\r\n"}} << early
            << qint64(kReplyWindowMs) << QByteArray("CMD:ESEGUI 1234 1 H MARIO COMMAND OK\r\n");
        // The echo line is passed over and the line after it counts, so the gap runs from 60 and
        // not from 5.
        QTest::newRow("an echo that reads like a completion, then the completion")
            << Pieces{{5, "CMD:ESEGUI 1234 1 H MARIO COMANDO ESEGUITO\r\n"},
                      {60, " COMANDO [ESEGUI] ESEGUITO\r\n"}}
            << early << 60 + gap
            << QByteArray("CMD:ESEGUI 1234 1 H MARIO COMANDO ESEGUITO\r\n"
                          " COMANDO [ESEGUI] ESEGUITO\r\n");
        // The CMD: mark is spread over two reads, so a line has to be judged as joined text and
        // not read by read.
        QTest::newRow("an echo split before its mark")
            << Pieces{{5, "\r\nC"}, {20, "MD:NOME 1234 COMMAND END\r\n"}} << early
            << qint64(kReplyWindowMs) << QByteArray("\r\nCMD:NOME 1234 COMMAND END\r\n");
        QTest::newRow("a notice line that reads like a completion")
            << Pieces{{5, "USB_Ready COMMAND OK\r\n"}} << early << qint64(kReplyWindowMs)
            << QByteArray("USB_Ready COMMAND OK\r\n");
        QTest::newRow("a refusal")
            << Pieces{{5, "\r\nPASSWORD ERRATA\r\n"}} << early << qint64(kReplyWindowMs)
            << QByteArray("\r\nPASSWORD ERRATA\r\n");
        // The two words stand on different lines here, and a completion needs both on one line, in
        // order.
        QTest::newRow("an english refusal naming a command")
            << Pieces{{5, "\r\nUNKNOWN COMMAND\r\n"}, {50, "OK\r\n"}} << early
            << qint64(kReplyWindowMs) << QByteArray("\r\nUNKNOWN COMMAND\r\nOK\r\n");
        QTest::newRow("the last word before the first")
            << Pieces{{5, "ESEGUITO COMANDO\r\n"}} << early << qint64(kReplyWindowMs)
            << QByteArray("ESEGUITO COMANDO\r\n");
        // The quiet gap after 1500 runs out inside the window, so the window's end stands.
        QTest::newRow("the full window however early the completion")
            << Pieces{{5, kItalianDone}, {1500, "USB_Ready\r\n"}} << ReplyEnd::FullWindow
            << qint64(kReplyWindowMs) << kItalianDone + "USB_Ready\r\n";
        QTest::newRow("the full window, still arriving at its end")
            << Pieces{{5, kItalianDone}, {kReplyWindowMs - 100, "USB_Ready\r\n"}}
            << ReplyEnd::FullWindow << qint64(kReplyWindowMs - 100 + kReplyQuietGapMs)
            << kItalianDone + "USB_Ready\r\n";
    }
    void endsAfterTheCompletionText() {
        QFETCH(Pieces, pieces);
        QFETCH(ReplyEnd, end);
        QFETCH(qint64, endMs);
        QFETCH(QByteArray, kept);
        ReplyCollector collector{ProtocolTimings(), end};
        for (const Piece &piece : pieces) {
            // An arrival exactly at the end is already too late, hence >= and not >.
            if (piece.atMs >= collector.endMs())
                break;
            collector.take(piece.text, piece.atMs);
        }
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.reply(), kept);
    }

    // A flood past the limit with a completion text in the dropped part holds nothing open.
    void ignoresACompletionPastTheLimit() {
        ReplyCollector collector{ProtocolTimings(), ReplyEnd::AtCompletion, 8};
        collector.take("ABCDEFG", 5);
        // Only the H still fits, as the eighth byte. If the dropped completion text counted, the
        // end would be 10 + kCompletionQuietMs instead of the window's end.
        collector.take("H" + kItalianDone, 10);
        QCOMPARE(collector.reply(), QByteArray("ABCDEFGH"));
        QCOMPARE(collector.endMs(), qint64(kReplyWindowMs));
    }
};

TR850_UNIT_TEST_MAIN(TestReplyCollector)
#include "test_replycollector.moc"
