/*
 * Tests the program from its command line down to the running executable. Three kinds of test
 * share one class: some hand argument lists to ProgramOptions::fromArguments and compare the
 * fields that come back, some start PELINOR3_EXECUTABLE as a process and judge its exit, its
 * output and its logging, and the rest build a Program here from options filled in by hand. Those
 * last ones must call start() before they use the window, and then drive either the page through
 * evaluate() or the worker directly. Tables come from the _data slots, which QTest runs before the
 * test of the same name.
 */
#include "main_window.h"
#include "masterthread.h"
#include "offlineediting.h"
#include "program.h"
#include "simulatedunit.h"
#include "testsupport.h"

#include <QProcess>

// QTest stores table cells by their meta type, so addColumn and QFETCH need the enum declared
// here. The macro specialises a Qt template and has to stay at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(ProgramOptions::Request)

namespace {

// How long the program may take to show its first window with a simulated unit.
constexpr int kProgramStartMs = 60000;

// A run of the program with no display of any kind, nor logging rules.
QProcessEnvironment withoutDisplay() {
    // Starts from a copy of this process's whole environment, so a child process keeps everything
    // but the four names removed below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited QT_LOGGING_RULES could switch debug lines on or off and so decide the result of
    // printsDebugLinesOnlyWhenAskedFor; QT_QPA_PLATFORM could stand in for a display that the
    // tests want absent.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace

// The program as the command line puts it together.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once before the first test function, so the timings are in place before a
    // test makes a Program.
    void initTestCase() { useShortProtocolTimings(300, 20); }

    void readsTheCommandLine_data() {
        using Request = ProgramOptions::Request;
        // Each row must stream its values in the order of these columns and with their exact
        // types, which QTest checks only at run time. A plain literal is stored as a QString, so
        // it fits the refusal column; an empty one is written QString().
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("none") << QStringList{} << Request::Run << false << false << QString();
        QTest::newRow("simulate") << QStringList{"--simulate"} << Request::Run << true << false
                                  << QString();
        // Italian is what --simulate gives without a value: this row and the one above expect the
        // same fields, with english false.
        QTest::newRow("Italian") << QStringList{"--simulate=IT"} << Request::Run << true << false
                                 << QString();
        QTest::newRow("English") << QStringList{"--simulate=EN"} << Request::Run << true << true
                                 << QString();
        QTest::newRow("help") << QStringList{"--help"} << Request::Help << false << false
                              << QString();
        QTest::newRow("short help")
            << QStringList{"-h"} << Request::Help << false << false << QString();
        // What was read before --help is kept: the request is Help, yet simulate is already true.
        QTest::newRow("help after an option")
            << QStringList{"--simulate", "--help"} << Request::Help << true << false << QString();
        QTest::newRow("version") << QStringList{"--version"} << Request::Version << false << false
                                 << QString();
        QTest::newRow("misspelt") << QStringList{"--simulated"} << Request::Refused << false
                                  << false << "unknown option --simulated";
        QTest::newRow("one dash") << QStringList{"-simulate"} << Request::Refused << false << false
                                  << "unknown option -simulate";
        // A firmware that is not known refuses the whole command line and leaves simulate false,
        // as if the option had not been given.
        QTest::newRow("other firmware")
            << QStringList{"--simulate=FR"} << Request::Refused << false << false
            << "the simulated unit's firmware is IT or EN, not FR";
        QTest::newRow("a file")
            << QStringList{"unit.cfg"} << Request::Refused << false << false
            << "unexpected argument unit.cfg: a file to edit offline goes after --offline";
        // The first argument that cannot be accepted decides: --bogus stands before --help, so the
        // result is Refused and not Help.
        QTest::newRow("refused before help") << QStringList{"--bogus", "--help"} << Request::Refused
                                             << false << false << "unknown option --bogus";
    }
    void readsTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(ProgramOptions::Request, request);
        QFETCH(bool, simulate);
        QFETCH(bool, english);
        QFETCH(QString, refusal);
        // fromArguments expects the program's name as the first entry, as in a real argument list;
        // the rows hold only what follows it.
        const ProgramOptions options =
            ProgramOptions::fromArguments(QStringList{"pelinor3"} + arguments);
        QCOMPARE(options.request, request);
        QCOMPARE(options.simulate, simulate);
        QCOMPARE(options.simulateEnglish, english);
        QCOMPARE(options.refusal, refusal);
    }

