/*
 * Hides passwords by position: one anchored pattern finds a known command word at the start of a
 * text, and the token after it gives way to a fixed mask. The reply variant cuts the text into
 * lines and passes what follows a leading "CMD:" to the request variant, so both share one word
 * list.
 */
#include "requestmask.h"

#include <QRegularExpression>

const QString kPasswordMask = QStringLiteral("****");

namespace {

// Command words, Italian and English, whose second token is the password. The quick
// commands (ON, OFF, START, STOP, TERMOSTATO, MESSTERM, STATO) and the dump request carry none.
const char *const kPasswordCommands[] = {
    "NOME",          "NAME",        "NUMERO",       "NUMBER",     "CENTRO",    "CENTER",
    "ALLARMI",       "ALARM",       "RESETALLARMI", "RESETALARM", "CONFERMA",  "CONFIRM",
    "ABILITATUTTI",  "ALL",         "STATOBOOT",    "BOOT",       "SOLOMODEM", "MODEMONLY",
    "ESEGUICOMANDO", "RUN",         "SETPORT",      "DEFAULT",    "NUOVO",     "ADD",
    "CANCELLA",      "DELETE",      "SQUILLO",      "ONRING",     "RING",      "SETTERM",
    "SETTHERM",      "ALLARMEAI",   "ALARMAI",      "CONTATORE",  "COUNTER",   "ALLARMEDI",
    "ALARMDI",       "ESPADD",      "EXPADD",       "ESPDEL",     "EXPDEL",    "KM740SETCFG",
    "KM740REQCFG",   "KM740GETCFG",
};

const QRegularExpression &passwordPattern() {
    static const QRegularExpression pattern = [] {
        // Stands apart from the list because it is a pattern and the list's words are escaped:
        // CONF takes a second word before the password, so "CONF AI 1234" hides 1234.
        QStringList words{QStringLiteral("CONF\\s+(?:AI|DI|DO)")};
        for (const char *word : kPasswordCommands)
            words << QRegularExpression::escape(QLatin1String(word));
        // Typed console commands may use any letter case and extra blanks.
        return QRegularExpression(QStringLiteral("^(\\s*(?:%1)\\s+)(\\S+)").arg(words.join('|')),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

} // namespace

QString maskPassword(const QString &request) {
    const QRegularExpressionMatch match = passwordPattern().match(request);
    if (!match.hasMatch())
        return request;
    QString masked = request;
    // Replaces the second capture alone, so the command's spelling, blanks and later parameters
    // survive: "NOME 1234 X" becomes "NOME **** X". The mask's length tells nothing of the
    // password's.
    masked.replace(match.capturedStart(2), match.capturedLength(2), kPasswordMask);
    return masked;
}

QString maskEchoedPasswords(const QString &reply) {
    static const QString kEchoPrefix = QStringLiteral("CMD:");
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    if (!reply.contains(kEchoPrefix))
        return reply;
    QString masked;
    int start = 0;
    while (start <= reply.size()) {
        int end = reply.indexOf(lineEnd, start);
        if (end < 0)
            end = reply.size();
        const QStringRef line = reply.midRef(start, end - start);
        const int echo = line.indexOf(kEchoPrefix);
        // An echo counts only at the start of its line, blanks aside.
        if (echo >= 0 && line.left(echo).trimmed().isEmpty()) {
            const int request = echo + kEchoPrefix.size();
            masked += line.left(request) + maskPassword(line.mid(request).toString());
        } else {
            masked += line;
        }
        // CR LF gives an empty line between its two characters, and each is copied back here.
        if (end < reply.size())
            masked += reply.at(end);
        start = end + 1;
    }
    return masked;
}
