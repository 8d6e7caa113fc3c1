// The simulated unit on its own: serves a pseudo-terminal until interrupted, for trying the
// tool or any serial terminal without a TR850. Prints the port to open.
#include "simulatedunit.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    SimulatedUnit unit(english ? UnitLanguage::English : UnitLanguage::Italian);
    QString errorText;
    if (!unit.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    QTextStream(stdout) << unit.portPath() << Qt::endl;
    return app.exec();
}
