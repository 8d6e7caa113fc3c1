#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitinterface.h"
#include "unitsupport.h"

#include <QElapsedTimer>
#include <QSerialPort>

namespace {

// The tool's end of the unit's line: a real serial port on the pseudo-terminal, at the
// settings the tool uses, that keeps every byte the unit sends.
class ToolEnd : public QObject {
public:
    explicit ToolEnd(const QString &path) {
        clock.start();
        port.setPortName(path);
        connect(&port, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = port.readAll();
            received += bytes;
            arrivals << Arrival{clock.elapsed(), bytes};
        });
    }
    bool open() {
        return port.open(QIODevice::ReadWrite) && port.setBaudRate(QSerialPort::Baud9600) &&
               port.setDataBits(QSerialPort::Data8) && port.setParity(QSerialPort::NoParity) &&
               port.setStopBits(QSerialPort::OneStop);
    }
    void sendFrame(const QString &line) {
        port.write(QByteArray(1, kEscapeByte) + kFrameWord + line.toUtf8() + kFrameLineEnd);
    }
    void sendEscape() { port.write(QByteArray(1, kEscapeByte)); }
    // Sends one command and waits for the unit's completion text; the reply, or an empty one.
    QByteArray exchange(const QString &line) {
        const int from = received.size();
        sendFrame(line);
        if (!QTest::qWaitFor([&] { return received.indexOf(" ESEGUITO\n", from) >= 0; },
                             kConditionLimitMs))
            return QByteArray();
        return received.mid(from);
    }

    struct Arrival {
        qint64 atMs;
        QByteArray bytes;
    };

    QByteArray received;
    QList<Arrival> arrivals; // each read, when it came

private:
    QSerialPort port;
    QElapsedTimer clock;
};

} // namespace

// The simulated unit's switches that need a line and its time: an escape byte that stops a
// reply, an expansion module that answers late, a restart after DEFAULT.
class TestSimulatedUnitLine : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<ToolEnd> tool;

