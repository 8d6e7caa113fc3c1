/*
 * Keeps one text in one file and reports every outcome as a map with the path and an error text.
 * Saving makes the folder first, and reading goes through TextFiles with the size limit of the
 * job's file kind. An empty path is an error for saving and reading, but not for forgetting, which
 * then has nothing to remove.
 */
#include "jobfile.h"

#include "textfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const TextFileKind kJob{QStringLiteral("commissioning job"),
                        QString(),
                        QString(),
                        QString(),
                        QStringLiteral("json"),
                        JobFile::kMaxJobBytes};

QVariantMap outcome(const QString &path, const QString &error) {
    return {{QStringLiteral("path"), path}, {QStringLiteral("error"), error}};
}

QString noFolder() {
    return QStringLiteral("The system names no per-user data folder to keep the job in");
}

} // namespace

JobFile::JobFile(const QString &path) : path(path) {}

QString JobFile::defaultPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Joined to an empty folder, the name would become a relative path into the working directory,
    // so the empty text is passed on instead.
    return data.isEmpty() ? QString()
                          : QDir(data).filePath(QStringLiteral("commissioning-job.json"));
}

QVariantMap JobFile::save(const QString &text) const {
    if (path.isEmpty())
        return outcome(path, noFolder());
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder exists already, so only a real failure stops the save.
    if (!QDir(folder).mkpath(QStringLiteral(".")))
        return outcome(path, QStringLiteral("The folder %1 could not be made").arg(folder));
    return outcome(path, TextFiles::write(path, text));
}

QVariantMap JobFile::open() const {
    if (path.isEmpty())
        return outcome(path, noFolder());
    // No file is a normal answer: the error stays empty and an empty `text` is added.
    if (!QFileInfo::exists(path)) {
        QVariantMap none = outcome(path, QString());
        none.insert(QStringLiteral("text"), QString());
        return none;
    }
    return TextFiles::read(path, kJob);
}

QVariantMap JobFile::forget() const {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return outcome(path, QString());
    QFile file(path);
    return outcome(
        path,
        file.remove()
            ? QString()
            : QStringLiteral("The file %1 could not be removed: %2").arg(path, file.errorString()));
}
