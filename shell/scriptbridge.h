#pragma once

#include "serialsignals.h"
#include "shellsettings.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class ConsoleChanges;
class FileDialogs;
class MasterThread;
class OfflineEditing;
class Tr850Console;

// What a page sees as `serial`: the worker's script contract and nothing else (not the
// thread's start or terminate), its signals relayed from the worker's. One is published per
// page load, so the handlers a page connects end with the page.
//
// Both windows' pages receive every signal of the worker. So that a page can tell its own
// exchanges from the other window's, `transaction` returns the exchange's number and
// `exchange` holds, while a signal is delivered, the number of the exchange it belongs to
// (0 for one that began before this object existed).
//
// The unit's status comes from the worker's watch of the ports, as its changes happen.
class SerialBridge : public SerialSignals {
    Q_OBJECT
    Q_PROPERTY(int exchange READ exchange)

public:
    // What the unit sends, as it came (the pages that parse it) or with the passwords the
    // unit echoes hidden (the console, which only shows it).
    enum class UnitText { AsReceived, PasswordsHidden };

    SerialBridge(MasterThread *worker, UnitText unitText, QObject *parent = nullptr);

    Q_INVOKABLE QVariantList availablePorts() const;
    Q_INVOKABLE QVariantList portList() const;
    Q_INVOKABLE void configurePort(const QString &baudRate, const QString &parity,
                                   const QString &dataBits, const QString &stopBits, bool isUSB);
    Q_INVOKABLE QString getPortNameBySystemLocation(const QString &systemLocation) const;
    Q_INVOKABLE void setFullReplyWindow(bool full);
    // The remembered mode and serial line's port, which each page gives the worker as it
    // starts: the exchanges use the mode, and the unit's status is looked for there.
    Q_INVOKABLE void setLine(bool isUSB, const QString &serialLinePort);
    // Where the unit is now: { state, port, location }, state "absent", "present", "busy" or
    // "bootloader". unitStatusChanged tells each change, the worker watching the ports.
    Q_INVOKABLE QVariantMap unitStatus() const;
    // The program's firmware upgrade, whichever page started it: { running, progress, outcome }
    // (MasterThread::upgradeState).
    Q_INVOKABLE QVariantMap upgradeState() const;
    // What stands between this user and the unit's port (by its USB identifiers, or the
    // serial line's port): { ports: [{ location, name, vendorId, productId, description,
    // manufacturer }], findings: [{ level, code, parameters, fix, fixParameters }] }, level
    // being "ok", "problem" or "note". It reads the system and changes nothing.
    Q_INVOKABLE QVariantMap diagnoseConnection(bool isUSB, const QString &portName) const;
    int exchange() const { return currentExchange; }

public slots:
    int transaction(const QString &portName, int waitTimeout, const QString &request);

signals:
    void unitStatusChanged(const QVariantMap &status);

private:
    MasterThread *worker;
    int currentExchange = 0;
};

// What a main-window page sees as `mainWindow`: the console window, the file dialogs, the
// upgrade backups, the clipboard and the program's settings, nothing else of the main window.
class MainWindowBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showTutorialOnStart READ showTutorialOnStart WRITE setShowTutorialOnStart)
    Q_PROPERTY(QString defaultPassword READ defaultPassword)
    Q_PROPERTY(bool offline READ offline)
    Q_PROPERTY(QString offlineFile READ offlineFile)
    Q_PROPERTY(QString offlineRecord READ offlineRecord WRITE setOfflineRecord)
    Q_PROPERTY(QString toolVersion READ toolVersion)

