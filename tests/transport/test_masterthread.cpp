#include "dumpwriter.h"
#include "linkfailure.h"
#include "masterthread.h"
#include "offlineunit.h"
#include "replycollector.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitinterface.h"
#include "unitsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

namespace {

constexpr int kWindowMs = 600;
constexpr int kPauseMs = 200;
constexpr int kWatchIntervalMs = 50;

// Records every signal of a worker, in the order the GUI thread receives them.
class Recorder : public QObject {
public:
    explicit Recorder(MasterThread *worker) {
        record(worker->events(), &SerialSignals::sending, "sending");
        record(worker->events(), &SerialSignals::response, "response");
        record(worker->events(), &SerialSignals::timeout, "timeout");
        record(worker->events(), &SerialSignals::error, "error");
        record(worker->events(), &SerialSignals::signalSetPortName, "port");
        record(worker->events(), &SerialSignals::unitText, "unit");
        connect(worker->events(), &SerialSignals::failure, this,
                [this](const QVariantMap &failure) { failures << failure; });
        connect(worker->events(), &SerialSignals::replyEnd, this,
                [this](const QVariantMap &end) { ends << end.value("end").toString(); });
    }

    QStringList events;
    // How each reply ended, in order (the signal that comes just before its response).
    QStringList ends;
    // The failure records, apart from the texts: each comes just before its error or timeout.
    QList<QVariantMap> failures;
    QString failureCode() const {
        return failures.isEmpty() ? QString() : failures.last().value("code").toString();
    }
    QVariantMap failureParameters() const {
        return failures.isEmpty() ? QVariantMap() : failures.last().value("parameters").toMap();
    }

    int finals() const {
        int count = 0;
        for (const QString &event : events) {
            if (!event.startsWith("sending:") && !event.startsWith("port:") &&
                !event.startsWith("unit:") && !event.startsWith("started"))
                ++count;
        }
        return count;
    }
    bool waitForFinals(int count, int timeoutMs = kConditionLimitMs) {
        return QTest::qWaitFor([&] { return finals() >= count; }, timeoutMs);
    }
    QString last() const { return events.isEmpty() ? QString() : events.last(); }

private:
    template <typename Signal>
    void record(const SerialSignals *source, Signal signal, const char *name) {
        connect(source, signal, this,
                [this, name](const QString &s) { events << QString(name) + ":" + s; });
    }
};

// The documented window, so that an exchange ending at the completion text stands apart
// from one that waits the window out.
void useDocumentedWindow() {
    useShortProtocolTimings(kReplyWindowMs, kPauseMs);
}

Reply chunks(std::initializer_list<ReplyChunk> list) {
    return Reply(list);
}

// AddressSanitizer holds freed blocks in quarantine, so under it the peak counts the allocator's
// memory along with ours.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kPeakCountsOnlyOurMemory = false;
#else
constexpr bool kPeakCountsOnlyOurMemory = true;
#endif

// The most memory this process has held so far, from the kernel's account.
qint64 peakResidentBytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// A peer that, once asked anything, writes without pause until stopped: a fresh 64 KiB block
// whenever the terminal has taken the last one.
class FloodingPeer : public QObject {
public:
    static constexpr int kBlockBytes = 64 * 1024;

    FloodingPeer() {
        connect(&endpoint, &PtyEndpoint::received, this, [this] { pump.start(0); });
        connect(&pump, &QTimer::timeout, this, [this] {
            if (endpoint.pendingBytes() < kBlockBytes)
                endpoint.write(block(blocks++));
        });
    }
    bool start() { return endpoint.open(nullptr); }
    void stop() { pump.stop(); }
    QString portPath() const { return endpoint.portPath(); }
    qint64 deliveredBytes() const { return qint64(blocks) * kBlockBytes - endpoint.pendingBytes(); }
    // Every block is one letter, the next in turn.
    static QByteArray block(int index) { return QByteArray(kBlockBytes, char('a' + index % 26)); }
    static QByteArray firstBytes(int count) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < count; ++i)
            bytes += block(i);
        return bytes.left(count);
    }

private:
    PtyEndpoint endpoint;
    QTimer pump;
    int blocks = 0;
};

} // namespace

Q_DECLARE_METATYPE(Reply)

// The text transaction against the simulated unit, over a real serial port on a pseudo-terminal.
class TestMasterThread : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedUnit> unit;
    std::shared_ptr<SimulatedPortEnumerator> ports;
    std::unique_ptr<MasterThread> worker;
    std::unique_ptr<Recorder> recorder;

    void startUnit() {
        unit = std::make_unique<SimulatedUnit>();
        QVERIFY(unit->start());
        // These tests look at the transport: the unit answers every line with its completion.
        unit->setCommandHandler(completionHandler(UnitLanguage::Italian));
        ports->addPort(unit->portDescription());
    }
    // Replaces the unit by a fresh one, as when a unit is unplugged and another plugged in.
    void replaceUnit() {
        ports->removePort(unit->portPath());
        startUnit();
    }

