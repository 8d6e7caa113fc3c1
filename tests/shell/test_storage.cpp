#include "bundle.h"
#include "console_window.h"
#include "main_window.h"
#include "program.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

const char *const kEarlierRun = "--earlier-run";
const char *const kStored = "localStorage.getItem('storageTest')";

// The program's windows as it starts them, with its first page loaded.
std::unique_ptr<Program> startProgram() {
    auto program = std::make_unique<Program>(ProgramOptions{});
    if (!program->start(nullptr) || !waitForLoad(program->window()))
        return nullptr;
    return program;
}

// The earlier run: the program's main window stores a value, the technician picks Italian
// in the language menu, and the run ends.
int storeAndQuit() {
    std::unique_ptr<Program> program = startProgram();
    if (!program)
        return 1;
    evaluate(program->window(), "localStorage.setItem('storageTest', 'kept')");
    evaluate(program->window(), "$('#lang_it').click()");
    return evaluate(program->window(), "i18n.lng()").toString() == "it-IT" ? 0 : 2;
}

} // namespace

// The pages' storage, as the program sets it up: kept from one run of the program to the
// next, one store for both windows.
class TestStorage : public QObject {
    Q_OBJECT

private slots:
    void whatAnEarlierRunStoredIsThere() {
        QProcess earlier;
        earlier.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        earlier.start(QCoreApplication::applicationFilePath(), {kEarlierRun});
        QVERIFY(earlier.waitForFinished(60000));
        QCOMPARE(earlier.exitCode(), 0);

        std::unique_ptr<Program> program = startProgram();
        QVERIFY(program);
        QCOMPARE(evaluate(program->window(), kStored).toString(), QString("kept"));
        // The language chosen then, its name in the menu, the page's texts in it.
        QCOMPARE(evaluate(program->window(), "i18n.lng()").toString(), QString("it-IT"));
        QCOMPARE(evaluate(program->window(), "$('#currentLang').text()").toString(),
                 QString("Italiano"));
        QCOMPARE(evaluate(program->window(), "$('#menu a[href=\"users.html\"]').text()")
                     .toString()
                     .trimmed(),
                 QString("Utenti"));
        Tr850Console *console = program->window()->console();
        QVERIFY(QTest::qWaitFor([&] { return evaluate(console, kStored).isValid(); }, 10000));
        QCOMPARE(evaluate(console, kStored).toString(), QString("kept"));
        evaluate(console, "localStorage.setItem('storageTest', 'from the console')");
        QCOMPARE(evaluate(program->window(), kStored).toString(), QString("from the console"));
    }
};

// Each process the test starts shares the one folder of the first: the earlier run is the
// same program, a process of its own, on the same per-user folders.
int main(int argc, char *argv[]) {
    linkBundle();
    const bool earlierRun = argc > 1 && qstrcmp(argv[1], kEarlierRun) == 0;
    std::unique_ptr<IsolatedEnvironment> environment;
    if (!earlierRun)
        environment = std::make_unique<IsolatedEnvironment>();
    QApplication app(argc, argv);
    if (earlierRun)
        return storeAndQuit();
    TestStorage test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_storage.moc"
