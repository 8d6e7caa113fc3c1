#include "offlineediting.h"

#include "masterthread.h"
#include "offlineunit.h"
#include "textfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

OfflineEditing::OfflineEditing(MasterThread *worker) : worker(worker) {}

// A folder, a missing file or one that cannot be read gives the default stamp, with `exists`
// false. The digest covers the whole content, so an edit that keeps both size and time still
// shows.
OfflineEditing::FileStamp OfflineEditing::FileStamp::of(const QString &path) {
    FileStamp stamp;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    stamp.digest = hash.result();
    return stamp;
}

OfflineEditing::~OfflineEditing() {
    leave();
}

QVariantMap OfflineEditing::takeStartFile() {
    if (startFile.isEmpty())
        return {{QStringLiteral("path"), QString()}, {QStringLiteral("error"), QString()}};
    const QVariantMap file = TextFiles::read(startFile);
    openedFile = startFile;
    openedStamp = FileStamp::of(openedFile);
    // Cleared so that the next page to ask gets an empty path instead of opening the file again.
    startFile.clear();
    return file;
}

QVariantMap OfflineEditing::open(FileDialogs &dialogs) {
    const QVariantMap file = TextFiles(dialogs).open();
    openedFile = file.value(QStringLiteral("path")).toString();
    openedStamp = FileStamp::of(openedFile);
    return file;
}

QVariantMap OfflineEditing::start(const QString &language, bool onFile,
                                  const QVariantMap &hardware) {
    QVariantMap outcome{{QStringLiteral("error"), QString()},
                        {QStringLiteral("password"), QString()}};
    // Refused before leave() is called, so a wrong language does not end a session already
    // running.
    if (language != QLatin1String("IT") && language != QLatin1String("EN")) {
        outcome[QStringLiteral("error")] =
            QStringLiteral("The firmware language is IT or EN, not %1").arg(language);
        return outcome;
    }
    leave();
    unit = std::make_shared<OfflineUnit>(language == QLatin1String("EN") ? UnitLanguage::English
                                                                         : UnitLanguage::Italian,
                                         onFile ? hardware : QVariantMap());
    editedFile = onFile ? openedFile : QString();
    editedStamp = onFile ? openedStamp : FileStamp();
    // A confirmation given in an earlier session must not let this one's changes go unasked.
    closeAnyway = false;
    worker->workOffline(unit);
    outcome[QStringLiteral("password")] = QLatin1String(UnitConfiguration::kFactoryPassword);
    return outcome;
}

void OfflineEditing::leave() {
    // Makes repeated calls harmless: start() and the destructor call this whether or not a session
    // runs.
    if (!unit)
        return;
    worker->workOnline();
    unit.reset();
    editedFile.clear();
    pageRecord.clear();
}

QVariantMap OfflineEditing::save(const QString &text, bool replaceChanged) {
    if (!active() || editedFile.isEmpty())
        return {{QStringLiteral("path"), QString()},
                {QStringLiteral("error"), QStringLiteral("No file is being edited offline")}};
    if (!replaceChanged && !(FileStamp::of(editedFile) == editedStamp))
        return {{QStringLiteral("path"), editedFile},
                {QStringLiteral("error"), QString()},
                {QStringLiteral("changed"), true}};
    const QString error = TextFiles::write(editedFile, text);
    // Without a new stamp the next save would take this very write for a change made by someone
    // else. After a failed write the old stamp stays.
    if (error.isEmpty())
        editedStamp = FileStamp::of(editedFile);
    return {{QStringLiteral("path"), editedFile}, {QStringLiteral("error"), error}};
}

QVariantMap OfflineEditing::saveAs(FileDialogs &dialogs, const QString &suggestedName,
                                   const QString &text) {
    const QVariantMap written = TextFiles(dialogs).save(suggestedName, text);
    const QString path = written.value(QStringLiteral("path")).toString();
    // Outside a session the text is still written, but no file becomes the edited one.
    if (active() && !path.isEmpty() &&
        written.value(QStringLiteral("error")).toString().isEmpty()) {
        editedFile = path;
        editedStamp = FileStamp::of(path);
    }
    return written;
}
