// The simulated unit on its own: serves a pseudo-terminal until interrupted, for trying the
// tool or any serial terminal without a TR850. Prints the port to open. Options: --english,
// --crlf (CR LF line breaks), --maximal (the largest configuration the unit holds), --paced
// (replies at the speed of the line the tool set, as over RS-232), --reply-delay-ms=N (every
// reply begins N milliseconds late, as from a slow unit), --no-completion (the unit prints no
// completion texts).
#include "simulatedunit.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
const QString kReplyDelayOption = QStringLiteral("--reply-delay-ms=");

// The reply delay the arguments ask for: 0 without the option, -1 when its value is no
// whole number of milliseconds from 0 up.
int replyDelayMs(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (!argument.startsWith(kReplyDelayOption))
            continue;
        bool ok = false;
        const int delayMs = argument.mid(kReplyDelayOption.size()).toInt(&ok);
        return ok && delayMs >= 0 ? delayMs : -1;
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The unit's firmware language and its line breaks are chosen when it starts; so are
    // the largest configuration and replies at the line's speed, as over RS-232.
    const QStringList arguments = app.arguments();
    const bool english = arguments.contains(QStringLiteral("--english"));
    const bool crlf = arguments.contains(QStringLiteral("--crlf"));
    const int delayMs = replyDelayMs(arguments);
    if (delayMs < 0) {
        QTextStream(stderr) << kReplyDelayOption.chopped(1)
                            << " takes a whole number of milliseconds, 0 or more\n";
        return 2;
    }
    const UnitLanguage language = english ? UnitLanguage::English : UnitLanguage::Italian;
    SimulatedUnit unit(language, crlf ? LineBreaks::CrLf : LineBreaks::Lf);
    if (arguments.contains(QStringLiteral("--maximal")))
        unit.configuration() = UnitConfiguration::maximal(language);
    unit.setLinePaced(arguments.contains(QStringLiteral("--paced")));
    unit.setReplyDelayMs(delayMs);
    unit.setCompletionTexts(!arguments.contains(QStringLiteral("--no-completion")));
    QString errorText;
    if (!unit.start(&errorText)) {
        QTextStream(stderr) << errorText << '\n';
        return 1;
    }
    QTextStream(stdout) << unit.portPath() << Qt::endl;
    return app.exec();
}