private slots:
    void initTestCase() { useShortProtocolTimings(kWindowMs, kPauseMs); }

    void init() {
        ports = std::make_shared<SimulatedPortEnumerator>();
        startUnit();
        worker = std::make_unique<MasterThread>(ports);
        recorder = std::make_unique<Recorder>(worker.get());
    }
    void cleanup() {
        worker.reset();
        recorder.reset();
        unit.reset();
    }

    // Offline, every exchange goes to the in-process unit whatever port it names, the port list
    // holds that unit alone, and the unit on the line receives nothing; an exchange asked for
    // before keeps its port, and back online the line is used again.
    void offlineExchangesReachTheInProcessUnitAlone() {
        worker->transaction(unit->portPath(), "ON 1");
        auto offline = std::make_shared<OfflineUnit>(UnitLanguage::English);
        worker->workOffline(offline);
        QVERIFY(worker->isOffline());
        worker->transaction(unit->portPath(), "NAME 1234 ANYWHERE");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(unit->commands(), QStringList{"ON 1"});
        QCOMPARE(offline->commands(), QStringList{"NAME 1234 ANYWHERE"});
        QCOMPARE(offline->configuration().nome, QString("ANYWHERE"));
        QCOMPARE(recorder->events.mid(recorder->events.size() - 2),
                 QStringList({"sending:NAME **** ANYWHERE", "response:\n COMMAND [NAME] OK\n"}));
        // Its answer ends as it would on the line: a refusal has no completion text.
        worker->transaction(unit->portPath(), "NAME 9999 REFUSED");
        QVERIFY(recorder->waitForFinals(3));
        QCOMPARE(recorder->ends.mid(recorder->ends.size() - 2),
                 (QStringList{"completion", "window"}));
        QCOMPARE(worker->portList().size(), 1);
        QCOMPARE(worker->portList().first().toMap().value("location").toString(),
                 QString(OfflineUnit::kPortLocation));

        worker->workOnline();
        QVERIFY(!worker->isOffline());
        QCOMPARE(worker->portDescriptions().first().systemLocation, unit->portPath());
        worker->transaction(unit->portPath(), "ON 2");
        QVERIFY(recorder->waitForFinals(4));
        QCOMPARE(unit->commands(), QStringList({"ON 1", "ON 2"}));
    }

    // Neither form of the upgrade, nor the probe before it, reaches the in-process unit as a
    // command.
    void offlineTakesNoUpgrade_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("checked") << "_upgrade_fw /tmp/fw.mhx";
        QTest::newRow("unchecked") << "_upgrade_fw_unchecked 0123abcd /tmp/fw.mhx";
        QTest::newRow("bootloader probe") << "_probe_bootloader";
    }
    void offlineTakesNoUpgrade() {
        QFETCH(QString, request);
        auto offline = std::make_shared<OfflineUnit>(UnitLanguage::English);
        worker->workOffline(offline);
        worker->transaction(QString(), request);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->events, QStringList{"error:No firmware upgrade while working offline"});
        QVERIFY(offline->commands().isEmpty());
    }

    void writesTheFrameAndEndsWithEscape_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("command") << "STATO"
                                 << QByteArray("\x1b"
                                               "commandSTATO\r\n");
        QTest::newRow("empty") << ""
                               << QByteArray("\x1b"
                                             "command\r\n");
        QTest::newRow("untrimmed") << " ON 1 "
                                   << QByteArray("\x1b"
                                                 "command ON 1 \r\n");
        QTest::newRow("non-ascii") << QString::fromUtf8("NOME 1234 Caffè")
                                   << QByteArray("\x1b"
                                                 "commandNOME 1234 Caff\xc3\xa8\r\n");
    }
    void writesTheFrameAndEndsWithEscape() {
        QFETCH(QString, request);
        QFETCH(QByteArray, frame);
        worker->transaction(QString(), request);
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY2(recorder->last().startsWith("response:"), qPrintable(recorder->last()));
        // The closing escape byte follows the frame once the reply has come.
        QVERIFY(QTest::qWaitFor([&] { return unit->receivedBytes().size() > frame.size(); },
                                kConditionLimitMs));
        QCOMPARE(unit->receivedBytes(), frame + "\x1b");
    }

    // The worker runs one exchange at a time: a second signal of the first would come before
    // the next exchange's own.
    void reportsInOrderWithOneFinalSignal() {
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        const QString port = "port:" + unit->portPath();
        QCOMPARE(recorder->events,
                 QStringList({port, "sending:STATO", "response:\r\n COMANDO [STATO] ESEGUITO\r\n",
                              port, "sending:NEXT", "response:\r\n COMANDO [NEXT] ESEGUITO\r\n"}));
    }

    void masksThePasswordInSendingAndLog() {
        LogCapture log;
        worker->transaction(QString(), "NOME 4711 Casa");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(recorder->events.contains("sending:NOME **** Casa"));
        QVERIFY(log.contains("NOME **** Casa"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("4711"), qPrintable(line));
        // The unit itself gets the password.
        QCOMPARE(unit->commands(), QStringList{"NOME 4711 Casa"});
    }

    // The worker's lines carry one named category, so a user can silence them by its name.
    void diagnosticsFollowTheLoggingRules() {
        LogCapture log;
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(log.contains("---end transaction"));
        const QStringList categories = log.categories();
        QCOMPARE(QSet<QString>(categories.begin(), categories.end()),
                 QSet<QString>{"tr850.serial"});

        log.clear();
        QLoggingCategory::setFilterRules("tr850.serial.debug=false");
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(2));
        worker.reset(); // every line the worker would write is behind us
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(log.lines(), QStringList());
        QVERIFY(recorder->last().startsWith("response:"));
    }

    void dropsBytesAfterTheWindow() {
        unit->setCommandHandler([](const QString &line) {
            if (line == "NEXT")
                return chunks({{0, "FRESH"}});
            return chunks(
                {{0, "REPLY"}, {kWindowMs + 60, "PAUSE"}, {kWindowMs + kPauseMs + 100, "LATE"}});
        });
        worker->transaction(QString(), "FIRST");
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), QString("response:REPLY"));
        // The late bytes reach the port between exchanges.
        QVERIFY(QTest::qWaitFor([&] { return !unit->isAnswering(); }, kConditionLimitMs));
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->last(), QString("response:FRESH"));
        // They are the unit's own text, shown before the next request goes out.
        QCOMPARE(recorder->events.mid(recorder->events.indexOf("response:REPLY") + 1),
                 QStringList({"port:" + unit->portPath(), "unit:PAUSELATE", "sending:NEXT",
                              "response:FRESH"}));
    }

    // A reply ends once the line has been quiet one completion gap after the unit's
    // completion text: a notice within the gap is part of it, one after the gap is handed on
    // as the unit's own text before the next request, and the next reply is clean.
    void endsAtTheCompletionText_data() {
        QTest::addColumn<int>("noticeAtMs");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("unitText");
        const QString done = "\r\n COMANDO [NOME] ESEGUITO\r\n";
        QTest::newRow("nothing after it") << -1 << done << QString();
        QTest::newRow("a notice within the gap") << kCompletionQuietMs / 3 << done + "USB_Ready\r\n"
                                                 << QString();
        QTest::newRow("a notice after the gap")
            << kCompletionQuietMs + 100 << done << "USB_Ready\r\n";
    }
    void endsAtTheCompletionText() {
        QFETCH(int, noticeAtMs);
        QFETCH(QString, reply);
        QFETCH(QString, unitText);
        useDocumentedWindow();
        const auto restoreTimings =
            qScopeGuard([] { useShortProtocolTimings(kWindowMs, kPauseMs); });
        unit->setCommandHandler([&](const QString &line) {
            if (line == "NEXT")
                return chunks({{0, "\r\n COMANDO [NEXT] ESEGUITO\r\n"}});
            Reply answer = completionReply(line, UnitLanguage::Italian);
            if (noticeAtMs >= 0)
                answer << ReplyChunk{noticeAtMs, "USB_Ready\r\n"};
            return answer;
        });
        QElapsedTimer clock;
        clock.start();
        worker->transaction(QString(), "NOME 1234 CASA");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY2(clock.elapsed() < kReplyWindowMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(recorder->last(), "response:" + reply);

        QVERIFY(QTest::qWaitFor([&] { return !unit->isAnswering(); }, kConditionLimitMs));
        recorder->events.clear();
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(1));
        QStringList expected{"port:" + unit->portPath(), "sending:NEXT",
                             "response:\r\n COMANDO [NEXT] ESEGUITO\r\n"};
        if (!unitText.isEmpty())
            expected.insert(1, "unit:" + unitText);
        QCOMPARE(recorder->events, expected);
    }

    // The response goes out as soon as the reply is whole; a request already waiting is
    // written only after the pause that follows the closing escape, and what the unit sends
    // within that pause is its own text, not part of the next reply.
    void waitsThePauseAfterTheEscapeBeforeTheNextRequest() {
        useDocumentedWindow();
        const auto restoreTimings =
            qScopeGuard([] { useShortProtocolTimings(kWindowMs, kPauseMs); });
        unit->setCommandHandler([](const QString &line) {
            Reply reply = completionReply(line, UnitLanguage::Italian);
            if (line == "FIRST")
                reply << ReplyChunk{kCompletionQuietMs + kPauseMs / 2, "USB_Ready\r\n"};
            return reply;
        });
        worker->transaction(QString(), "FIRST");
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->events.mid(recorder->events.indexOf("sending:FIRST")),
                 QStringList({"sending:FIRST", "response:\r\n COMANDO [FIRST] ESEGUITO\r\n",
                              "unit:USB_Ready\r\n", "sending:NEXT",
                              "response:\r\n COMANDO [NEXT] ESEGUITO\r\n"}));
        QCOMPARE(unit->receivedBytes(), QByteArray("\x1b"
                                                   "commandFIRST\r\n\x1b\x1b"
                                                   "commandNEXT\r\n\x1b"));
    }

    // The window runs its full length, however early the reply comes, when the reply holds
    // no completion text of the unit's own (the unit's echo of the request may read like one)
    // or when the full window is asked for; what comes within it is part of the reply.
    void waitsOutTheWindow_data() {
        QTest::addColumn<bool>("fullWindow");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("response");
        QTest::newRow("no completion text")
            << false << chunks({{0, "FIRST "}, {kWindowMs / 2, "SECOND"}}) << "FIRST SECOND";
        QTest::newRow("an echo that reads like a completion")
            << false
            << chunks(
                   {{0, "CMD:ESEGUI 1234 1 H MARIO COMMAND OK\r\n"}, {kWindowMs / 2, "PARAMETRI"}})
            << "CMD:ESEGUI 1234 1 H MARIO COMMAND OK\r\nPARAMETRI";
        QTest::newRow("the full window asked for")
            << true
            << chunks({{0, "\r\n COMANDO [STATO] ESEGUITO\r\n"}, {kWindowMs / 2, "USB_Ready\r\n"}})
            << "\r\n COMANDO [STATO] ESEGUITO\r\nUSB_Ready\r\n";
    }
    void waitsOutTheWindow() {
        QFETCH(bool, fullWindow);
        QFETCH(Reply, reply);
        QFETCH(QString, response);
        worker->setFullReplyWindow(fullWindow);
        QCOMPARE(worker->lineSettings().fullReplyWindow, fullWindow);
        unit->setCommandHandler([&](const QString &) { return reply; });
        QElapsedTimer clock;
        clock.start();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY2(clock.elapsed() >= kWindowMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(recorder->last(), "response:" + response);
    }

    // Over the 9600-baud line a reply whose completion text comes last arrives whole, and
    // the exchange ends soon after it, long before the documented window.
    void endsAPacedReplyAfterItsCompletionText() {
        useDocumentedWindow();
        const auto restoreTimings =
            qScopeGuard([] { useShortProtocolTimings(kWindowMs, kPauseMs); });
        unit->setLinePaced(true);
        const QByteArray report = QByteArray(900, 'r') + "\r\n COMANDO [STATO] ESEGUITO\r\n";
        unit->setCommandHandler([&](const QString &) { return chunks({{0, report}}); });
        QElapsedTimer clock;
        clock.start();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY2(clock.elapsed() < kReplyWindowMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(unit->lineState().baudRate, 9600);
        QCOMPARE(recorder->last(), "response:" + QString::fromLatin1(report));
    }

    // At 9600 baud the largest dump takes many windows to arrive: it is collected whole. The
    // quiet gap is widened here only so that a stall of this busy test process, which also
    // plays the unit, does not pass for the end of the reply.
    void collectsAMaximalDumpOnASlowLineWhole() {
        const ProtocolTimings before = protocolTimings();
        ProtocolTimings timings;
        timings.replyWindowMs = kWindowMs;
        timings.replyQuietGapMs = 1500;
        timings.discardPauseMs = kPauseMs;
        setProtocolTimingsForTesting(timings);
        const auto restoreTimings = qScopeGuard([&] { setProtocolTimingsForTesting(before); });
        SimulatedUnit slow;
        QVERIFY(slow.start());
        slow.configuration() = UnitConfiguration::maximal(UnitLanguage::Italian);
        slow.setLinePaced(true);
        ports->removePort(unit->portPath());
        ports->addPort(slow.portDescription());
        const QByteArray dump =
            joined(DumpWriter(LineBreaks::Lf, UnitLanguage::Italian).write(slow.configuration()));
        constexpr int kBytesPerSecondAt9600 = 960;
        QVERIFY(dump.size() * 1000 / kBytesPerSecondAt9600 > 5 * kWindowMs);

        worker->transaction(QString(), "DEVCONF $$$$");
        QVERIFY(recorder->waitForFinals(1, kReplyCeilingMs));
        QCOMPARE(slow.lineState().baudRate, 9600);
        // The reply begins at the unit's echo; the notice before it is the unit's own text.
        const int echo = dump.indexOf("CMD:DEVCONF");
        QCOMPARE(recorder->events.mid(recorder->events.size() - 2),
                 (QStringList{"unit:" + QString::fromUtf8(dump.left(echo)),
                              "response:" + QString::fromUtf8(dump.mid(echo))}));
        QCOMPARE(recorder->ends, QStringList{"completion"});
        QCOMPARE(recorder->finals(), 1);
    }

    // A peer that never stops writing: the first bytes up to the limit are the response, the
    // rest is dropped and logged, memory stays bounded, and one signal ends the exchange when
    // the window does, long before the ceiling. The window has its full length here, so that
    // even a busy machine floods well past the limit. An exchange with the unit follows: a
    // second signal of the flood's exchange would come before its answer.
    void boundsTheReplyOfAFloodingPeer() {
        useShortProtocolTimings(kReplyWindowMs, kPauseMs);
        const auto restoreTimings =
            qScopeGuard([] { useShortProtocolTimings(kWindowMs, kPauseMs); });
        FloodingPeer peer;
        QVERIFY(peer.start());
        ports->removePort(unit->portPath());
        PortDescription description = unit->portDescription();
        description.systemLocation = peer.portPath();
        ports->addPort(description);
        LogCapture log;
        const qint64 peakBefore = peakResidentBytes();

        QElapsedTimer clock;
        clock.start();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1, kReplyCeilingMs / 2));
        const qint64 elapsedMs = clock.elapsed();
        peer.stop();
        const QString flood = recorder->last();
        const qint64 growth = peakResidentBytes() - peakBefore;

        QVERIFY2(elapsedMs < kReplyCeilingMs / 2, qPrintable(QString::number(elapsedMs)));
        QVERIFY2(peer.deliveredBytes() > kReplyLimitBytes,
                 qPrintable(QString::number(peer.deliveredBytes())));
        QVERIFY(flood ==
                "response:" + QString::fromLatin1(FloodingPeer::firstBytes(kReplyLimitBytes)));
        QVERIFY(log.contains("bytes dropped"));
        if (kPeakCountsOnlyOurMemory)
            QVERIFY2(growth < 16 * kReplyLimitBytes, qPrintable(QString::number(growth)));

        ports->removePort(peer.portPath());
        ports->addPort(unit->portDescription());
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->last(), QString("response:\r\n COMANDO [NEXT] ESEGUITO\r\n"));
        QCOMPARE(recorder->finals(), 2);
    }

    void cutsTheReplyAtTheFirstNul() {
        unit->setCommandHandler([](const QString &) {
            return chunks({{0, QByteArray("AB\0CD", 5)}});
        });
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), QString("response:AB"));
    }

    void timesOutWhenNothingComesBack() {
        unit->setCommandHandler([](const QString &) { return Reply(); });
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(recorder->events.contains("sending:STATO"));
        QVERIFY(QRegularExpression("^timeout:Wait read response timeout \\d\\d:\\d\\d:\\d\\d\\.$")
                    .match(recorder->last())
                    .hasMatch());
        QCOMPARE(recorder->failureCode(), QString("no_answer"));
        QCOMPARE(recorder->failureParameters().value("port").toString(), unit->portPath());
        QCOMPARE("timeout:Wait read response timeout " +
                     recorder->failureParameters().value("time").toString() + ".",
                 recorder->last());
        // No closing escape after a time-out: the next frame follows the first directly.
        unit->setCommandHandler(completionHandler(UnitLanguage::Italian));
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        QVERIFY(recorder->last().startsWith("response:"));
        QVERIFY2(unit->receivedBytes().startsWith("\x1b"
                                                  "commandSTATO\r\n\x1b"
                                                  "commandNEXT\r\n"),
                 unit->receivedBytes().toPercentEncoding().constData());
    }

    void failsWithoutSendingWhenNoUnitIsListed() {
        ports->removePort(unit->portPath());
        worker->transaction("/dev/ttyACM0", "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->events.size(), 2);
        QCOMPARE(recorder->events.at(0), QString("port:"));
        QVERIFY2(QRegularExpression("^error:Can't open , error code \\d+$")
                     .match(recorder->last())
                     .hasMatch(),
                 qPrintable(recorder->last()));
        // In words: no unit on USB, with the same error code.
        QCOMPARE(recorder->failureCode(), QString("usb_unit_missing"));
        QCOMPARE("error:Can't open , error code " +
                     recorder->failureParameters().value("code").toString(),
                 recorder->last());
    }

    // A receiver of signalSetPortName may call the worker again at once, from an exchange's
    // request and from the switch to USB alike: the name is told with no lock held.
    void aPortNameReceiverMayCallTheWorkerAgain() {
        int told = 0;
        connect(
            worker->events(), &SerialSignals::signalSetPortName, recorder.get(),
            [&](const QString &port) {
                ++told;
                QCOMPARE(port, unit->portPath());
                QVERIFY(worker->lineSettings().isUSB);
                if (told == 1)
                    worker->transaction(QString(), "SECOND");
                else if (told == 3)
                    worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", true);
            },
            Qt::DirectConnection);
        worker->transaction(QString(), "FIRST");
        QCOMPARE(told, 2);
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(unit->commands(), QStringList({"FIRST", "SECOND"}));
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", true);
        QCOMPARE(told, 4);
    }

    void failsOnAPortThatDoesNotExistThenRecovers() {
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        worker->transaction("/dev/tr850-no-such-port", "STATO");
        worker->transaction(unit->portPath(), "STATO");
        QVERIFY(recorder->waitForFinals(2));
        QVERIFY2(recorder->events.at(0).startsWith("error:Can't open , error code "),
                 qPrintable(recorder->events.at(0)));
        QCOMPARE(recorder->failures.size(), 1);
        QCOMPARE(recorder->failures.at(0).value("code").toString(), QString("port_missing"));
        QCOMPARE(recorder->failures.at(0).value("parameters").toMap().value("port").toString(),
                 QString("/dev/tr850-no-such-port"));
        QCOMPARE(recorder->events.at(1), QString("sending:STATO"));
        QVERIFY(recorder->last().startsWith("response:"));
    }

    // A second program on the port the first holds open: the second is told so and sends
    // nothing; the first goes on as before.
    void aSecondWorkerOnTheSamePortIsToldItIsInUse() {
        worker->transaction(unit->portPath(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY2(recorder->last().startsWith("response:"), qPrintable(recorder->last()));
        const QByteArray receivedBefore = unit->receivedBytes();

        MasterThread second(ports);
        Recorder secondRecorder(&second);
        second.transaction(unit->portPath(), "ON 1");
        QVERIFY(secondRecorder.waitForFinals(1));
        QCOMPARE(secondRecorder.last(), "error:The port " + unit->portDescription().portName +
                                            " is in use by another program");
        QVERIFY(secondRecorder.events.filter(QRegularExpression("^sending:")).isEmpty());
        QCOMPARE(secondRecorder.failureCode(), QString("port_in_use"));
        QCOMPARE(secondRecorder.failureParameters().value("port").toString(), unit->portPath());
        QCOMPARE(unit->receivedBytes(), receivedBefore);

        worker->transaction(unit->portPath(), "OFF 1");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->events.value(recorder->events.size() - 2), QString("sending:OFF 1"));
        QVERIFY2(recorder->last().startsWith("response:"), qPrintable(recorder->last()));
        QVERIFY(unit->receivedBytes().contains("commandOFF 1\r\n"));
        QVERIFY(!unit->receivedBytes().contains("ON 1"));
    }

    // Why a port did not open, as the pages are told it.
    void namesWhyThePortDidNotOpen_data() {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("code");
        QTest::newRow("no unit on USB")
            << true << "" << int(QSerialPort::UnknownError) << false << "usb_unit_missing";
        QTest::newRow("no port chosen")
            << false << "" << int(QSerialPort::DeviceNotFoundError) << false << "no_port_chosen";
        QTest::newRow("held by another program")
            << false << "/dev/ttyS0" << int(QSerialPort::PermissionError) << true << "port_in_use";
        QTest::newRow("gone") << true << "/dev/ttyACM0" << int(QSerialPort::DeviceNotFoundError)
                              << false << "port_missing";
        QTest::newRow("no permission")
            << false << "/dev/ttyS0" << int(QSerialPort::PermissionError) << false << "port_denied";
        QTest::newRow("anything else")
            << false << "/dev/ttyS0" << int(QSerialPort::OpenError) << false << "port_not_opened";
    }
    void namesWhyThePortDidNotOpen() {
        QFETCH(bool, usb);
        QFETCH(QString, location);
        QFETCH(int, error);
        QFETCH(bool, held);
        QFETCH(QString, code);
        const QVariantMap record =
            LinkFailure::portNotOpened(usb, location, QSerialPort::SerialPortError(error), held)
                .record();
        QCOMPARE(record.value("code").toString(), code);
        QCOMPARE(record.value("parameters").toMap(),
                 QVariantMap({{"port", location}, {"code", uint(error)}}));
    }

    void runsQueuedTransactionsInOrder() {
        for (const char *request : {"ON 1", "OFF 1", "START 2"})
            worker->transaction(QString(), request);
        QVERIFY(recorder->waitForFinals(3, 15000));
        QCOMPARE(unit->commands(), QStringList({"ON 1", "OFF 1", "START 2"}));
        QStringList sent;
        for (const QString &event : recorder->events) {
            if (!event.startsWith("port:"))
                sent << event.section(':', 0, 0);
        }
        QCOMPARE(sent, QStringList(
                           {"sending", "response", "sending", "response", "sending", "response"}));
    }

    // Each stored exchange has its number, and its start is reported before its own signals,
    // also for an exchange that fails before anything is sent.
    void numbersEachExchangeAndReportsItsStartFirst() {
        connect(worker.get(), &MasterThread::exchangeStarted, recorder.get(),
                [&](int exchange) { recorder->events << QString("started %1:").arg(exchange); });
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        const QList<int> numbers{worker->transaction(unit->portPath(), "ON 1"),
                                 worker->transaction("/dev/tr850-no-such-port", "OFF 1"),
                                 worker->transaction(unit->portPath(), "STATO")};
        QCOMPARE(numbers, QList<int>({1, 2, 3}));
        QVERIFY(recorder->waitForFinals(3, 15000));
        QStringList kinds;
        for (const QString &event : recorder->events)
            kinds << event.section(':', 0, 0);
        QCOMPARE(kinds, QStringList({"started 1", "sending", "response", "started 2", "error",
                                     "started 3", "sending", "response"}));
    }

    // A unit that vanishes mid-exchange still ends it with one final signal, after the
    // window, and the next unit is reached normally: a second signal of the first exchange
    // would come before the next one's.
    void survivesTheUnitVanishing_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("ends");
        QTest::newRow("after part of the reply")
            << QByteArray("PART") << "response:PART" << QStringList{"unplugged", "completion"};
        QTest::newRow("before any reply")
            << QByteArray() << "timeout:" << QStringList{"completion"};
    }
    void survivesTheUnitVanishing() {
        QFETCH(QByteArray, before);
        QFETCH(QString, final);
        QFETCH(QStringList, ends);
        SimulatedUnit *vanishing = unit.get();
        unit->setCommandHandler([&](const QString &) {
            QTimer::singleShot(100, vanishing, [vanishing] { vanishing->hangUp(); });
            return before.isEmpty() ? Reply() : chunks({{0, before}});
        });
        QElapsedTimer clock;
        clock.start();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(clock.elapsed() >= kWindowMs);
        QVERIFY2(recorder->last().startsWith(final), qPrintable(recorder->last()));
        const int firstFinal = recorder->events.size();

        replaceUnit();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->events.mid(firstFinal),
                 QStringList({"port:" + unit->portPath(), "sending:STATO",
                              "response:\r\n COMANDO [STATO] ESEGUITO\r\n"}));
        // Part of a reply, lost with its port, is told cut short.
        QCOMPARE(recorder->ends, ends);
    }

    // The rest of a reply that came after its exchange had ended, once the next request is
    // written: where the unit echoes, the next reply begins at its echo and the rest is the
    // unit's own text. A completion text in that rest ends nothing: the unit echoed before.
    void handsTheRestOfAnEarlierReplyOnAsTheUnitsText() {
        const QByteArray done = " COMANDO [DEVCONF] ESEGUITO\n";
        int asked = 0;
        unit->setCommandHandler([&](const QString &) {
            if (++asked == 1)
                return chunks(
                    {{0, "CMD:DEVCONF $$$$\nHEAD'1\n"}, {kWindowMs + 400, "TAIL'2\n" + done}});
            return chunks({{450, "CMD:DEVCONF $$$$\nOWN'3\n" + done}});
        });
        worker->transaction(QString(), "DEVCONF $$$$");
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), QString("response:CMD:DEVCONF $$$$\nHEAD'1\n"));
        worker->transaction(QString(), "DEVCONF $$$$");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(
            recorder->events.mid(recorder->events.size() - 2),
            (QStringList{"unit:TAIL'2\n" + done, "response:CMD:DEVCONF $$$$\nOWN'3\n" + done}));
        QCOMPARE(recorder->ends, (QStringList{"window", "completion"}));
    }

    // A command that sets the unit working after its answer holds the next request back: an
    // expansion module asked over Modbus, a restart. Others do not.
    void givesTheUnitTimeAfterSomeCommands_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("held");
        QTest::newRow("a module asked") << "KM740REQCFG 1234 12" << true;
        QTest::newRow("a restart") << "DEFAULT 1234" << true;
        QTest::newRow("a name") << "NOME 1234 CASA" << false;
    }
    void givesTheUnitTimeAfterSomeCommands() {
        QFETCH(QString, request);
        QFETCH(bool, held);
        constexpr int kBusyMs = 900;
        ProtocolTimings timings = protocolTimings();
        timings.moduleAnswerMs = kBusyMs;
        timings.restartMs = kBusyMs;
        setProtocolTimingsForTesting(timings);
        const auto restoreTimings =
            qScopeGuard([] { useShortProtocolTimings(kWindowMs, kPauseMs); });
        QElapsedTimer clock;
        clock.start();
        QList<qint64> receivedAtMs;
        connect(unit.get(), &SimulatedUnit::commandReceived, this,
                [&] { receivedAtMs << clock.elapsed(); });
        worker->transaction(QString(), request);
        worker->transaction(QString(), "KM740GETCFG 1234");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(receivedAtMs.size(), 2);
        const qint64 gapMs = receivedAtMs.at(1) - receivedAtMs.at(0);
        if (held)
            QVERIFY2(gapMs >= kBusyMs - 20, qPrintable(QString::number(gapMs)));
        else
            QVERIFY2(gapMs < kBusyMs, qPrintable(QString::number(gapMs)));
    }

    // The unit's status as the watch sees invented port lists: the unit's identity comes and
    // goes, its bootloader's shows as such, an exchange makes it busy, and a unit that vanishes
    // mid-exchange is told absent before the exchange fails.
    void statusFollowsThePortsAndTheExchanges() {
        const ProtocolTimings before = protocolTimings();
        useShortPortWatch(kWatchIntervalMs);
        const auto restore = qScopeGuard([&] { setProtocolTimingsForTesting(before); });
        QStringList seen;
        connect(worker.get(), &MasterThread::unitStatusChanged, recorder.get(),
                [&](const QVariantMap &status) {
                    seen << status.value("state").toString() + " " +
                                status.value("port").toString();
                });
        const QString unitPort = unit->portDescription().portName;
        QCOMPARE(worker->unitStatus().value("state").toString(), QString("present"));
        QCOMPARE(worker->unitStatus().value("location").toString(), unit->portPath());
        const auto waitForState = [&](const QString &state) {
            return QTest::qWaitFor(
                [&] { return worker->unitStatus().value("state").toString() == state; },
                kConditionLimitMs);
        };

        PortDescription boot = unit->portDescription();
        boot.systemLocation = "/dev/ttyACM7";
        boot.portName = "ttyACM7";
        ports->removePort(unit->portPath());
        QVERIFY(waitForState("absent"));
        for (const auto &identity : {std::make_pair(kBootVendorIdA, kBootProductIdA),
                                     std::make_pair(kBootVendorIdB, kBootProductIdB)}) {
            boot.vendorId = identity.first;
            boot.productId = identity.second;
            ports->addPort(boot);
            QVERIFY(waitForState("bootloader"));
            ports->removePort(boot.systemLocation);
            QVERIFY(waitForState("absent"));
        }
        unit->listOn(ports);
        QVERIFY(waitForState("present"));
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(QTest::qWaitFor([&] { return seen.size() == 8; }, kConditionLimitMs));
        QCOMPARE(seen, QStringList({"absent ", "bootloader ttyACM7", "absent ",
                                    "bootloader ttyACM7", "absent ", "present " + unitPort,
                                    "busy " + unitPort, "present " + unitPort}));

        SimulatedUnit *vanishing = unit.get();
        unit->setCommandHandler([&](const QString &) {
            QTimer::singleShot(100, vanishing, [vanishing] { vanishing->unplug(); });
            return Reply();
        });
        seen.clear();
        connect(worker->events(), &SerialSignals::timeout, recorder.get(),
                [&](const QString &) { seen << "timeout"; });
        worker->transaction(QString(), "STATO");
        QVERIFY(QTest::qWaitFor([&] { return seen.contains("timeout"); }, kConditionLimitMs));
        QCOMPARE(seen, QStringList({"busy " + unitPort, "absent ", "timeout"}));
        QVERIFY(unit->plugIn());
        QVERIFY(waitForState("present"));
        QCOMPARE(worker->unitStatus().value("location").toString(), unit->portPath());

        // On a serial line the unit is where the configured port is, when the list has it.
        worker->setLine(false, "/dev/ttyS7");
        QVERIFY(waitForState("absent"));
        PortDescription line;
        line.systemLocation = "/dev/ttyS7";
        line.portName = "ttyS7";
        ports->addPort(line);
        QVERIFY(waitForState("present"));
        QCOMPARE(worker->unitStatus().value("port").toString(), QString("ttyS7"));
    }

    // A change the GUI thread makes shows at once in unitStatus() and is told from the
    // worker's thread, as every other change is.
    void statusIsToldFromTheWorkersThread() {
        QList<QThread *> tellers;
        QStringList states;
        connect(
            worker.get(), &MasterThread::unitStatusChanged, recorder.get(),
            [&](const QVariantMap &status) {
                tellers << QThread::currentThread();
                states << status.value("state").toString();
            },
            Qt::DirectConnection);
        worker->setLine(false, "/dev/ttyS7");
        QCOMPARE(worker->unitStatus().value("state").toString(), QString("absent"));
        QVERIFY(QTest::qWaitFor([&] { return states.size() == 1; }, kConditionLimitMs));
        worker->setLine(true, QString());
        QCOMPARE(worker->unitStatus().value("state").toString(), QString("present"));
        QVERIFY(QTest::qWaitFor([&] { return states.size() == 2; }, kConditionLimitMs));
        QCOMPARE(states, QStringList({"absent", "present"}));
        QCOMPARE(tellers, QList<QThread *>({worker.get(), worker.get()}));
    }

    void takesLargeAndBinaryReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("length");
        QTest::newRow("64 kB of text") << QByteArray(64 * 1024, 'x') << 64 * 1024;
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary += char(1 + i % 255);
        QTest::newRow("binary") << binary << -1;
    }
    void takesLargeAndBinaryReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(int, length);
        unit->setCommandHandler([&](const QString &line) {
            return line == "NEXT" ? chunks({{0, "OK"}}) : chunks({{0, reply}});
        });
        worker->transaction(QString(), "DEVCONF $$$$");
        QVERIFY(recorder->waitForFinals(1));
        QVERIFY(recorder->last().startsWith("response:"));
        if (length >= 0)
            QCOMPARE(recorder->last().size(), QString("response:").size() + length);
        worker->transaction(QString(), "NEXT");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->last(), QString("response:OK"));
        QCOMPARE(recorder->finals(), 2);
    }

    void sendsALargeRequestWhole() {
        const QString request(10 * 1024, QLatin1Char('A'));
        worker->transaction(QString(), request);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(unit->commands(), QStringList{request});
        QVERIFY(recorder->last().startsWith("response:"));
    }

    void recognisesOnlyTheExactUpgradePrefix_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("sentToUnit");
        QTest::newRow("upgrade") << "_upgrade_fw /tmp/fw.mhx" << false;
        QTest::newRow("unchecked upgrade") << "_upgrade_fw_unchecked 0123abcd /tmp/fw.mhx" << false;
        QTest::newRow("unchecked, no blank") << "_upgrade_fw_unchecked0123abcd" << true;
        QTest::newRow("bootloader probe") << "_probe_bootloader" << false;
        QTest::newRow("no blank") << "_upgrade_fw/tmp/fw.mhx" << true;
        QTest::newRow("other case") << "_UPGRADE_FW /tmp/fw.mhx" << true;
    }
    void recognisesOnlyTheExactUpgradePrefix() {
        QFETCH(QString, request);
        QFETCH(bool, sentToUnit);
        worker->transaction(QString(), request);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(unit->commands().contains(request), sentToUnit);
        QCOMPARE(recorder->finals(), 1);
    }

    void stopsPromptlyWhenIdle() {
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(1));
        QElapsedTimer clock;
        clock.start();
        worker.reset();
        QVERIFY(clock.elapsed() < kWindowMs);
    }

    void finishesTheRunningExchangeAndNoOtherWhenDestroyed() {
        worker->transaction(QString(), "FIRST");
        worker->transaction(QString(), "SECOND");
        // The unit answers on this thread, which the destruction blocks: let the answer out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return recorder->events.contains("sending:FIRST") &&
                       unit->commands().contains("FIRST") && !unit->isAnswering();
            },
            kConditionLimitMs));
        worker.reset();
        QCoreApplication::processEvents();
        QCOMPARE(recorder->finals(), 1);
        QVERIFY(recorder->last().startsWith("response:"));
        QCOMPARE(unit->commands(), QStringList{"FIRST"});
    }
};

TR850_UNIT_TEST_MAIN(TestMasterThread)
#include "test_masterthread.moc"