private slots:
    void init() {
        unit = std::make_unique<SimulatedUnit>();
        QVERIFY(unit->start());
        tool = std::make_unique<ToolEnd>(unit->portPath());
        QVERIFY(tool->open());
    }
    void cleanup() {
        tool.reset();
        unit.reset();
    }

    // An escape byte while the dump is still going out: switched on, the rest of the dump never
    // comes, and the next command is answered alone; switched off, the dump comes whole.
    void escapeStopsTheReplyWhenSwitchedOn_data() {
        QTest::addColumn<bool>("escapeStopsOutput");
        QTest::addColumn<bool>("linePaced");
        QTest::addColumn<int>("pagePauseMs");
        QTest::newRow("pages to come, stops") << true << false << 80;
        QTest::newRow("pages to come, ignored") << false << false << 80;
        QTest::newRow("bytes not yet taken, stops") << true << true << 0;
        QTest::newRow("bytes not yet taken, ignored") << false << true << 0;
    }
    void escapeStopsTheReplyWhenSwitchedOn() {
        QFETCH(bool, escapeStopsOutput);
        QFETCH(bool, linePaced);
        QFETCH(int, pagePauseMs);
        UnitBehaviour behaviour;
        behaviour.escapeStopsOutput = escapeStopsOutput;
        behaviour.linePaced = linePaced;
        behaviour.pagePauseMs = pagePauseMs;
        unit->setBehaviour(behaviour);
        const QByteArray dump = joined(unit->firmwareReply("DEVCONF $$$$"));

        tool->sendFrame("DEVCONF $$$$");
        QVERIFY(QTest::qWaitFor([&] { return tool->received.contains("1/$$$$\n"); },
                                kConditionLimitMs));
        tool->sendEscape();
        QVERIFY(QTest::qWaitFor([&] { return unit->receivedBytes().endsWith(kEscapeByte); },
                                kConditionLimitMs));
        if (!escapeStopsOutput) {
            QVERIFY(unit->isAnswering()); // the escape came in the middle of the dump
            QVERIFY(QTest::qWaitFor([&] { return tool->received.size() >= dump.size(); },
                                    kConditionLimitMs));
            QCOMPARE(tool->received, dump);
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return unit->closingEscapes() == 1; }, kConditionLimitMs));
        QVERIFY(!unit->isAnswering());
        // What came before the next command's answer is all the unit printed of the dump.
        const QByteArray status = joined(unit->firmwareReply("STATO"));
        tool->sendFrame("STATO");
        QVERIFY(
            QTest::qWaitFor([&] { return tool->received.endsWith(status); }, kConditionLimitMs));
        const QByteArray printed = tool->received.chopped(status.size());
        QVERIFY2(printed.size() < dump.size(), qPrintable(QString::number(printed.size())));
        QVERIFY(dump.startsWith(printed));
        QVERIFY(!unit->isAnswering());
    }

    // Each page comes its pause after the page before it has gone out: on a paced line too,
    // where the unit prints its next page only once the last has left.
    void pausesBetweenPagesOnTheLine_data() {
        QTest::addColumn<bool>("linePaced");
        QTest::newRow("terminal speed") << false;
        QTest::newRow("paced line") << true;
    }
    void pausesBetweenPagesOnTheLine() {
        QFETCH(bool, linePaced);
        constexpr int kPagePauseMs = 150;
        constexpr int kLatenessMs = 20; // how much later than the unit the test may read a byte
        UnitBehaviour behaviour;
        behaviour.linePaced = linePaced;
        behaviour.pagePauseMs = kPagePauseMs;
        unit->setBehaviour(behaviour);
        const QByteArray dump = joined(unit->firmwareReply("DEVCONF $$$$"));
        const int pages = dump.count("/$$$$");
        QVERIFY(pages >= 3);
        tool->sendFrame("DEVCONF $$$$");
        QVERIFY(QTest::qWaitFor([&] { return tool->received.size() >= dump.size(); },
                                kConditionLimitMs));
        QCOMPARE(tool->received, dump);
        // A page's first byte begins a read of its own, its pause after the read before it.
        QHash<int, int> readAt; // the read that begins at each offset of the dump
        for (int i = 0, offset = 0; i < tool->arrivals.size(); ++i) {
            readAt.insert(offset, i);
            offset += tool->arrivals.at(i).bytes.size();
        }
        for (int page = 2; page <= pages; ++page) {
            const int offset = dump.indexOf("\n" + QByteArray::number(page) + "/$$$$/1\n");
            QVERIFY2(readAt.contains(offset), qPrintable(QString::number(page)));
            const int read = readAt.value(offset);
            const qint64 gapMs = tool->arrivals.at(read).atMs - tool->arrivals.at(read - 1).atMs;
            QVERIFY2(gapMs >= kPagePauseMs - kLatenessMs, qPrintable(QString::number(gapMs)));
        }
    }

    // KM740GETCFG prints the byte the unit holds: until the module's answer has come, the one
    // it held before KM740REQCFG asked.
    void aModuleAnswersAfterItsDelay_data() {
        QTest::addColumn<int>("moduleAnswerMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("late") << 500;
    }
    void aModuleAnswersAfterItsDelay() {
        QFETCH(int, moduleAnswerMs);
        UnitBehaviour behaviour;
        behaviour.moduleAnswerMs = moduleAnswerMs;
        unit->setBehaviour(behaviour);
        const auto held = [&] {
            return tool->exchange("KM740GETCFG 1234").contains("KM740 CFG: 91\n") ? "91" : "old";
        };
        QVERIFY(!tool->exchange("KM740REQCFG 1234 12").isEmpty());
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        QCOMPARE(held(), moduleAnswerMs > 0 ? "old" : "91");
        QVERIFY(QTest::qWaitFor([&] { return held() == QLatin1String("91"); }, kConditionLimitMs));
        QVERIFY2(sinceRequest.elapsed() >= moduleAnswerMs,
                 qPrintable(QString::number(sinceRequest.elapsed())));
    }

    // DEFAULT is answered at once; frames during the restart get no answer and are lost; after
    // it the unit dumps its factory configuration.
    void restartsAfterAFactoryReset_data() {
        QTest::addColumn<int>("restartMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("slow") << 600;
    }
    void restartsAfterAFactoryReset() {
        QFETCH(int, restartMs);
        UnitBehaviour behaviour;
        behaviour.restartMs = restartMs;
        unit->setBehaviour(behaviour);
        QVERIFY(!tool->exchange("NOME 1234 CAMBIATO").isEmpty());
        QElapsedTimer sinceReset;
        sinceReset.start();
        QCOMPARE(tool->exchange("DEFAULT 1234"), QByteArray("\n COMANDO [DEFAULT] ESEGUITO\n"));
        if (restartMs > 0) {
            QVERIFY(unit->isRestarting());
            const int before = tool->received.size();
            tool->sendEscape();
            tool->sendFrame("STATO");
            QVERIFY(QTest::qWaitFor([&] { return unit->receivedBytes().endsWith("STATO\r\n"); },
                                    kConditionLimitMs));
            QCOMPARE(unit->configuration().nome, QString("CAMBIATO"));
            QVERIFY(QTest::qWaitFor([&] { return !unit->isRestarting(); }, kConditionLimitMs));
            QVERIFY2(sinceReset.elapsed() >= restartMs,
                     qPrintable(QString::number(sinceReset.elapsed())));
            QCOMPARE(tool->received.size(), before);
            QCOMPARE(unit->commands().last(), QString("DEFAULT 1234"));
            QCOMPARE(unit->closingEscapes(), 0);
        }
        QCOMPARE(unit->configuration().nome, QString("TR850_SIM"));
        tool->sendFrame("DEVCONF $$$$");
        QVERIFY(QTest::qWaitFor([&] { return tool->received.endsWith("[DEVCONF] ESEGUITO\n"); },
                                kConditionLimitMs));
        QVERIFY(tool->received.contains("\nTR850_SIM'"));
    }

    // The slowest profile is slow, not silent: the worker, with the program's own waits,
    // collects its paced, paused dump with the notices between pages whole.
    void theToolCollectsTheSlowProfilesDumpWhole() {
        tool.reset(); // the worker opens the line itself
        unit->setBehaviour(UnitBehaviour::profile("paged-slow"));
        const QByteArray dump = joined(unit->firmwareReply("DEVCONF $$$$"));
        QVERIFY(dump.contains("USB VCOMM Reconnected"));
        auto ports = std::make_shared<SimulatedPortEnumerator>();
        ports->addPort(unit->portDescription());
        MasterThread worker(ports);
        QSignalSpy responses(worker.events(), &SerialSignals::response);
        QSignalSpy ends(worker.events(), &SerialSignals::replyEnd);
        QSignalSpy unitTexts(worker.events(), &SerialSignals::unitText);
        worker.transaction(QString(), "DEVCONF $$$$");
        QVERIFY(QTest::qWaitFor([&] { return responses.count() == 1; }, kConditionLimitMs));
        // The reply begins at the echo; the notice before it is the unit's own text.
        const int echo = dump.indexOf("CMD:DEVCONF");
        QCOMPARE(responses.first().first().toString(), QString::fromUtf8(dump.mid(echo)));
        QCOMPARE(unitTexts.count(), 1);
        QCOMPARE(unitTexts.first().first().toString(), QString::fromUtf8(dump.left(echo)));
        QCOMPARE(ends.first().first().toMap().value("end").toString(), QString("window"));
    }
};

TR850_UNIT_TEST_MAIN(TestSimulatedUnitLine)
#include "test_simulatedunitline.moc"
