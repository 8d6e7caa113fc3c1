/*
 * Lets the user choose a file in a native dialog, then writes or reads it as UTF-8 text. A
 * TextFileKind supplies the dialog's titles and filter, the read limit and the key of the
 * remembered folder. save() and open() chain the two halves, choosing and then write() or read(),
 * while the static functions serve callers that need one half. Failures come back as message texts
 * in the result, not as exceptions. A TextFiles object keeps references to its dialogs and its
 * kind, so both must outlive it.
 */
#include "textfiles.h"

#include "filedialogs.h"
#include "shellsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

// The values follow the order of TextFileKind's fields: name, save title, open title, filter,
// suffix, read limit, folder. In the kinds below, an empty title marks a dialog the kind has no
// use for.
const TextFileKind TextFiles::kBackup{
    QStringLiteral("backup"),          QStringLiteral("Save backup"), QStringLiteral("Open backup"),
    QStringLiteral("Backup (*.json)"), QStringLiteral("json"),        kMaxReadBytes,
    QStringLiteral("backups")};
// The log is only saved, so its read limit of 0 never comes into play in save().
const TextFileKind TextFiles::kConsoleLog{QStringLiteral("console log"),
                                          QStringLiteral("Save console log"),
                                          QString(),
                                          QStringLiteral("Text (*.txt)"),
                                          QStringLiteral("txt"),
                                          0,
                                          QStringLiteral("consoleLogs")};
const TextFileKind TextFiles::kCommandFile{QStringLiteral("command file"),
                                           QString(),
                                           QStringLiteral("Open command file"),
                                           QStringLiteral("Text (*.txt)"),
                                           QStringLiteral("txt"),
                                           kMaxCommandFileBytes,
                                           QStringLiteral("commandFiles")};

// Tables share the command files' limit of 1024 * 1024 = 1048576 bytes.
const TextFileKind TextFiles::kTable{QStringLiteral("table"),
                                     QString(),
                                     QStringLiteral("Open table of per-unit values"),
                                     QStringLiteral("Table (*.csv)"),
                                     QStringLiteral("csv"),
                                     kMaxCommandFileBytes,
                                     QStringLiteral("tables")};
// A job's report as a table and as a page go to one folder.
const TextFileKind TextFiles::kReportTable{
    QStringLiteral("report"),        QStringLiteral("Save report"), QString(),
    QStringLiteral("Table (*.csv)"), QStringLiteral("csv"),         0,
    QStringLiteral("reports")};
const TextFileKind TextFiles::kReportPage{QStringLiteral("printable report"),
                                          QStringLiteral("Save printable report"),
                                          QString(),
                                          QStringLiteral("Web page (*.html)"),
                                          QStringLiteral("html"),
                                          0,
                                          QStringLiteral("reports")};
// This kind is for chooseToOpen(), which gives the path alone. With its limit of 0, read() would
// refuse an image holding even one byte.
const TextFileKind TextFiles::kFirmwareImage{QStringLiteral("firmware image"),
                                             QString(),
                                             QStringLiteral("Open file"),
                                             QStringLiteral("Mhx (*.mhx)"),
                                             QStringLiteral("mhx"),
                                             0,
                                             QStringLiteral("firmwareImages")};

namespace {

// Both texts empty mean the user cancelled; a path with an empty error means success.
QVariantMap outcome(const QString &path, const QString &error) {
    return {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}};
}

QString startFolder(const TextFileKind &kind) {
    const QString folder = ShellSettings().lastFolder(kind.folder);
    // isDir() also turns down a path that now names a plain file, so the dialog gets an existing
    // folder or the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Hands the path back unchanged so that it can wrap a dialog call. A cancelled dialog leaves the
// stored folder as it was. The folder is stored before the file is read or written, so a choice
// whose reading or writing then fails still moves the next dialog there.
QString remembered(const TextFileKind &kind, const QString &path) {
    if (!path.isEmpty())
        ShellSettings().setLastFolder(kind.folder, QFileInfo(path).absolutePath());
    return path;
}

} // namespace