    // A refused command line is told with the usage, as --help starts.
    void refusalShowsTheUsage() {
        // Compared whole, line ends included, so a new option in the usage line must be added here
        // as well. refusesWithoutADisplay expects this same text from the executable.
        QCOMPARE(refusalText("unknown option --bogus"),
                 QString("pelinor3: unknown option --bogus\n"
                         "Usage: pelinor3 [--simulate[=IT|=EN]] [--offline FILE] [--verbose] "
                         "[-h|--help] [--version]\n"
                         "Try 'pelinor3 --help' for more.\n"));
        QVERIFY(helpText().startsWith(usageText()));
    }

    // Before the application object exists, what Qt may take is set aside (a value of its
    // options with them) and the rest judged.
    void judgesWhatQtWouldNotTake_data() {
        using Request = ProgramOptions::Request;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QString>("refusal");
        // The value has to go with its option: from -platform offscreen --simulate only --simulate
        // may remain. If offscreen stayed behind, it would be judged as a file argument and
        // refused.
        QTest::newRow("Qt's platform") << QStringList{"-platform", "offscreen", "--simulate"}
                                       << Request::Run << false << QString();
        QTest::newRow("Qt's option with two dashes")
            << QStringList{"--platform", "offscreen", "--bogus"} << Request::Refused << false
            << "unknown option --bogus";
        // The opposite risk: -reverse takes no value and -style=fusion carries its own, so neither
        // may swallow the argument after it. Here --verbose must survive, and verbose comes out
        // true.
        QTest::newRow("Qt's options without a value, or with it joined")
            << QStringList{"-reverse", "-style=fusion", "--verbose"} << Request::Run << true
            << QString();
        // Only one argument goes with -style: fusion is set aside, and unit.cfg after it is still
        // judged and refused.
        QTest::newRow("after a value of Qt's")
            << QStringList{"-style", "fusion", "unit.cfg"} << Request::Refused << false
            << "unexpected argument unit.cfg: a file to edit offline goes after --offline";
        QTest::newRow("not Qt's") << QStringList{"-bogus"} << Request::Refused << false
                                  << "unknown option -bogus";
        QTest::newRow("verbose") << QStringList{"--simulate=EN", "--verbose"} << Request::Run
                                 << true << QString();
    }
    void judgesWhatQtWouldNotTake() {
        QFETCH(QStringList, arguments);
        QFETCH(ProgramOptions::Request, request);
        QFETCH(bool, verbose);
        QFETCH(QString, refusal);
        // The program's name passes through both functions, so withoutQtOptions has to leave it in
        // front for fromArguments.
        const ProgramOptions options =
            ProgramOptions::fromArguments(withoutQtOptions(QStringList{"pelinor3"} + arguments));
        QCOMPARE(options.request, request);
        QCOMPARE(options.verbose, verbose);
        QCOMPARE(options.refusal, refusal);
    }

