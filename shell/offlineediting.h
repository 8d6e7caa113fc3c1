#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

class FileDialogs;
class MasterThread;
class OfflineUnit;

// Offline editing: the stand-in unit that the pages work on instead of a unit on the cable,
// and the file its configuration came from and goes back to. While it runs, the worker works
// on it alone (MasterThread::workOffline), so nothing reaches a real unit. Pages never name
// the file: it is the one last chosen here (or given on the command line), and Save as
// changes it.
class OfflineEditing {
public:
    explicit OfflineEditing(MasterThread *worker);
    ~OfflineEditing();

    // The file the command line names: the first page that asks opens it offline.
    void setStartFile(const QString &path) { startFile = path; }
    // The command line's file, read, once: { path, text, error }, path empty when there is
    // none (or no more).
    QVariantMap takeStartFile();
    // Asks which file to edit and reads it: { path, text, error }, path empty when cancelled.
    QVariantMap open(FileDialogs &dialogs);

    // Starts the stand-in unit with the firmware language ("IT" or "EN") and the file's
    // hardware (OfflineUnit), on the file last opened or, without `onFile`, on none (a new
    // configuration, from the factory state): { error, password }, error empty on success.
    QVariantMap start(const QString &language, bool onFile, const QVariantMap &hardware = {});
    // Stops the stand-in unit: the pages work on the serial ports again.
    void leave();
    bool active() const { return unit != nullptr; }
    QString file() const { return active() ? editedFile : QString(); }

    // Writes the text to the file being edited, whole or not at all: { path, error }. A file
    // that changed on disk since it was opened or last saved here (its size, time or content)
    // is not replaced unless `replaceChanged` says so: then { path, error, changed: true }.
    QVariantMap save(const QString &text, bool replaceChanged = false);
    // Asks where to write (as the backups' save dialog does) and writes there; that file is
    // the one being edited from then on. { path, error }, path empty when cancelled.
    QVariantMap saveAs(FileDialogs &dialogs, const QString &suggestedName, const QString &text);

    // What the pages keep of the session (its file's identity, what was saved last), as they
    // wrote it; emptied when the session ends.
    QString record() const { return pageRecord; }
    void setRecord(const QString &text) { pageRecord = text; }

    // Closing the window with unsaved changes asks first; once the user said so it closes.
    bool closeConfirmed() const { return closeAnyway; }
    void confirmClose() { closeAnyway = true; }

    std::shared_ptr<OfflineUnit> offlineUnit() const { return unit; }

    // What is known of a file on disk, to tell that it changed.
    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedMs = 0;
        QByteArray digest;
        bool operator==(const FileStamp &other) const {
            return exists == other.exists && size == other.size && modifiedMs == other.modifiedMs &&
                   digest == other.digest;
        }
        static FileStamp of(const QString &path);
    };

private:
    MasterThread *worker;
    std::shared_ptr<OfflineUnit> unit;
    QString startFile;
    QString openedFile;
    QString editedFile;
    FileStamp openedStamp;
    FileStamp editedStamp;
    QString pageRecord;
    bool closeAnyway = false;
};
