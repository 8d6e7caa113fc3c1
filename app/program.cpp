#include "program.h"

#include "main_window.h"
#include "masterthread.h"
#include "offlineediting.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "upgrade/bootloaderdownload.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

const char *const Program::kStartUrl = "qrc:/general_basic.html";

Program::Program(const ProgramOptions &options) : options(options) {}

Program::~Program() = default;

bool Program::start(QString *errorText) {
    std::shared_ptr<const PortEnumerator> ports = std::make_shared<SystemPortEnumerator>();
    if (options.simulate) {
        unit = std::make_unique<SimulatedUnit>(options.simulateEnglish ? UnitLanguage::English
                                                                       : UnitLanguage::Italian);
        if (!unit->start(errorText))
            return false;
        auto simulatedPorts = std::make_shared<SimulatedPortEnumerator>(ports);
        unit->listOn(simulatedPorts);
        ports = simulatedPorts;
    }
    mainWindow = std::make_unique<MainWindow>(
        nullptr, QUrl(QString::fromLatin1(kStartUrl), QUrl::TolerantMode), ports);
    if (unit)
        powerCycleOnRequest(*mainWindow->worker(), *unit);
    if (!options.offlineFile.isEmpty())
        mainWindow->offlineEditing()->setStartFile(options.offlineFile);
    return true;
}

void powerCycleOnRequest(MasterThread &worker, SimulatedUnit &unit) {
    QObject::connect(worker.events(), &SerialSignals::progress, &unit,
                     [&unit](const QString &text) {
                         if (text == BootloaderDownload::powerCycleRequest())
                             QTimer::singleShot(kPowerCycleAfterRequestMs, &unit,
                                                [&unit] { unit.powerCycle(); });
                     });
}

namespace {

// The name under which the desktop entry and the icon theme know the program.
const QString kDesktopName = QStringLiteral("pelinor3");

QStringList argumentsOf(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Debug lines are for whoever asks for them: with --verbose, or with rules of their own in
// QT_LOGGING_RULES, which Qt applies after these. From before the application object, so
// that its own start is filtered too.
void filterDebugLines(bool verbose) {
    if (verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("tr850.*.debug=true"));
    else if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

// Answers a command line that asks for something other than running the tool.
int answer(const ProgramOptions &options) {
    switch (options.request) {
    case ProgramOptions::Request::Help:
        QTextStream(stdout) << helpText();
        return 0;
    case ProgramOptions::Request::Version:
        QTextStream(stdout) << versionText();
        return 0;
    case ProgramOptions::Request::Refused:
        QTextStream(stderr) << refusalText(options.refusal);
        return 2;
    case ProgramOptions::Request::Run:
        break;
    }
    return 0;
}

} // namespace

int runProgram(int argc, char *argv[]) {
    // --help, --version and a refusal are answered before the application object exists, so
    // they work without a display, judged on what Qt would certainly not take. Only that
    // object knows for sure which options are Qt's: what it leaves is read again.
    const ProgramOptions early =
        ProgramOptions::fromArguments(withoutQtOptions(argumentsOf(argc, argv)));
    if (early.request != ProgramOptions::Request::Run)
        return answer(early);
    filterDebugLines(early.verbose);

    QApplication app(argc, argv);
    const ProgramOptions options = ProgramOptions::fromArguments(app.arguments());
    if (options.request != ProgramOptions::Request::Run)
        return answer(options);
    // Ties the windows to the desktop entry and the icon the package installs.
    QGuiApplication::setDesktopFileName(kDesktopName);
    QApplication::setWindowIcon(QIcon::fromTheme(kDesktopName));

    Program program(options);
    QString errorText;
    if (!program.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    if (SimulatedUnit *unit = program.simulatedUnit()) {
        QTextStream(stdout) << "Simulated TR850 with "
                            << (options.simulateEnglish ? "English" : "Italian") << " firmware on "
                            << unit->portPath() << Qt::endl;
    }
    program.window()->show();
    return app.exec();
}
