#pragma once

#include "filedialogs.h"

#include <QStringList>

// File dialogs that answer at once with the path a test chose, and remember what they
// were asked. An empty answer is a cancelled dialog.
class ScriptedFileDialogs : public FileDialogs {
public:
    QString answer;
    QStringList asked; // "save <suggested path> <filter>" or "open <filter>"

    QString saveFileName(const QString &, const QString &suggestedPath,
                         const QString &filter) override {
        asked << QStringLiteral("save %1 %2").arg(suggestedPath, filter);
        return answer;
    }
    QString openFileName(const QString &, const QString &filter) override {
        asked << QStringLiteral("open %1").arg(filter);
        return answer;
    }
};
