/*
 * Gives the pages' scripts their way into the shell: the serial worker's calls and signals, and
 * the services of the main and console windows. Calls are largely handed straight on to the object
 * that does the work, and file results come back as maps whose empty `error` means success. The
 * main window makes new bridges for each page load, so what must outlive a page is held outside
 * them, in the worker, OfflineEditing, ConsoleChanges, the kept job file or the shared flags. Text
 * from the unit travels the other way, as signals.
 */
#include "scriptbridge.h"

#include "connectiondiagnosis.h"
#include "connectionfactsreader.h"
#include "console_window.h"
#include "consolechanges.h"
#include "filedialogs.h"
#include "jobfile.h"
#include "masterthread.h"
#include "offlineediting.h"
#include "requestmask.h"
#include "textfiles.h"
#include "upgrade/firmwareimage.h"
#include "upgrade/imagecheck.h"
#include "upgradebackups.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

SerialBridge::SerialBridge(MasterThread *worker, UnitText unitText, QObject *parent)
    : SerialSignals(parent), worker(worker) {
    // The worker emits from its own thread: these arrive queued, in emission order, so the
    // start of an exchange arrives before its own signals and after the previous one's.
    // signalSetPortName is emitted on the caller's thread and so arrives directly. The unit's
    // status is told from the worker's thread alone, so it arrives queued too.
    connect(worker, &MasterThread::exchangeStarted, this,
            [this](int exchange) { currentExchange = exchange; });
    // Only the two signals that carry the unit's own text are rewritten on the way; the others are
    // relayed as they are. The mode is fixed here for the bridge's whole life, since it decides
    // which connections are made.
    if (unitText == UnitText::PasswordsHidden) {
        connect(worker->events(), &SerialSignals::response, this,
                [this](const QString &s) { emit response(maskEchoedPasswords(s)); });
        // `this->` is needed: the constructor's parameter of the same name hides the signal.
        connect(worker->events(), &SerialSignals::unitText, this,
                [this](const QString &s) { emit this->unitText(maskEchoedPasswords(s)); });
    } else {
        connect(worker->events(), &SerialSignals::response, this, &SerialSignals::response);
        connect(worker->events(), &SerialSignals::unitText, this, &SerialSignals::unitText);
    }
    connect(worker->events(), &SerialSignals::error, this, &SerialSignals::error);
    connect(worker->events(), &SerialSignals::timeout, this, &SerialSignals::timeout);
    connect(worker->events(), &SerialSignals::sending, this, &SerialSignals::sending);
    connect(worker->events(), &SerialSignals::progress, this, &SerialSignals::progress);
    connect(worker->events(), &SerialSignals::failure, this, &SerialSignals::failure);
    connect(worker->events(), &SerialSignals::replyEnd, this, &SerialSignals::replyEnd);
    connect(worker->events(), &SerialSignals::signalSetPortName, this,
            &SerialSignals::signalSetPortName);
    connect(worker, &MasterThread::unitStatusChanged, this, &SerialBridge::unitStatusChanged);
}

void SerialBridge::setLine(bool isUSB, const QString &serialLinePort) {
    worker->setLine(isUSB, serialLinePort);
}

QVariantMap SerialBridge::unitStatus() const {
    return worker->unitStatus();
}

QVariantMap SerialBridge::upgradeState() const {
    return worker->upgradeState();
}

QVariantList SerialBridge::availablePorts() const {
    return worker->availablePorts();
}

QVariantList SerialBridge::portList() const {
    return worker->portList();
}

void SerialBridge::configurePort(const QString &baudRate, const QString &parity,
                                 const QString &dataBits, const QString &stopBits, bool isUSB) {
    worker->configurePort(baudRate, parity, dataBits, stopBits, isUSB);
}

QString SerialBridge::getPortNameBySystemLocation(const QString &systemLocation) const {
    return worker->getPortNameBySystemLocation(systemLocation);
}

