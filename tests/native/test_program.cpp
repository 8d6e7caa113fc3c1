/*
 * Checks how command-line arguments become ProgramOptions and what a Program started with such
 * options can do. The option tests only parse; the others build a Program, call start and then
 * reach the window, the worker and the simulated unit through it. One sends a command from page
 * script, one hands the worker a whole upgrade request, and one confirms that a start without
 * simulation has a window but no unit.
 */
#include "main_window.h"
#include "masterthread.h"
#include "program.h"
#include "simulatedunit.h"
#include "testsupport.h"

// The program as the command line puts it together.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useShortProtocolTimings(300, 20); }

    // The first argument is the program's name, as on a real command line. The last row holds
    // three near misses at once: a longer word, a single dash and an unknown language. None may
    // switch simulation on, so FR does not fall back to Italian.
    void readsOnlyTheSimulateOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<bool>("english");
        QTest::newRow("none") << QStringList{"pelinor3"} << false << false;
        QTest::newRow("simulate") << QStringList{"pelinor3", "--simulate"} << true << false;
        QTest::newRow("Italian") << QStringList{"pelinor3", "--simulate=IT"} << true << false;
        QTest::newRow("English") << QStringList{"pelinor3", "--simulate=EN"} << true << true;
        QTest::newRow("other") << QStringList{"pelinor3", "--simulated", "-simulate",
                                              "--simulate=FR"}
                               << false << false;
    }
    void readsOnlyTheSimulateOption() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, simulate);
        QFETCH(bool, english);
        const ProgramOptions options = ProgramOptions::fromArguments(arguments);
        QCOMPARE(options.simulate, simulate);
        QCOMPARE(options.simulateEnglish, english);
    }

    // With --simulate a page reaches the simulated unit in the default USB mode, no set-up.
    void pageTalksToTheSimulatedUnit() {
        // The options are filled in directly, without parsing. English stays unset, so the unit
        // answers in Italian.
        ProgramOptions options;
        options.simulate = true;
        Program program(options);
        QString errorText;
        QVERIFY2(program.start(&errorText), qPrintable(errorText));
        QVERIFY(program.simulatedUnit());
        MainWindow *window = program.window();
        QVERIFY(waitForLoad(window));
        window->show();
        evaluate(window, R"(
            window.seen = [];
            ["signalSetPortName", "sending", "response", "timeout", "error"].forEach(function (name) {
                serial[name].connect(function (s) { seen.push(name + " " + s.trim()); });
            });
            serial.transaction("", 5000, "ON 1");)");
        // Three entries are expected; the extra 50 ms below lets a stray timeout or error arrive,
        // which would then spoil the comparison. The port name comes first because the port is
        // chosen before the command is sent.
        QVERIFY(waitUntil([&] { return evaluate(window, "seen.length").toInt() >= 3; }));
        QTest::qWait(50);
        QCOMPARE(evaluate(window, "seen").toStringList(),
                 QStringList({"signalSetPortName " + program.simulatedUnit()->portPath(),
                              "sending ON 1", "response COMANDO [ON] ESEGUITO"}));
        saveScreenshot(window, "simulate_start");
    }

    // With --simulate the unit goes through the power cycle by itself: a whole upgrade runs.
    void simulatedUnitTakesAWholeUpgrade() {
        UpgradeTimings timings = shortUpgradeTimings();
        timings.bootPortPollPauseMs = 20; // the polls outlast the unit's delay before its cycle
        useUpgradeTimings(timings);
        ProgramOptions options;
        options.simulate = true;
        Program program(options);
        QString errorText;
        QVERIFY2(program.start(&errorText), qPrintable(errorText));
        QSignalSpy rebooting(program.window()->worker(), &MasterThread::response);
        QSignalSpy failed(program.window()->worker(), &MasterThread::error);
        // Given to the worker directly, with no page involved. The upgrade is an ordinary
        // transaction whose text is the upgrade prefix followed by the image.
        program.window()->worker()->transaction(
            QString(), 5000, MasterThread::kUpgradePrefix + TR850_SIMULATOR_IMAGE);
        // Waiting for either signal ends a failed upgrade at once instead of after 30 seconds. The
        // value(0) calls below then yield an empty string, so the comparison fails cleanly and
        // does not read past the end of an empty list.
        QVERIFY(waitUntil([&] { return !rebooting.isEmpty() || !failed.isEmpty(); }, 30000));
        QCOMPARE(rebooting.value(0).value(0).toString(), QString("Rebooting"));
        // "Rebooting" is reported while the unit may still be in its bootloader, so the version is
        // read only after it has left.
        QVERIFY(waitUntil([&] { return !program.simulatedUnit()->inBootloader(); }));
        QCOMPARE(program.simulatedUnit()->configuration().fw, QString("2.2.0"));
    }

    void withoutSimulationThereIsNoUnit() {
        // The braces matter: with round brackets this line would declare a function named program.
        Program program{ProgramOptions()};
        QString errorText;
        QVERIFY(program.start(&errorText));
        QVERIFY(!program.simulatedUnit());
        QVERIFY(program.window());
    }
};

TR850_TEST_MAIN(TestProgram)
#include "test_program.moc"