// Only the last part of the suggested name is used: "../other/unit.json" with the start folder
// "/home/u" gives "/home/u/unit.json". Without that cut an absolute name would replace the start
// folder, since filePath() returns absolute names untouched.
QString TextFiles::chooseToSave(FileDialogs &dialogs, const TextFileKind &kind,
                                const QString &suggestedName) {
    // A page suggests a name, not a place.
    const QString suggested = QDir(startFolder(kind)).filePath(QFileInfo(suggestedName).fileName());
    return remembered(kind,
                      dialogs.saveFileName(kind.saveTitle, suggested, kind.filter, kind.suffix));
}

QString TextFiles::chooseToOpen(FileDialogs &dialogs, const TextFileKind &kind) {
    return remembered(kind, dialogs.openFileName(kind.openTitle, startFolder(kind), kind.filter));
}

QVariantMap TextFiles::save(const QString &suggestedName, const QString &text) {
    const QString path = chooseToSave(dialogs, kind, suggestedName);
    if (path.isEmpty())
        return outcome(QString(), QString());
    // The path is returned even when writing failed, so an error is not mistaken for a cancelled
    // dialog.
    return outcome(path, write(path, text));
}

QVariantMap TextFiles::open() {
    const QString path = chooseToOpen(dialogs, kind);
    if (path.isEmpty())
        return outcome(QString(), QString());
    return read(path, kind);
}

QString TextFiles::write(const QString &path, const QString &text) {
    // Written beside and renamed at the end: a failed write leaves an older file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString());
    const QByteArray bytes = text.toUtf8();
    // The count is compared in bytes of UTF-8, not in characters. commit() is reached only after a
    // complete write; otherwise the QSaveFile is destroyed uncommitted, which discards the
    // temporary file and leaves the target untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString());
    return QString();
}

// The checks run from the cheapest to the fullest: kind of file, opening, reported size, bytes
// really read, encoding. Each failure returns at once with the path and a message, and without a
// "text" entry.
QVariantMap TextFiles::read(const QString &path, const TextFileKind &kind) {
    const qint64 maxBytes = kind.maxReadBytes;
    // Opening a named pipe or a device could wait for ever, with the window blocked.
    const QFileInfo info(path);
    // A missing file passes this test on purpose, so that open() below fails and supplies the
    // system's own reason.
    if (info.exists() && !info.isFile())
        return outcome(path, QStringLiteral("The file %1 is not a regular file: only a regular "
                                            "file can be a %2")
                                 .arg(path, kind.name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return outcome(
            path,
            QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    // Refuses an oversized file before any of it is loaded into memory; one of exactly maxBytes is
    // accepted.
    if (file.size() > maxBytes)
        return outcome(path, QStringLiteral("The file %1 holds %2 bytes, more than a %3 "
                                            "can hold (%4 bytes): it is no %3")
                                 .arg(path)
                                 .arg(file.size())
                                 .arg(kind.name)
                                 .arg(maxBytes));
    // The reported size can be wrong, as when the file grows after the check, so the read itself
    // is bounded. Asking for one byte more tells a full file from one too large: for a backup,
    // 524288 bytes pass and 524289 are refused.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return outcome(
            path, QStringLiteral("The file %1 is larger than a %2 can be").arg(path, kind.name));
    QTextCodec::ConverterState state;
    // The converter state is passed to count invalid sequences. Without it they would silently
    // become replacement characters, and the page would get altered text with no error.
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return outcome(path, QStringLiteral("The file %1 is not UTF-8 text").arg(path));
    QVariantMap result = outcome(path, QString());
    // An empty file gets here too and gives an empty text with no error, so the error, not the
    // text, tells whether reading worked.
    result.insert(QStringLiteral("text"), text);
    return result;
}
