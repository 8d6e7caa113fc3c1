#include "consolechanges.h"

#include <algorithm>

ConsoleChanges::ConsoleChanges(QObject *parent) : QObject(parent) {}

void ConsoleChanges::commandSent(const QString &word) {
    pending.append({++sentCount, word});
    emit commandNoted(word);
    emit changed();
}

void ConsoleChanges::readSince(int readMark) {
    const int before = pending.size();
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [readMark](const QPair<int, QString> &command) {
                                     return command.first <= readMark;
                                 }),
                  pending.end());
    if (pending.size() != before)
        emit changed();
}

QStringList ConsoleChanges::words() const {
    QStringList result;
    for (const auto &command : pending) {
        if (!result.contains(command.second))
            result << command.second;
    }
    return result;
}