public:
    // runStartTaken is the window's: whether a page of this run has taken its start; so is
    // jobTakenUp: whether this run started or resumed the kept commissioning job. The
    // offline editing is the window's too, and outlives the object.
    MainWindowBridge(Tr850Console *console, std::shared_ptr<FileDialogs> dialogs,
                     std::shared_ptr<bool> runStartTaken, std::shared_ptr<bool> jobTakenUp,
                     OfflineEditing *offlineEditing, ConsoleChanges *consoleChanges,
                     QObject *parent = nullptr);
    // Tests put in dialogs of their own while a page is shown.
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement);

    Q_INVOKABLE void toggleConsole();
    Q_INVOKABLE void changeLang(const QString &lang);
    // True for the first page of the run that asks, false after: that page drops the
    // configuration model an earlier run left, which may be another unit's.
    Q_INVOKABLE bool takeRunStart();
    // A configuration backup written where the user chooses in the save dialog: gives
    // { path, error }, path empty when cancelled.
    Q_INVOKABLE QVariantMap saveTextFile(const QString &suggestedName, const QString &text);
    // A backup file the user chooses in the open dialog: gives { path, text, error }.
    Q_INVOKABLE QVariantMap openTextFile();
    // A configuration backup kept in the per-user data folder before a firmware upgrade, under
    // a name built here from the unit's name and the time: gives { name, path, error }.
    Q_INVOKABLE QVariantMap saveUpgradeBackup(const QString &unitName, const QString &text);
    // A backup that saveUpgradeBackup wrote, by the name it gave: { name, path, text, error }.
    Q_INVOKABLE QVariantMap openUpgradeBackup(const QString &name);
    // The engine lets no page script write the clipboard; a page's Copy button does it here.
    Q_INVOKABLE void copyToClipboard(const QString &text);
    // A commissioning job's table of per-unit values, chosen in the open dialog: gives
    // { path, text, error }.
    Q_INVOKABLE QVariantMap openTableFile();
    // A job's report written where the user chooses: as a table when the suggested name ends
    // in ".csv", as a printable page otherwise. Gives { path, error }.
    Q_INVOKABLE QVariantMap saveReportFile(const QString &suggestedName, const QString &text);
    // The commissioning job in progress, kept in the per-user data folder: { path, error },
    // and for openJob { path, text, error, takenUp } with text empty when no job is kept, and
    // takenUp true when this run already saved the job kept (started or resumed it): the page
    // goes on with it instead of offering it for resuming.
    Q_INVOKABLE QVariantMap saveJob(const QString &text);
    Q_INVOKABLE QVariantMap openJob();
    Q_INVOKABLE QVariantMap forgetJob();
    // A kept job that cannot be resumed goes aside under a name of its own, so that the next
    // job never replaces it: { path, error }, path where it went.
    Q_INVOKABLE QVariantMap setJobAside();
    // The SHA-256 of a text's UTF-8 bytes in hex, as sha256sum prints it for the file.
    Q_INVOKABLE QString checksum(const QString &text) const;
    // The firmware image at `path` as the upgrade would check it, before anything is sent:
    // { format, refusal, digest, error }, format "intel-hex", "s-record" or "unknown" (one
    // the tool cannot check), refusal why the upgrade would refuse it (empty when it would
    // not), digest what an unchecked upgrade request names it by, name the file's name, bytes
    // its size, lines the number of lines the bootloader would get, error why the file does
    // not open (the rest then empty).
    Q_INVOKABLE QVariantMap checkFirmwareImage(const QString &path) const;

    // Offline editing (OfflineEditing): the file to edit, chosen in the open dialog or named
    // on the command line (once), each as { path, text, error }; the stand-in unit started
    // on it with its hardware, or on none, in a firmware language: { error, password }; and
    // stopped.
    Q_INVOKABLE QVariantMap openOfflineFile();
    Q_INVOKABLE QVariantMap takeOfflineStartFile();
    Q_INVOKABLE QVariantMap startOffline(const QString &language, bool onFile,
                                         const QVariantMap &hardware);
    Q_INVOKABLE void leaveOffline();
    // The configuration written to the file being edited, or to one chosen in the save
    // dialog, which is edited from then on: { path, error }.
    Q_INVOKABLE QVariantMap saveOfflineFile(const QString &text);
    // Saves over a file that changed on disk since it was opened, once the user said so.
    Q_INVOKABLE QVariantMap replaceOfflineFile(const QString &text);
    Q_INVOKABLE QVariantMap saveOfflineFileAs(const QString &suggestedName, const QString &text);
    // The user answered the page's questions about what is not saved: the window closes.
    Q_INVOKABLE void closeWithoutSaving();

    // The console's commands that may have changed the unit's configuration since the pages
    // read it (ConsoleChanges): { mark, words }, words empty when there are none. A page
    // takes the mark as it starts reading the configuration and gives it to unitReadSince
    // once that reading is in place. consoleChangedConfig tells each such command with its
    // word, and consoleChangesChanged every change of the list (a command, a reading), both
    // queued.
    Q_INVOKABLE QVariantMap consoleChanges() const;
    Q_INVOKABLE void unitReadSince(int mark);

    bool showTutorialOnStart() const;
    void setShowTutorialOnStart(bool show);
    QString defaultPassword() const;
    bool offline() const;
    QString offlineFile() const;
    QString offlineRecord() const;
    void setOfflineRecord(const QString &text);
    QString toolVersion() const;

signals:
    void consoleClosed();
    void consoleOpened();
    // The page let the window close, its questions answered (closeWithoutSaving).
    void closeAllowed();
    void consoleChangedConfig(const QString &word);
    void consoleChangesChanged();

private:
    QPointer<Tr850Console> console;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<bool> runStartTaken;
    std::shared_ptr<bool> jobTakenUp;
    OfflineEditing *offlineEditing;
    ConsoleChanges *changes;
    ShellSettings settings;
};

// What the console page sees as `mainWindow`: the console window's language signal, the file
// dialogs for the console's log and its command files, and the clipboard.
class ConsoleWindowBridge : public QObject {
    Q_OBJECT
    // Whether the console window is shown: a hidden log need not follow its last row.
    Q_PROPERTY(bool shown READ shown)

public:
    ConsoleWindowBridge(Tr850Console *window, std::shared_ptr<FileDialogs> dialogs,
                        QObject *parent = nullptr);
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement);

    // The log written where the user chooses in the save dialog: gives { path, error }, path
    // empty when cancelled.
    Q_INVOKABLE QVariantMap saveTextFile(const QString &suggestedName, const QString &text);
    // A command file the user chooses in the open dialog: gives { path, text, error }.
    Q_INVOKABLE QVariantMap openTextFile();
    // Puts rows of the log on the clipboard.
    Q_INVOKABLE void copyToClipboard(const QString &text);
    // A command as the log shows it, with its password hidden.
    Q_INVOKABLE QString maskedCommand(const QString &command) const;
    // A command with this word, which may have changed the unit's configuration, went to the
    // unit: the main window's pages offer to read it again.
    Q_INVOKABLE void configurationCommandSent(const QString &word);
    bool shown() const;

signals:
    void langChanged(const QString &s);
    void opened();

private:
    QPointer<Tr850Console> window;
    std::shared_ptr<FileDialogs> dialogs;
};

// Takes a page's bridge object out of service when the next page is published. A handler of
// the old page may be on the stack (a script that navigates from inside a signal handler), so
// the object falls silent now and goes later.
void retireBridge(QObject *bridge);