    // The executable itself, with no display to reach: a refusal is still told, with the
    // usage, and the exit status 2.
    void refusesWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option --bogus";
        // Qt ends the process when xcb finds no display, so this row passes only if the command
        // line is judged before the application object is made.
        QTest::newRow("after Qt's options")
            << QStringList{"-platform", "xcb", "-style", "fusion", "site.json"}
            << "unexpected argument site.json: a file to edit offline goes after --offline";
    }
    void refusesWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        QProcess program;
        // The environment is taken over when the process starts, so it must be set before start().
        program.setProcessEnvironment(withoutDisplay());
        program.start(PELINOR3_EXECUTABLE, arguments);
        // This is also false when the executable could not be started, so a wrong path fails here
        // and not in the comparisons below.
        QVERIFY(program.waitForFinished(kProgramStartMs));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        // Standard error must hold the refusal and nothing else: a single warning from Qt beside
        // it would fail the comparison.
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), refusalText(refusal));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    // The program's debug lines reach the terminal only when asked for. The first pages'
    // navigation is logged before the program names its simulated unit's port; the run ends
    // there. Qt's own -platform takes the place of a display.
    void printsDebugLinesOnlyWhenAskedFor_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("printed");
        QTest::newRow("by default") << QStringList{} << QString() << false;
        QTest::newRow("--verbose") << QStringList{"--verbose"} << QString() << true;
        // The environment variable is enough by itself: the row gives no --verbose and still
        // expects the lines.
        QTest::newRow("logging rules") << QStringList{} << "tr850.page.debug=true" << true;
    }
    void printsDebugLinesOnlyWhenAskedFor() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, rules);
        QFETCH(bool, printed);
        QProcessEnvironment environment = withoutDisplay();
        if (!rules.isEmpty())
            environment.insert("QT_LOGGING_RULES", rules);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PELINOR3_EXECUTABLE,
                      QStringList{"-platform", "offscreen", "--simulate"} + arguments);
        // Reading empties the process's buffer, so the pieces are added up here; the sentence
        // waited for may arrive split over two reads.
        QByteArray output;
        // qWaitFor runs the event loop, through which QProcess receives its data. The test for
        // NotRunning ends the wait early if the program dies, instead of using up the whole
        // minute.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         output += program.readAllStandardOutput();
                         return output.contains("Simulated TR850 with Italian firmware on ") ||
                                program.state() == QProcess::NotRunning;
                     },
                     kProgramStartMs),
                 output.constData());
        // The program would keep its window open for ever, so it is ended by force once the port
        // has been named.
        program.kill();
        // False also for a process that has already ended, so a program that quit by itself after
        // naming the port fails here.
        QVERIFY(program.waitForFinished(kProgramStartMs));
        QVERIFY2(output.contains("Simulated TR850"), output.constData());
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        // The equality checks both directions: page lines must be there when asked for and absent
        // when not.
        QVERIFY2(errors.contains("tr850.page: ") == printed, qPrintable(errors));
        // When nothing was asked for, no other category starting with tr850. may print either, not
        // only the page's.
        QVERIFY2(printed || !errors.contains("tr850."), qPrintable(errors));
    }

    void readsTheFileToEditOffline_data() {
        using Request = ProgramOptions::Request;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("file after")
            << QStringList{"--offline", "site.json"} << Request::Run << "site.json" << QString();
        QTest::newRow("file joined")
            << QStringList{"--offline=site.json"} << Request::Run << "site.json" << QString();
        // A file name with a space arrives as one argument and must stay whole; the option after
        // it is not taken for part of the name.
        QTest::newRow("with a simulated unit") << QStringList{"--offline", "a b.json", "--simulate"}
                                               << Request::Run << "a b.json" << QString();
        QTest::newRow("no file") << QStringList{"--offline"} << Request::Refused << QString()
                                 << "--offline needs the backup file to edit";
        // An equals sign with nothing after it counts as no file, with the same refusal as a bare
        // --offline.
        QTest::newRow("empty file") << QStringList{"--offline="} << Request::Refused << QString()
                                    << "--offline needs the backup file to edit";
    }
    void readsTheFileToEditOffline() {
        QFETCH(QStringList, arguments);
        QFETCH(ProgramOptions::Request, request);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        const ProgramOptions options =
            ProgramOptions::fromArguments(QStringList{"pelinor3"} + arguments);
        QCOMPARE(options.request, request);
        QCOMPARE(options.offlineFile, file);
        QCOMPARE(options.refusal, refusal);
    }

    // With --simulate a page reaches the simulated unit in the default USB mode, no set-up.
    void pageTalksToTheSimulatedUnit() {
        ProgramOptions options;
        options.simulate = true;
        Program program(options);
        QString errorText;
        // start() reports failure by its result and puts the reason in errorText, which becomes
        // the message of the failed test.
        QVERIFY2(program.start(&errorText), qPrintable(errorText));
        QVERIFY(program.simulatedUnit());
        MainWindow *window = program.window();
        // Scripts can use the page's serial object only once the page has loaded.
        QVERIFY(waitForLoad(window));
        window->show();
        // The five handlers are connected before the transaction begins, so that no early signal
        // is missed. The list hangs on window because later evaluate() calls read it again; each
        // text is trimmed, so line ends do not matter.
        evaluate(window, R"(
            window.seen = [];
            ["signalSetPortName", "sending", "response", "timeout", "error"].forEach(function (name) {
                serial[name].connect(function (s) { seen.push(name + " " + s.trim()); });
            });
            serial.transaction("", 5000, "ON 1");)");
        // The response ends the exchange: nothing comes after it.
        QVERIFY(QTest::qWaitFor([&] { return evaluate(window, "seen.length").toInt() >= 3; },
                                kConditionLimitMs));
        // The wait above asks for at least three entries, while this compares the whole list: a
        // timeout or an error that slipped in between fails the test.
        QCOMPARE(evaluate(window, "seen").toStringList(),
                 QStringList({"signalSetPortName " + program.simulatedUnit()->portPath(),
                              "sending ON 1", "response COMANDO [ON] ESEGUITO"}));
        saveScreenshot(window, "simulate_start");
    }

    // With --offline FILE the first page opens the file offline, or says why it cannot.
    void theFirstPageOpensTheFileToEditOffline() {
        // Has to come before the Program starts, since its first page loads then.
        skipTutorialOnStart();
        ProgramOptions options;
        // The folder does not exist either, so reading fails whatever rights the tests run with.
        options.offlineFile = QStringLiteral("/nonexistent/site.json");
        Program program(options);
        QString errorText;
        QVERIFY2(program.start(&errorText), qPrintable(errorText));
        MainWindow *window = program.window();
        QVERIFY(waitForLoad(window));
        // start() succeeds although the file is missing; the failure shows only later, as text in
        // the page, so it is polled for.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(window, "$('#pageError').text()")
                    .toString()
                    .contains("The file /nonexistent/site.json could not be read");
            },
            kConditionLimitMs));
        // A file that could not be read must not leave offline editing switched on.
        QVERIFY(!window->offlineEditing()->active());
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
        // Both spies are set before the transaction, so that neither the answer nor an error can
        // be missed. Reading failed.value(0).value(0) below is sound even with no error recorded:
        // value() gives an empty default instead of reaching past the end.
        QSignalSpy rebooting(program.window()->worker()->events(), &SerialSignals::response);
        QSignalSpy failed(program.window()->worker()->events(), &SerialSignals::error);
        // The upgrade is asked for as an ordinary transaction whose command is the prefix with the
        // image's path straight after it.
        program.window()->worker()->transaction(QString(), MasterThread::kUpgradePrefix +
                                                               TR850_SIMULATOR_IMAGE);
        // A signal wait: the unit answers every line in this thread's event loop, which it keeps
        // running without pauses.
        QVERIFY2(rebooting.wait(30000), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(rebooting.value(0).value(0).toString(), QString("Rebooting"));
        // The response may come while the unit is still in its bootloader, so the test waits for
        // it to leave before it reads the firmware version.
        QVERIFY(QTest::qWaitFor([&] { return !program.simulatedUnit()->inBootloader(); },
                                kConditionLimitMs));
        QCOMPARE(program.simulatedUnit()->configuration().fw, QString("2.2.0"));
    }

    void withoutSimulationThereIsNoUnit() {
        // The braces are needed: with round brackets this line would declare a function named
        // program.
        Program program{ProgramOptions()};
        QString errorText;
        QVERIFY(program.start(&errorText));
        QVERIFY(!program.simulatedUnit());
        QVERIFY(program.window());
    }
};

// The test class is declared in a .cpp file, so the code moc makes for it has to be included after
// the class, as the next line does.
TR850_TEST_MAIN(TestProgram)
#include "test_program.moc"
