/*
 * Keeps a single text at a fixed path: it is replaced after a size check, read back, deleted or
 * renamed out of the way. The path is the object's only state and the disk is looked at afresh in
 * each call, so short-lived JobFile objects made one after another see the same job. A missing
 * file counts as "no job" and is no error; real failures come back as the `error` text.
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
                        JobFile::kMaxJobBytes,
                        QString()};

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
    return data.isEmpty() ? QString()
                          : QDir(data).filePath(QStringLiteral("commissioning-job.json"));
}

QVariantMap JobFile::save(const QString &text) const {
    if (path.isEmpty())
        return outcome(path, noFolder());
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath(".") makes the folder itself with its missing parents, and also succeeds when it is
    // already there.
    if (!QDir(folder).mkpath(QStringLiteral(".")))
        return outcome(path, QStringLiteral("The folder %1 could not be made").arg(folder));
    // The limit counts UTF-8 bytes, not characters: "è" is one QChar but takes two bytes in the
    // file.
    const qint64 bytes = text.toUtf8().size();
    if (bytes > kMaxJobBytes)
        return outcome(path, QStringLiteral("The job takes %1 bytes, more than a kept job may "
                                            "(%2 bytes): it was not kept")
                                 .arg(bytes)
                                 .arg(kMaxJobBytes));
    return outcome(path, TextFiles::write(path, text));
}

QVariantMap JobFile::open() const {
    if (path.isEmpty())
        return outcome(path, noFolder());
    if (!QFileInfo::exists(path)) {
        QVariantMap none = outcome(path, QString());
        none.insert(QStringLiteral("text"), QString());
        return none;
    }
    return TextFiles::read(path, kJob);
}

QVariantMap JobFile::forget() const {
    // With nothing kept there is nothing to remove, so a repeated call succeeds too.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return outcome(path, QString());
    QFile file(path);
    return outcome(
        path,
        file.remove()
            ? QString()
            : QStringLiteral("The file %1 could not be removed: %2").arg(path, file.errorString()));
}

QVariantMap JobFile::setAside(const QDateTime &now) const {
    // The empty path with an empty error tells the caller that nothing was moved.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return outcome(QString(), QString());
    const QFileInfo kept(path);
    const QString stem = QStringLiteral("commissioning-job-aside-") +
                         now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString aside = kept.dir().filePath(stem + QStringLiteral(".json"));
    // QFile::rename() refuses a name already in use, so a free one is looked for first: the plain
    // stem, then "_2", then "_3" and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = kept.dir().filePath(stem + QStringLiteral("_%1.json").arg(n));
    QFile file(path);
    if (!file.rename(aside))
        return outcome(QString(), QStringLiteral("The file %1 could not be kept aside: %2")
                                      .arg(path, file.errorString()));
    return outcome(aside, QString());
}
