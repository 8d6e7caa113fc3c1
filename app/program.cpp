#include "program.h"

#include "main_window.h"
#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "upgrade/bootloaderdownload.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

const char *const Program::kStartUrl = "qrc:/general_basic.html";

ProgramOptions ProgramOptions::fromArguments(const QStringList &arguments) {
    ProgramOptions options;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--simulate") || argument == QLatin1String("--simulate=IT")) {
            options.simulate = true;
        } else if (argument == QLatin1String("--simulate=EN")) {
            options.simulate = true;
            options.simulateEnglish = true;
        }
    }
    return options;
}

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
    return true;
}

void powerCycleOnRequest(MasterThread &worker, SimulatedUnit &unit) {
    QObject::connect(&worker, &MasterThread::progress, &unit, [&unit](const QString &text) {
        if (text == BootloaderDownload::powerCycleRequest())
            QTimer::singleShot(kPowerCycleAfterRequestMs, &unit, [&unit] { unit.powerCycle(); });
    });
}

int runProgram(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Program program(ProgramOptions::fromArguments(app.arguments()));
    QString errorText;
    if (!program.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    program.window()->show();
    return app.exec();
}
