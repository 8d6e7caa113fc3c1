#pragma once

#include <QString>
#include <QVariantMap>

class FileDialogs;

// What a text file is to the user: the dialogs' titles and filter, the suffix added to a
// name chosen without one, the most bytes read, its name in messages, and the name under
// which the folder its files were last chosen in is kept (kinds that name the same folder
// share it).
struct TextFileKind {
    QString name;
    QString saveTitle;
    QString openTitle;
    QString filter;
    QString suffix;
    qint64 maxReadBytes;
    QString folder;
};

// Text files that a page writes and reads through the native dialogs, so that pages never
// name a path themselves. Results cross to the page as maps of texts: `path` (empty when
// the user cancelled), `error` (empty on success) and, for a read, `text`.
class TextFiles {
public:
    // A configuration backup is a few tens of kilobytes; a larger file is not one.
    static constexpr qint64 kMaxReadBytes = 512 * 1024;
    // The console's command files: a thousand commands fit well within it.
    static constexpr qint64 kMaxCommandFileBytes = 1024 * 1024;
    static const TextFileKind kBackup;
    static const TextFileKind kConsoleLog;
    static const TextFileKind kCommandFile;
    // A commissioning job's per-unit values, and its report as a table and as a page.
    static const TextFileKind kTable;
    static const TextFileKind kReportTable;
    static const TextFileKind kReportPage;
    // The upgrade page's firmware image, which the page hands to the worker by its path.
    static const TextFileKind kFirmwareImage;

    explicit TextFiles(FileDialogs &dialogs, const TextFileKind &kind = kBackup)
        : dialogs(dialogs), kind(kind) {}

    // Asks where to write, starting from `suggestedName` (only its file name counts) in the
    // kind's folder, and writes `text` there as UTF-8, whole or not at all.
    QVariantMap save(const QString &suggestedName, const QString &text);
    // Asks which file to read, starting in the kind's folder, and reads it, refusing one
    // larger than the kind's most bytes and anything but a regular file.
    QVariantMap open();

    // The dialogs alone: the path chosen, empty when the user cancelled. Each starts in the
    // folder a file of its kind was last chosen in, in this run or an earlier one (the home
    // folder the first time, or once that folder is gone), and a chosen file's folder is where
    // the next dialog of its kind starts.
    static QString chooseToSave(FileDialogs &dialogs, const TextFileKind &kind,
                                const QString &suggestedName);
    static QString chooseToOpen(FileDialogs &dialogs, const TextFileKind &kind);

    static QString write(const QString &path, const QString &text);
    static QVariantMap read(const QString &path, const TextFileKind &kind = kBackup);

private:
    FileDialogs &dialogs;
    const TextFileKind &kind;
};
