/*
 * Builds the completion reply from the first word of a command line, leading spaces skipped, so "
 * SET 5" reports SET; the handler captures the language by value and can outlive the call that
 * made it.
 */
#include "commandhandler.h"

#include <QStringList>

Reply completionReply(const QString &commandLine, UnitLanguage language) {
    const QString word = commandLine.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString text = language == UnitLanguage::Italian
                             ? QStringLiteral("\r\n COMANDO [%1] ESEGUITO\r\n").arg(word)
                             : QStringLiteral("\r\n COMMAND [%1] OK\r\n").arg(word);
    return Reply{ReplyChunk{0, text.toUtf8()}};
}

CommandHandler completionHandler(UnitLanguage language) {
    return [language](const QString &line) { return completionReply(line, language); };
}
