#pragma once

#include "filedialogs.h"

#include <QFileInfo>
#include <QStringList>

// File dialogs that answer at once with the path a test chose, and remember what they
// were asked. An empty answer is a cancelled dialog. A save answer without a suffix gets the
// one asked for, as the dialog gives it.
class ScriptedFileDialogs : public FileDialogs {
public:
    QString answer;
    QStringList asked;     // "save <suggested path> <filter>" or "open <filter>"
    QStringList startedIn; // the folder each dialog started in

    QString saveFileName(const QString &, const QString &suggestedPath, const QString &filter,
                         const QString &suffix) override {
        asked << QStringLiteral("save %1 %2").arg(suggestedPath, filter);
        startedIn << QFileInfo(suggestedPath).path();
        if (answer.isEmpty() || !QFileInfo(answer).suffix().isEmpty())
            return answer;
        return answer + QLatin1Char('.') + suffix;
    }
    QString openFileName(const QString &, const QString &folder, const QString &filter) override {
        asked << QStringLiteral("open %1").arg(filter);
        startedIn << folder;
        return answer;
    }
};
