#include "textfiles.h"

#include "filedialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextCodec>

const QString TextFiles::kBackupFilter = QStringLiteral("Backup (*.json)");

namespace {

QVariantMap outcome(const QString &path, const QString &error) {
    return {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}};
}

} // namespace

QVariantMap TextFiles::save(const QString &suggestedName, const QString &text) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A page suggests a name, not a place.
    const QString suggested = QDir(documents).filePath(QFileInfo(suggestedName).fileName());
    QString path = dialogs.saveFileName(QStringLiteral("Save backup"), suggested, kBackupFilter);
    if (path.isEmpty())
        return outcome(QString(), QString());
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    return outcome(path, write(path, text));
}

QVariantMap TextFiles::open() {
    const QString path = dialogs.openFileName(QStringLiteral("Open backup"), kBackupFilter);
    if (path.isEmpty())
        return outcome(QString(), QString());
    return read(path);
}

QString TextFiles::write(const QString &path, const QString &text) {
    // Written beside and renamed at the end: a failed write leaves an older file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString());
    return QString();
}

QVariantMap TextFiles::read(const QString &path, qint64 maxBytes) {
    // Opening a named pipe or a device could wait for ever, with the window blocked.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return outcome(path, QStringLiteral("The file %1 is not a regular file: only a regular "
                                            "file can be a backup")
                                 .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return outcome(
            path,
            QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString()));
    if (file.size() > maxBytes)
        return outcome(path, QStringLiteral("The file %1 holds %2 bytes, more than a backup "
                                            "can hold (%3 bytes): it is no backup")
                                 .arg(path)
                                 .arg(file.size())
                                 .arg(maxBytes));
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return outcome(path,
                       QStringLiteral("The file %1 is larger than a backup can be").arg(path));
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return outcome(path, QStringLiteral("The file %1 is not UTF-8 text").arg(path));
    QVariantMap result = outcome(path, QString());
    result.insert(QStringLiteral("text"), text);
    return result;
}
