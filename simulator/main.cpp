// The simulated unit on its own: serves a pseudo-terminal until interrupted, for trying the
// tool or any serial terminal without a TR850. Prints the port to open. Options: --english,
// --crlf (CR LF line breaks), --maximal (the largest configuration the unit holds), --paced
// (replies at the speed of the line the tool set, as over RS-232).
#include "simulatedunit.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The unit's firmware language and its line breaks are chosen when it starts; so are
    // the largest configuration and replies at the line's speed, as over RS-232.
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    const bool crlf = app.arguments().contains(QStringLiteral("--crlf"));
    const UnitLanguage language = english ? UnitLanguage::English : UnitLanguage::Italian;
    SimulatedUnit unit(language, crlf ? LineBreaks::CrLf : LineBreaks::Lf);
    if (app.arguments().contains(QStringLiteral("--maximal")))
        unit.configuration() = UnitConfiguration::maximal(language);
    unit.setLinePaced(app.arguments().contains(QStringLiteral("--paced")));
    QString errorText;
    if (!unit.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    QTextStream(stdout) << unit.portPath() << Qt::endl;
    return app.exec();
}
