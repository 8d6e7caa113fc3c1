#include "offlineediting.h"

#include "masterthread.h"
#include "offlineunit.h"
#include "textfiles.h"

OfflineEditing::OfflineEditing(MasterThread *worker) : worker(worker) {}

OfflineEditing::~OfflineEditing() {
    leave();
}

QVariantMap OfflineEditing::takeStartFile() {
    if (startFile.isEmpty())
        return {{QStringLiteral("path"), QString()}, {QStringLiteral("error"), QString()}};
    const QVariantMap file = TextFiles::read(startFile);
    // The path is remembered even when the read gave an error. Clearing startFile makes the next
    // call answer with an empty path.
    openedFile = startFile;
    startFile.clear();
    return file;
}

QVariantMap OfflineEditing::open(FileDialogs &dialogs) {
    const QVariantMap file = TextFiles(dialogs).open();
    openedFile = file.value(QStringLiteral("path")).toString();
    return file;
}

QVariantMap OfflineEditing::start(const QString &language, bool onFile,
                                  const QVariantMap &hardware) {
    QVariantMap outcome{{QStringLiteral("error"), QString()},
                        {QStringLiteral("password"), QString()}};
    // Checked before leave(), so a refused language does not end a session already running.
    if (language != QLatin1String("IT") && language != QLatin1String("EN")) {
        outcome[QStringLiteral("error")] =
            QStringLiteral("The firmware language is IT or EN, not %1").arg(language);
        return outcome;
    }
    // Ends the previous session and empties its record; openedFile survives, as it is needed
    // below.
    leave();
    unit = std::make_shared<OfflineUnit>(language == QLatin1String("EN") ? UnitLanguage::English
                                                                         : UnitLanguage::Italian,
                                         onFile ? hardware : QVariantMap());
    editedFile = onFile ? openedFile : QString();
    // A confirmation given in an earlier session must not silence the question in this one.
    closeAnyway = false;
    worker->workOffline(unit);
    outcome[QStringLiteral("password")] = QLatin1String(UnitConfiguration::kFactoryPassword);
    return outcome;
}

void OfflineEditing::leave() {
    if (!unit)
        return;
    worker->workOnline();
    unit.reset();
    editedFile.clear();
    pageRecord.clear();
}

QVariantMap OfflineEditing::save(const QString &text) {
    if (!active() || editedFile.isEmpty())
        return {{QStringLiteral("path"), QString()},
                {QStringLiteral("error"), QStringLiteral("No file is being edited offline")}};
    return {{QStringLiteral("path"), editedFile},
            {QStringLiteral("error"), TextFiles::write(editedFile, text)}};
}

QVariantMap OfflineEditing::saveAs(FileDialogs &dialogs, const QString &suggestedName,
                                   const QString &text) {
    const QVariantMap written = TextFiles(dialogs).save(suggestedName, text);
    const QString path = written.value(QStringLiteral("path")).toString();
    // A cancelled or failed write keeps the former file: if saving as B fails while A is edited,
    // the next save still goes to A.
    if (active() && !path.isEmpty() && written.value(QStringLiteral("error")).toString().isEmpty())
        editedFile = path;
    return written;
}
