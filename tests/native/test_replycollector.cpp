#include "replycollector.h"
#include "testsupport.h"

namespace {

struct Arrival {
    qint64 atMs;
    int bytes;
};
using Arrivals = QList<Arrival>;

// Bytes arriving every `stepMs` from `fromMs` up to and including `toMs`.
Arrivals every(int stepMs, int fromMs, int toMs, int bytes) {
    Arrivals arrivals;
    for (int at = fromMs; at <= toMs; at += stepMs)
        arrivals << Arrival{at, bytes};
    return arrivals;
}

constexpr int kMiB = 1024 * 1024;

} // namespace

Q_DECLARE_METATYPE(Arrivals)

// When a reply is complete and what of it is kept, with the program's own timings.
class TestReplyCollector : public QObject {
    Q_OBJECT

private slots:
    void endsWhenTheReplyIsComplete_data() {
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<int>("keptBytes");
        QTest::addColumn<qint64>("droppedBytes");

        QTest::newRow("nothing") << Arrivals{} << qint64(kReplyWindowMs) << 0 << qint64(0);
        QTest::newRow("short reply at once")
            << Arrivals{{5, 40}} << qint64(kReplyWindowMs) << 40 << qint64(0);
        QTest::newRow("quiet before the window's end")
            << every(100, 0, kReplyWindowMs - kReplyQuietGapMs, 96) << qint64(kReplyWindowMs)
            << 25 * 96 << qint64(0);
        QTest::newRow("still arriving at the window's end")
            << every(100, 0, kReplyWindowMs - 100, 96)
            << qint64(kReplyWindowMs - 100 + kReplyQuietGapMs) << 27 * 96 << qint64(0);
        QTest::newRow("slow dump that goes on past the window")
            << every(10, 0, 10300, 10) << qint64(10300 + kReplyQuietGapMs) << 1031 * 10
            << qint64(0);
        QTest::newRow("a pause shorter than the gap does not end it")
            << (every(10, 0, 3000, 10) + every(10, 3000 + kReplyQuietGapMs - 10, 4000, 10))
            << qint64(4000 + kReplyQuietGapMs) << (301 + 72) * 10 << qint64(0);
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
        ReplyCollector collector{ProtocolTimings()};
        QByteArray sent;
        for (const Arrival &arrival : arrivals) {
            // The worker stops reading once the collector says the reply is complete.
            if (arrival.atMs >= collector.endMs())
                break;
            const QByteArray bytes(arrival.bytes, char('a' + sent.size() % 26));
            sent += bytes;
            collector.take(bytes, arrival.atMs);
        }
        QCOMPARE(collector.endMs(), endMs);
        QCOMPARE(collector.reply().size(), keptBytes);
        QCOMPARE(collector.droppedBytes(), droppedBytes);
        // What is kept is the start of what came, in order.
        QCOMPARE(collector.reply(), sent.left(keptBytes));
    }
};

TR850_TEST_MAIN(TestReplyCollector)
#include "test_replycollector.moc"
