#pragma once

#include <QString>
#include <QVariantMap>

class FileDialogs;

// What a text file is to the user: the dialogs' titles and filter, the suffix added to a
// name chosen without one, the most bytes read, and its name in messages.
struct TextFileKind {
    QString name;
    QString saveTitle;
    QString openTitle;
    QString filter;
    QString suffix;
    qint64 maxReadBytes;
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

    explicit TextFiles(FileDialogs &dialogs, const TextFileKind &kind = kBackup)
        : dialogs(dialogs), kind(kind) {}

    // Asks where to write, starting from the documents folder and `suggestedName` (only its
    // file name counts), and writes `text` there as UTF-8, whole or not at all.
    QVariantMap save(const QString &suggestedName, const QString &text);
    // Asks which file to read and reads it, refusing one larger than the kind's most bytes
    // and anything but a regular file.
    QVariantMap open();

    static QString write(const QString &path, const QString &text);
    static QVariantMap read(const QString &path, const TextFileKind &kind = kBackup);

private:
    FileDialogs &dialogs;
    const TextFileKind &kind;
};