QVariantMap SerialBridge::diagnoseConnection(bool isUSB, const QString &portName) const {
    // Facts are gathered first and judged afterwards, and the returned ports come from those same
    // facts. The findings therefore always refer to the list the page receives, even if a port is
    // plugged in meanwhile.
    const ConnectionFacts facts =
        ConnectionFactsReader().read(worker->portDescriptions(), isUSB, portName);
    QVariantList ports;
    for (const PortDescription &port : facts.ports) {
        QVariantMap record = portRecord(port);
        record.insert(QStringLiteral("manufacturer"), port.manufacturer);
        ports << record;
    }
    // Indexed by the numeric value of the finding's level, so the words must stay in the enum's
    // order: value 1 reads "problem". A new level needs a word here, or the index runs past the
    // end.
    static const char *const levels[] = {"ok", "problem", "note"};
    QVariantList findings;
    for (const ConnectionFinding &finding : ConnectionDiagnosis::diagnose(facts))
        findings << QVariantMap{{"level", levels[int(finding.level)]},
                                {"code", finding.code},
                                {"parameters", finding.parameters},
                                {"fix", finding.fix},
                                {"fixParameters", finding.fixParameters}};
    return {{"ports", ports}, {"findings", findings}};
}

void SerialBridge::setFullReplyWindow(bool full) {
    worker->setFullReplyWindow(full);
}

// The pages pass a wait time with each request; no exchange uses it (the reply collector
// decides when a reply has ended), so it goes no further.
int SerialBridge::transaction(const QString &portName, int, const QString &request) {
    return worker->transaction(portName, request);
}

// The two flags are shared with the window, which passes the same ones to the bridge of each new
// page. What one page sets is therefore still known after the next page has loaded.
MainWindowBridge::MainWindowBridge(Tr850Console *console, std::shared_ptr<FileDialogs> dialogs,
                                   std::shared_ptr<bool> runStartTaken,
                                   std::shared_ptr<bool> jobTakenUp, OfflineEditing *offlineEditing,
                                   ConsoleChanges *consoleChanges, QObject *parent)
    : QObject(parent), console(console), dialogs(std::move(dialogs)),
      runStartTaken(std::move(runStartTaken)), jobTakenUp(std::move(jobTakenUp)),
      offlineEditing(offlineEditing), changes(consoleChanges) {
    connect(console, &Tr850Console::closed, this, &MainWindowBridge::consoleClosed);
    connect(console, &Tr850Console::opened, this, &MainWindowBridge::consoleOpened);
    // Queued: the change comes from inside a call of the console's page, or of this page.
    connect(changes, &ConsoleChanges::commandNoted, this, &MainWindowBridge::consoleChangedConfig,
            Qt::QueuedConnection);
    connect(changes, &ConsoleChanges::changed, this, &MainWindowBridge::consoleChangesChanged,
            Qt::QueuedConnection);
}

// The dialogs are looked up anew in each call that needs them, so a replacement counts from the
// next call on.
void MainWindowBridge::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
}

void MainWindowBridge::toggleConsole() {
    if (console)
        console->toggle();
}

// This window's page has switched already; the console page follows.
void MainWindowBridge::changeLang(const QString &lang) {
    if (console)
        console->changeLang(lang);
}

// True for the first caller of the run only. The flag is shared, so after the start page has taken
// it, a page loaded later gets false from its own new bridge.
bool MainWindowBridge::takeRunStart() {
    const bool first = !*runStartTaken;
    *runStartTaken = true;
    return first;
}

QVariantMap MainWindowBridge::saveTextFile(const QString &suggestedName, const QString &text) {
    return TextFiles(*dialogs).save(suggestedName, text);
}

QVariantMap MainWindowBridge::openTextFile() {
    return TextFiles(*dialogs).open();
}

QVariantMap MainWindowBridge::saveUpgradeBackup(const QString &unitName, const QString &text) {
    return UpgradeBackups().save(unitName, text, QDateTime::currentDateTime());
}

QVariantMap MainWindowBridge::openUpgradeBackup(const QString &name) {
    return UpgradeBackups().open(name);
}

