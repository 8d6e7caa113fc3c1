/*
 * Builds the text that closes a command, and wraps it as an immediate reply or as a handler for
 * any command line.
 */
#include "commandhandler.h"

#include <QStringList>

QString completionText(const QString &word, UnitLanguage language,
                       UnitBehaviour::EnglishCompletion english) {
    if (language == UnitLanguage::Italian)
        return QStringLiteral(" COMANDO [%1] ESEGUITO").arg(word);
    if (english == UnitBehaviour::EnglishCompletion::CommandEnd)
        return QStringLiteral("COMMAND END");
    return QStringLiteral(" COMMAND [%1] OK").arg(word);
}

Reply completionReply(const QString &commandLine, UnitLanguage language) {
    // Skipping empty sections keeps leading blanks from giving an empty word: "  RING 1" gives
    // "RING".
    const QString word = commandLine.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString text =
        QStringLiteral("\r\n") + completionText(word, language) + QStringLiteral("\r\n");
    return Reply{ReplyChunk{0, text.toUtf8()}};
}

CommandHandler completionHandler(UnitLanguage language) {
    // The language is captured by value, so the handler may outlive this call.
    return [language](const QString &line) { return completionReply(line, language); };
}
