#pragma once

#include <QString>
#include <QVariantMap>

class FileDialogs;

// Text files that a page writes and reads through the native dialogs, so that pages never
// name a path themselves. Results cross to the page as maps of texts: `path` (empty when
// the user cancelled), `error` (empty on success) and, for a read, `text`.
class TextFiles {
public:
    // A configuration backup is a few tens of kilobytes; a larger file is not one.
    static constexpr qint64 kMaxReadBytes = 512 * 1024;
    static const QString kBackupFilter;

    explicit TextFiles(FileDialogs &dialogs) : dialogs(dialogs) {}

    // Asks where to write, starting from the documents folder and `suggestedName` (only its
    // file name counts), and writes `text` there as UTF-8, whole or not at all.
    QVariantMap save(const QString &suggestedName, const QString &text);
    // Asks which file to read and reads it, refusing one larger than kMaxReadBytes and
    // anything but a regular file.
    QVariantMap open();

    static QString write(const QString &path, const QString &text);
    static QVariantMap read(const QString &path, qint64 maxBytes = kMaxReadBytes);

private:
    FileDialogs &dialogs;
};