void MainWindowBridge::copyToClipboard(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

QVariantMap MainWindowBridge::openOfflineFile() {
    return offlineEditing->open(*dialogs);
}

QVariantMap MainWindowBridge::takeOfflineStartFile() {
    return offlineEditing->takeStartFile();
}

QVariantMap MainWindowBridge::startOffline(const QString &language, bool onFile,
                                           const QVariantMap &hardware) {
    return offlineEditing->start(language, onFile, hardware);
}

void MainWindowBridge::leaveOffline() {
    offlineEditing->leave();
}

// Does not overwrite a file that changed on disk: the result then carries `changed`, with an empty
// `error`, so a page must look at both. replaceOfflineFile() is the same save with that check left
// out.
QVariantMap MainWindowBridge::saveOfflineFile(const QString &text) {
    return offlineEditing->save(text);
}

QVariantMap MainWindowBridge::replaceOfflineFile(const QString &text) {
    return offlineEditing->save(text, true);
}

QVariantMap MainWindowBridge::saveOfflineFileAs(const QString &suggestedName, const QString &text) {
    return offlineEditing->saveAs(*dialogs, suggestedName, text);
}

// Later, so that the page's handler has returned before its window goes.
void MainWindowBridge::closeWithoutSaving() {
    // The window's closeEvent() skips its question when either this confirmation or the flag set
    // through closeAllowed() is there. Both must come before the close that is scheduled below.
    offlineEditing->confirmClose();
    emit closeAllowed();
    // The parent is the window that made this bridge; with a parent that is no widget, nothing is
    // closed. As the timer's context object, the window also cancels the call if it is destroyed
    // first.
    if (auto *window = qobject_cast<QWidget *>(parent()))
        QTimer::singleShot(0, window, &QWidget::close);
}

QVariantMap MainWindowBridge::consoleChanges() const {
    return {{QStringLiteral("mark"), changes->mark()}, {QStringLiteral("words"), changes->words()}};
}

void MainWindowBridge::unitReadSince(int mark) {
    changes->readSince(mark);
}

bool MainWindowBridge::offline() const {
    return offlineEditing->active();
}

QString MainWindowBridge::offlineFile() const {
    return offlineEditing->file();
}

QString MainWindowBridge::offlineRecord() const {
    return offlineEditing->record();
}

void MainWindowBridge::setOfflineRecord(const QString &text) {
    offlineEditing->setRecord(text);
}

QVariantMap MainWindowBridge::openTableFile() {
    return TextFiles(*dialogs, TextFiles::kTable).open();
}

QVariantMap MainWindowBridge::saveReportFile(const QString &suggestedName, const QString &text) {
    // The name's ending picks the kind of file, in either case of letters: "Units.CSV" is a table,
    // while "units.html" or a name without a suffix is a page.
    const bool table = suggestedName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    return TextFiles(*dialogs, table ? TextFiles::kReportTable : TextFiles::kReportPage)
        .save(suggestedName, text);
}

QVariantMap MainWindowBridge::saveJob(const QString &text) {
    const QVariantMap saved = JobFile().save(text);
    // Only a job that really reached the disk counts as taken up; after a failed save the flag
    // keeps its earlier value.
    if (saved.value(QStringLiteral("error")).toString().isEmpty())
        *jobTakenUp = true;
    return saved;
}

QVariantMap MainWindowBridge::openJob() {
    QVariantMap kept = JobFile().open();
    // Tells a job this run is working on from one left by an earlier run. After a restart the flag
    // is false, so a kept text comes with `takenUp` false; once saveJob() has succeeded it is
    // true. With no text it is false whatever the flag says.
    kept.insert(QStringLiteral("takenUp"),
                *jobTakenUp && !kept.value(QStringLiteral("text")).toString().isEmpty());
    return kept;
}

QVariantMap MainWindowBridge::forgetJob() {
    const QVariantMap forgotten = JobFile().forget();
    // If the file could not be removed, the job is still there and still this run's own, so the
    // flag stays.
    if (forgotten.value(QStringLiteral("error")).toString().isEmpty())
        *jobTakenUp = false;
    return forgotten;
}

// The flag is cleared before the move and whatever its result, unlike in forgetJob(): a job that
// could not be moved is then reported as not taken up.
QVariantMap MainWindowBridge::setJobAside() {
    *jobTakenUp = false;
    return JobFile().setAside(QDateTime::currentDateTime());
}

// Hashes the UTF-8 bytes and gives 64 lower-case hexadecimal digits. Texts that differ only in
// their line endings give different sums.
QString MainWindowBridge::checksum(const QString &text) const {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QVariantMap MainWindowBridge::checkFirmwareImage(const QString &path) const {
    FirmwareImage image;
    const QString error = image.open(path);
    // An image that cannot be opened gets only these four entries: `name`, `bytes` and `lines` are
    // absent, so a page must look at `error` before using them.
    if (!error.isEmpty())
        return {{QStringLiteral("format"), QString()},
                {QStringLiteral("refusal"), QString()},
                {QStringLiteral("digest"), QString()},
                {QStringLiteral("error"), error}};
    const ImageCheck::Verdict verdict = ImageCheck::check(image.content());
    const qint64 bytes = image.content().size();
    const QString digest = ImageCheck::digest(image.content());
    // Counted as the download reads them: the lines that go to the bootloader.
    while (!image.atEnd())
        image.nextLine();
    // `error` tells that the file could not be opened, `refusal` what the check has against its
    // content; an image can have an empty `error` and still be refused. The line number is read
    // after the loop has gone through the whole image, which makes it the count.
    return {{QStringLiteral("format"), ImageCheck::formatName(verdict.format)},
            {QStringLiteral("refusal"), verdict.refusal},
            {QStringLiteral("digest"), digest},
            {QStringLiteral("error"), QString()},
            {QStringLiteral("name"), QFileInfo(path).fileName()},
            {QStringLiteral("bytes"), bytes},
            {QStringLiteral("lines"), image.lineNumber()}};
}

QString MainWindowBridge::toolVersion() const {
    // QStringLiteral needs a literal at compile time, so the build must define the macro as a
    // quoted string.
    return QStringLiteral(PELINOR3_VERSION);
}

bool MainWindowBridge::showTutorialOnStart() const {
    return settings.showTutorialOnStart();
}

void MainWindowBridge::setShowTutorialOnStart(bool show) {
    settings.setShowTutorialOnStart(show);
}

QString MainWindowBridge::defaultPassword() const {
    return settings.defaultPassword();
}

ConsoleWindowBridge::ConsoleWindowBridge(Tr850Console *window, std::shared_ptr<FileDialogs> dialogs,
                                         QObject *parent)
    : QObject(parent), window(window), dialogs(std::move(dialogs)) {
    connect(window, &Tr850Console::langChanged, this, &ConsoleWindowBridge::langChanged);
    connect(window, &Tr850Console::opened, this, &ConsoleWindowBridge::opened);
}

bool ConsoleWindowBridge::shown() const {
    return window && window->isVisible();
}

void ConsoleWindowBridge::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
}

QVariantMap ConsoleWindowBridge::saveTextFile(const QString &suggestedName, const QString &text) {
    // Saving and opening use different kinds here: what is written is a console log, what is read
    // is a file of commands.
    return TextFiles(*dialogs, TextFiles::kConsoleLog).save(suggestedName, text);
}

QVariantMap ConsoleWindowBridge::openTextFile() {
    return TextFiles(*dialogs, TextFiles::kCommandFile).open();
}

void ConsoleWindowBridge::copyToClipboard(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

// Returns a masked copy for the page to use; nothing is sent to the unit from here.
QString ConsoleWindowBridge::maskedCommand(const QString &command) const {
    return maskPassword(command);
}

void ConsoleWindowBridge::configurationCommandSent(const QString &word) {
    // The word goes to the console window, not to the main window's bridge: MainWindow connects
    // that window's signal to ConsoleChanges, from which its own pages are told.
    if (window)
        window->noteConfigurationCommand(word);
}

// Null is accepted because the first page load has no earlier bridge to retire. Signals are
// blocked at once, so nothing more reaches the old page's handlers, while deletion waits for the
// event loop, since a call into the bridge may still be running. The caller can put a new bridge
// in its place straight away.
void retireBridge(QObject *bridge) {
    if (!bridge)
        return;
    bridge->blockSignals(true);
    bridge->deleteLater();
}
