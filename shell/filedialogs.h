#pragma once

#include <QString>

// The file dialogs through which the pages reach files. The program uses the native ones;
// tests put in their own, which answer at once instead of running a modal dialog.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path to write, or the empty text when the user cancelled; the dialog starts with
    // `suggestedPath`, a folder and a file name. A name typed without a suffix gets `suffix`
    // before the dialog asks whether to replace a file of that name.
    virtual QString saveFileName(const QString &title, const QString &suggestedPath,
                                 const QString &filter, const QString &suffix) = 0;
    // The path to read, or the empty text when the user cancelled; the dialog starts in
    // `folder`.
    virtual QString openFileName(const QString &title, const QString &folder,
                                 const QString &filter) = 0;
};

class NativeFileDialogs : public FileDialogs {
public:
    QString saveFileName(const QString &title, const QString &suggestedPath, const QString &filter,
                         const QString &suffix) override;
    QString openFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
};
