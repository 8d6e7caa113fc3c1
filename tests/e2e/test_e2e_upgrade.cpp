#include "masterthread.h"
#include "pageharness.h"
#include "program.h"
#include "qwebpagecustom.h"
#include "testsupport.h"
#include "upgrade/bootloaderdownload.h"
#include "upgradebackups.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>

namespace {

const QString kImage = QStringLiteral(TR850_SIMULATOR_IMAGE);
const QString kSRecordImage = QStringLiteral(TR850_SIMULATOR_SREC_IMAGE);
const QString kImageVersion = QStringLiteral("2.2.0");
const QString kPowerCycle = QStringLiteral("Please power off and power on the device");
const QString kReading = QStringLiteral("Reading the unit's configuration before the upgrade");
const QString kVersions = QStringLiteral("2.1.0 \u2192 2.2.0");
constexpr int kDownloadLimitMs = 60000; // how long a test waits for a whole download

} // namespace

// The firmware upgrade page, used as a technician uses it, against the simulated unit set up
// as under --simulate: it goes through the power cycle by itself a moment after the request.
class TestUpgradePage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    // The tool on a connected unit, on the upgrade page.
    void openUpgradePage() {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        powerCycleOnRequest(*harness->window().worker(), harness->unit());
        QVERIFY(harness->connect());
        QVERIFY(harness->open("upgrade.html"));
        // The simulated unit's port is back within a moment of its restart.
        harness->js("Upgrade.unitReturnPollMs = 100;");
        // Every status and bar width the page shows, in order.
        harness->js(
            "window.shown = [];"
            "var note = function () {"
            "  var entry = $('#upgradeStatus').text() + ' ' + "
            "      $('#upgradeStatusBar .bar')[0].style.width;"
            "  if (shown[shown.length - 1] !== entry) shown.push(entry);"
            "};"
            "new MutationObserver(note).observe($('#upgradeStatusRow')[0],"
            "  { subtree: true, childList: true, characterData: true, attributes: true });");
    }
    // Clicks "Select file" and answers the native dialog as a user does.
    void choose(const QString &path) {
        FileDialogAnswer answering([&](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(harness->click("#file_mhxfakefileBtn"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return harness->js("Dravik.filePath('file_mhx')").toString() == path &&
                       harness->value("#file_mhxfakefileTxt") == QFileInfo(path).fileName();
            },
            kConditionLimitMs));
    }
    // The bar eases to a new width: a screenshot waits until it shows the width it was given.
    bool barSettled() {
        return harness->waitFor("(function () {"
                                "  var bar = $('#upgradeStatusBar .bar');"
                                "  var given = parseFloat(bar[0].style.width) / 100;"
                                "  return Math.abs(bar.width() - bar.parent().width() * given) < 1;"
                                "})()");
    }
    QString status() { return harness->text("#upgradeStatus"); }
    // The index of the first debug line holding each of `texts`, or -1.
    static int lineOf(const LogCapture &log, const QStringList &texts) {
        const QStringList lines = log.lines();
        for (int i = 0; i < lines.size(); ++i) {
            if (std::all_of(texts.begin(), texts.end(),
                            [&](const QString &text) { return lines.at(i).contains(text); }))
                return i;
        }
        return -1;
    }
    QStringList diffFields() {
        return harness
            ->js("$('#backupDiff tbody tr').map(function () { return "
                 "$(this).children().first().text(); }).get()")
            .toStringList();
    }
    QString bar() { return harness->js("$('#upgradeStatusBar .bar')[0].style.width").toString(); }
    // The download ends with "Rebooting" on the page. The unit answers every line in this
    // thread's event loop: the wait is on the worker's final signal, which keeps that loop
    // running without the pauses of a polled wait; events already due come first.
    bool rebootingShown() {
        const QString shown = "$('#upgradeStatus').text() === i18n.t('alert_firmware_sent')";
        QSignalSpy finished(harness->window().worker()->events(), &SerialSignals::response);
        if (harness->waitFor(shown, 0))
            return true;
        return (!finished.isEmpty() || finished.wait(kDownloadLimitMs)) && harness->waitFor(shown);
    }
    // The page has read the unit again after the upgrade.
    bool unitReadAgain() { return harness->waitFor("$('#upgradeVersions').is(':visible')", 30000); }

private slots:
    void initTestCase() {
        // The simulated unit shares the GUI thread with the page: leave it some room.
        useShortProtocolTimings(1000, 50);
        UpgradeTimings timings = shortUpgradeTimings();
        timings.usbLineReplyWindowMs = 1000;
        // The polls and the wait for an earlier bootloader port to go outlast the simulated
        // unit's own delay before its power cycle.
        timings.bootPortPollPauseMs = 20;
        timings.greetingPollPauseMs = 20;
        timings.bootAbsenceLimitMs = 20000;
        useUpgradeTimings(timings);
    }
    void cleanup() {
        harness.reset();
        QFile::remove(UpgradeBackups::defaultFolder());
    }

    void upgradesTheUnitFromThePage() {
        openUpgradePage();
        QVERIFY(!harness->isVisible("#upgradeStatusRow"));
        QVERIFY(harness->js("$('#upgrade').prop('disabled')").toBool());
        choose(kImage);
        // What the image holds, before anything starts.
        QFile image(kImage);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray content = image.readAll();
        QCOMPARE(harness->text("#upgradeImageName"), QFileInfo(kImage).fileName());
        QCOMPARE(harness->text("#upgradeImageBytes"), QString::number(content.size()));
        QCOMPARE(harness->text("#upgradeImageLines"), QString::number(content.count('\n')));
        QCOMPARE(harness->text("#upgradeImageFormat"), QString("Intel HEX"));
        QVERIFY(!harness->js("$('#upgrade').prop('disabled')").toBool());
        harness->screenshot("upgrade_chosen");

        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        harness->screenshot("upgrade_power_cycle");
        // The bootloader stays silent while the download is shown: the tool sends the line
        // again once its reply window is over, and goes on when it is answered.
        bool held = false;
        harness->unit().bootloader().setLineScript([&held](int, const QByteArray &) {
            return held ? std::optional<Reply>(Reply{}) : std::nullopt;
        });
        QVERIFY(harness->waitFor("shown.indexOf('Download 73%') >= 0"));
        held = true;
        QVERIFY(barSettled());
        QCOMPARE(status(), QString("Download"));
        // The top bar tells the unit in its bootloader while the download runs.
        QVERIFY(harness->waitFor("$('#unitStatus').hasClass('unitStatus-bootloader')"));
        harness->screenshot("upgrade_download");
        held = false;
        QVERIFY(rebootingShown());
        QVERIFY(unitReadAgain());
        QVERIFY(harness->waitForIdle());
        QVERIFY(barSettled());
        QVERIFY(harness->waitFor("$('#unitStatus').hasClass('unitStatus-present')"));
        harness->screenshot("upgrade_done");
        QCOMPARE(bar(), QString("100%"));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QCOMPARE(harness->text("#upgradeVersions"), kVersions);
        QVERIFY(!harness->isVisible("#upgradeVersionSame"));
        QCOMPARE(harness->js("shown").toStringList(),
                 QStringList({kReading + " 0%", kPowerCycle + " 0%", "Erasing 0%", "Download 36%",
                              "Download 73%", "Download 100%", "End 100%",
                              "Firmware sent: the unit restarts 100%"}));
        QCOMPARE(harness->window().url(), QUrl("qrc:/upgrade.html"));

        // Once the unit has restarted, the next connection reads the version that the image
        // carried.
        QVERIFY(
            QTest::qWaitFor([&] { return !harness->unit().inBootloader(); }, kConditionLimitMs));
        QVERIFY(harness->open("info.html"));
        QVERIFY(harness->click("#openSerialPortModal"));
        QVERIFY(harness->waitFor("$('#serialPortModal').hasClass('in')"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitFor(QString("$('#versione_fw').text() === '%1'").arg(kImageVersion)));
        harness->screenshot("info_after_upgrade");
    }

    // No file, then an image the bootloader could not take whole: each time the unit is read
    // for the backup, and nothing else reaches it.
    void failureBeforeAnyProgressShowsItsText() {
        QFile shipped(kImage);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray sound = shipped.readAll();
        QByteArray damaged = sound;
        const int line2 = damaged.indexOf("\n:") + 2;
        damaged[line2 + 9] = damaged.at(line2 + 9) == '0' ? '1' : '0';
        QTemporaryDir folder;
        QFile image(folder.filePath("damaged.mhx"));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write(damaged) == damaged.size());
        image.close();

        openUpgradePage();
        harness->takeCommands();
        // Nothing chosen, or an image refused when it is chosen: Upgrade stays disabled.
        QVERIFY(harness->js("$('#upgrade').prop('disabled')").toBool());
        QVERIFY(harness->click("#upgrade"));
        harness->screenshot("upgrade_no_file");
        choose(image.fileName());
        QVERIFY(harness->isVisible("#upgradeImageProblem"));
        QCOMPARE(harness->text("#upgradeImageProblem"),
                 QString("This file cannot be sent: line 2: checksum"));
        QVERIFY(harness->js("$('#upgrade').prop('disabled')").toBool());
        QVERIFY(harness->click("#upgrade"));
        harness->screenshot("upgrade_image_refused");
        QVERIFY(!harness->isVisible("#upgradeStatusRow"));
        QCOMPARE(harness->takeCommands(), QStringList());

        // Sound when chosen, damaged before it is sent: the worker refuses it.
        QFile good(folder.filePath("good.mhx"));
        QVERIFY(good.open(QIODevice::WriteOnly) && good.write(sound) == sound.size());
        good.close();
        choose(good.fileName());
        QVERIFY(!harness->isVisible("#upgradeImageProblem"));
        QVERIFY(good.open(QIODevice::WriteOnly) && good.write(damaged) == damaged.size());
        good.close();
        harness->takeCommands();
        QVERIFY(harness->click("#upgrade"));
        const QString error =
            "The firmware file " + good.fileName() + " is refused: line 2: checksum.";
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === \"%1\"").arg(error)));
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->isVisible("#upgradeStatusRow"));
        QCOMPARE(bar(), QString("0%"));
        QVERIFY(harness->isVisible("#command_sent_error"));
        QVERIFY(!harness->unit().inBootloader());
        QVERIFY(harness->unit().bootReceivedBytes().isEmpty());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        harness->screenshot("upgrade_image_damaged_meanwhile");
    }

    // The same firmware as Motorola S-records, which the bootloader takes as it does Intel
    // HEX: the unit comes back with the version the image carried.
    void upgradesWithSRecords() {
        openUpgradePage();
        choose(kSRecordImage);
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(rebootingShown());
        QVERIFY(unitReadAgain());
        QVERIFY(harness->waitForIdle());
        QVERIFY(barSettled());
        harness->screenshot("upgrade_srecords_done");
        QCOMPARE(harness->text("#upgradeVersions"), kVersions);
        QVERIFY(!harness->isVisible("#upgradeUncheckedRow"));
        QFile image(kSRecordImage);
        QVERIFY(image.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = image.readAll().split('\n');
        lines.removeLast();
        for (QByteArray &line : lines)
            line.chop(1);
        QCOMPARE(harness->unit().bootloader().lines(), lines);
        QCOMPARE(harness->unit().bootloader().imageVersion(), kImageVersion);
    }

    // An image the tool cannot check waits for the technician's choice, with nothing sent;
    // sent unchecked, it goes as it was shown, and a file changed since goes not at all.
    void asksBeforeSendingAnImageItCannotCheck() {
        QTemporaryDir folder;
        const QString path = folder.filePath("tr850 2.3.0.mhx");
        const auto write = [&](const QByteArray &content) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        const QList<QByteArray> lines{"@0000", "3F 2A 00 12", "q"};
        QVERIFY(write(lines.join("\r\n") + "\r\n"));
        openUpgradePage();
        // This bootloader takes such lines.
        harness->unit().bootloader().setLineScript([](int, const QByteArray &) {
            return std::optional<Reply>(Reply{ReplyChunk{0, QByteArray(1, 0x06)}});
        });
        choose(path);
        harness->takeCommands();
        const QByteArray received = harness->unit().receivedBytes();

        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor("$('#upgradeUncheckedRow').is(':visible')"));
        QCOMPARE(harness->text("#upgradeUncheckedFile"), path);
        QVERIFY(!harness->js("SL.busy()").toBool());
        harness->screenshot("upgrade_unchecked_question");
        QVERIFY(harness->chooseLanguage("de"));
        harness->screenshot("upgrade_unchecked_question_de");
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(harness->click("#upgradeCancelUnchecked"));
        QVERIFY(!harness->isVisible("#upgradeUncheckedRow"));
        QCOMPARE(harness->takeCommands(), QStringList());
        QCOMPARE(harness->unit().receivedBytes(), received);

        // Changed after the choice was shown: the worker sends nothing.
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor("$('#upgradeUncheckedRow').is(':visible')"));
        QVERIFY(write(lines.join("\r\n") + "\r\nextra\r\n"));
        QVERIFY(harness->click("#upgradeSendUnchecked"));
        const QString changed = "The firmware file " + path +
                                " changed after it was chosen to be sent unchecked: nothing was "
                                "sent. Choose Upgrade again to have it looked at anew.";
        QVERIFY(harness->waitFor(
            QString("$('#upgradeStatus').text() === %1").arg(toScriptStringLiteral(changed))));
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->unit().bootReceivedBytes().isEmpty());
        QVERIFY(!harness->unit().inBootloader());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        harness->screenshot("upgrade_unchecked_changed");

        // Shown again and sent: its lines go to the bootloader as they are.
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor("$('#upgradeUncheckedRow').is(':visible')"));
        QVERIFY(harness->click("#upgradeSendUnchecked"));
        QVERIFY(rebootingShown());
        QCOMPARE(harness->unit().bootloader().lines(), lines + QList<QByteArray>{"extra"});
        QVERIFY(unitReadAgain());
        QVERIFY(harness->waitForIdle());
        harness->screenshot("upgrade_unchecked_sent");
    }

    // A unit already in its bootloader gets no text frame before the upgrade: over USB its
    // port shows the bootloader, over RS-232 it answers a lone escape byte with its prompt.
    // The page says so and upgrades it without a backup.
    void upgradesAUnitAlreadyInItsBootloader_data() {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QByteArray>("received"); // what the bootloader got before the upgrade
        QTest::addColumn<QString>("said");
        QTest::newRow("USB") << true << QByteArray()
                             << "The unit's port shows its bootloader, so there is no "
                                "configuration to read and no backup was taken; the upgrade "
                                "goes ahead without one.";
        QTest::newRow("RS-232") << false << QByteArray("\x1b")
                                << "The unit answered with its bootloader's prompt: it is in its "
                                   "bootloader, so there is no configuration to read and no "
                                   "backup was taken; the upgrade goes ahead without one.";
    }
    void upgradesAUnitAlreadyInItsBootloader() {
        QFETCH(bool, usb);
        QFETCH(QByteArray, received);
        QFETCH(QString, said);
        openUpgradePage();
        SimulatedUnit &unit = harness->unit();
        if (!usb)
            harness->js(QString("SL.configurePort({ speed: 'Baud9600', parity: 'NoParity', "
                                "dataBits: 'Data8', stopBits: 'OneStop', isUSB: false, "
                                "portName: %1 })")
                            .arg(toScriptStringLiteral(unit.portPath())));
        choose(kImage);
        unit.powerCycle(0);
        QVERIFY(QTest::qWaitFor([&] { return unit.inBootloader(); }, kConditionLimitMs));
        if (usb)
            QVERIFY(harness->waitFor("$('#unitStatus').hasClass('unitStatus-bootloader')"));
        // What the bootloader received before the power cycle that the upgrade asks for.
        QByteArray beforeUpgrade;
        bool asked = false;
        QObject watching;
        connect(harness->window().worker()->events(), &SerialSignals::progress, &watching,
                [&](const QString &text) {
                    if (text == BootloaderDownload::powerCycleRequest() && !asked) {
                        asked = true;
                        beforeUpgrade = unit.bootReceivedBytes();
                    }
                });

        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeBackupBootloader').is(':visible') && "
                                         "$('#upgradeBackupBootloader').text() === %1")
                                     .arg(toScriptStringLiteral(said))));
        QVERIFY(!harness->isVisible("#upgradeBackupNone"));
        QVERIFY(!harness->isVisible("#upgradeBackupSaved"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        QVERIFY(asked);
        QCOMPARE(beforeUpgrade, received);
        harness->screenshot(usb ? "upgrade_in_bootloader_usb" : "upgrade_in_bootloader_rs232");
        QVERIFY(rebootingShown());
        QVERIFY(unitReadAgain());
        QCOMPARE(harness->text("#upgradeVersions"), QString("? \u2192 ") + kImageVersion);
        QVERIFY(!harness->isVisible("#restoreAfterUpgradeRow"));
    }

    // The bootloader takes every line and keeps none: the unit comes back with its old
    // firmware, which the page shows as a warning.
    void secondClickWhileRunningShowsTheRefusal() {
        openUpgradePage();
        harness->unit().bootloader().setLineScript([](int, const QByteArray &) {
            return std::optional<Reply>(Reply{ReplyChunk{0, QByteArray(1, 0x06)}});
        });
        choose(kImage);
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        // The busy overlay covers the page; the focused button still takes a key press.
        QVERIFY(harness->js("document.activeElement.id").toString() == "upgrade");
        QTest::keyClick(&harness->window(), Qt::Key_Space);
        QVERIFY(harness->waitFor(
            "$('#upgradeStatus').text() === 'An another command is already in progress'"));
        harness->screenshot("upgrade_refused");
        QVERIFY(rebootingShown());
        QCOMPARE(harness->unit().bootloader().lines().size(), 1001);
        QVERIFY(unitReadAgain());
        QCOMPARE(harness->text("#upgradeVersions"), QString("2.1.0 \u2192 2.1.0"));
        QVERIFY(harness->isVisible("#upgradeVersionSame"));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        harness->screenshot("upgrade_version_same");
    }

    // The configuration read before the upgrade is written to the data folder before the
    // request goes; once the unit has restarted without it, the Backup tab puts it back.
    // One upgrade at a time: leaving the page mid-download asks first; a new upgrade page shows
    // the one running and starts none; the backup taken before it stays offered.
    void aSecondUpgradeIsNotStartedBehindTheFirst() {
        openUpgradePage();
        choose(kImage);
        bool held = false;
        harness->unit().bootloader().setLineScript([&held](int, const QByteArray &) {
            return held ? std::optional<Reply>(Reply{}) : std::nullopt;
        });
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor("shown.some(function (s) { return s.indexOf('Download') === 0; })",
                                 kDownloadLimitMs));
        held = true;
        // The busy overlay takes the mouse while the upgrade runs: the keyboard reaches a link.
        harness->js("$('#menu a[href=\"info.html\"]').focus()");
        harness->press(Qt::Key_Return);
        QVERIFY(harness->waitForDialog("#upgradeLeaveModal"));
        harness->screenshot("upgrade_leave_question");
        QVERIFY(harness->navigate([&] { harness->click("#upgradeLeaveYes"); }));
        QVERIFY(harness->open("upgrade.html"));
        QVERIFY(harness->waitFor("$('#upgradeStatus').text() === 'Download'"));
        choose(kImage);
        harness->takeCommands();
        QVERIFY(harness->click("#upgrade"));
        QCOMPARE(status(), QString("A firmware upgrade is running: it is shown here until it "
                                   "ends. Only one upgrade runs at a time."));
        harness->screenshot("upgrade_already_running");
        held = false;
        QVERIFY(harness->waitFor("$('#upgradeStatus').text() === 'The upgrade that was running "
                                 "has ended: Rebooting'",
                                 kDownloadLimitMs));
        QCOMPARE(harness->takeCommands(), QStringList());
        QCOMPARE(harness->unit().bootReceivedBytes().count("HEXDWL"), 1);
        QVERIFY(harness->js("localStorage.getItem('upgradeBackup') !== null").toBool());
    }

    void backsUpBeforeTheRequestAndRestoresAfterRebooting() {
        LogCapture log;
        openUpgradePage();
        UnitConfiguration &unit = harness->unit().configuration();
        const QString factoryName = unit.nome;
        const QString factoryAlarms = unit.allarmi;
        harness->js("TR850.batch(['setNome', 'setAllarmi'], [['CASA_9'], ['0']])");
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->connect());
        choose(kImage);

        log.clear();
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        const int backupLine = lineOf(log, {"upgrade backup"});
        const int requestLine = lineOf(log, {"transaction", "_upgrade_fw"});
        QVERIFY2(backupLine >= 0 && requestLine > backupLine, qPrintable(log.lines().join('\n')));
        const QString path = harness->text("#upgradeBackupFile");
        QCOMPARE(QFileInfo(path).path(), UpgradeBackups::defaultFolder());
        QCOMPARE(harness->text("#upgradeBackupSaved"),
                 QString("Configuration of CASA_9 (Phone number %1, Software version 2.1.0), read "
                         "at %2, saved to %3")
                     .arg(unit.numero, harness->text("#upgradeBackupTime"), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject backup = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(backup.value("format").toString(), QString("pelinor3-tr850-backup"));
        QCOMPARE(backup.value("unit").toObject().value("nome").toString(), QString("CASA_9"));
        QCOMPARE(backup.value("configuration").toObject().value("allarmi").toString(),
                 QString("0"));

        QVERIFY(!harness->isVisible("#restoreAfterUpgradeRow"));
        QVERIFY(rebootingShown());
        QVERIFY(unitReadAgain());
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->isVisible("#restoreAfterUpgradeRow"));
        QVERIFY(barSettled());
        harness->screenshot("upgrade_backup_offered");
        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(harness->text("#restoreAfterUpgrade"), QString("Ripristina la configurazione"));
        harness->screenshot("upgrade_backup_offered_it");

        // The new firmware starts with the factory name and alarm switch.
        QVERIFY(
            QTest::qWaitFor([&] { return !harness->unit().inBootloader(); }, kConditionLimitMs));
        QCOMPARE(unit.fw, kImageVersion);
        unit.nome = factoryName;
        unit.allarmi = factoryAlarms;
        harness->takeCommands();
        QVERIFY(harness->navigate([&] { QVERIFY(harness->click("#restoreAfterUpgrade")); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/backup.html"));
        QVERIFY(harness->isVisible("#upgradeBackupReady"));
        QCOMPARE(harness->text("#upgradeBackupPath"), path);
        QVERIFY(!harness->isVisible("#backupReview"));
        QCOMPARE(harness->takeCommands(), QStringList());
        harness->screenshot("backup_after_upgrade_it");
        QVERIFY(harness->chooseLanguage("en"));
        harness->screenshot("backup_after_upgrade");

        QVERIFY(harness->connect());
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        QVERIFY(!harness->isVisible("#upgradeBackupReady"));
        QCOMPARE(diffFields(), QStringList({"General · Basic", "Name", "Alarms"}));
        harness->screenshot("backup_after_upgrade_diff");
        QVERIFY(harness->chooseLanguage("it"));
        harness->screenshot("backup_after_upgrade_diff_it");
        QCOMPARE(
            harness->sentBy([&] { QVERIFY(harness->click("#applyBackup")); }),
            QStringList({"DEVCONF $$$$", "NOME 1234 CASA_9", "ALLARMI 1234 OFF", "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QVERIFY(!harness->isVisible("#pageError"));
        QCOMPARE(unit.nome, QString("CASA_9"));
        QCOMPARE(unit.allarmi, QString("0"));
        QCOMPARE(unit.fw, kImageVersion);
        harness->screenshot("backup_after_upgrade_restored_it");
        // Put back, the backup is offered no more.
        QVERIFY(harness->reload());
        QVERIFY(!harness->isVisible("#upgradeBackupReady"));
    }

    // A folder that cannot be made: the upgrade does not start, and the status line says why.
    void aBackupThatCannotBeWrittenStopsTheUpgrade_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reason");
        QTest::newRow("en") << "en"
                            << "The configuration could not be saved, so the upgrade was not "
                               "started:";
        QTest::newRow("it") << "it"
                            << "Impossibile salvare la configurazione, quindi l'aggiornamento "
                               "non è stato avviato:";
    }
    void aBackupThatCannotBeWrittenStopsTheUpgrade() {
        QFETCH(QString, language);
        QFETCH(QString, reason);
        LogCapture log;
        openUpgradePage();
        QVERIFY(harness->chooseLanguage(language));
        // A file where the folder goes: no permission bits to lean on, which root would pass.
        const QString folder = UpgradeBackups::defaultFolder();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        choose(kImage);
        harness->takeCommands();
        const QByteArray received = harness->unit().receivedBytes();

        log.clear();
        QVERIFY(harness->click("#upgrade"));
        const QString expected = QString("%1 The folder %2 could not be made").arg(reason, folder);
        QVERIFY(harness->waitFor(
            QString("$('#upgradeStatus').text() === %1").arg(toScriptStringLiteral(expected))));
        QVERIFY(harness->isVisible("#upgradeStatusRow"));
        QVERIFY(!harness->isVisible("#upgradeBackupRow"));
        QVERIFY(!harness->js("SL.busy()").toBool());
        QCOMPARE(lineOf(log, {"_upgrade_fw"}), -1);
        // Only the read for the backup reached the unit.
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->unit().receivedBytes().startsWith(received));
        QVERIFY(!harness->unit().inBootloader());
        harness->screenshot("upgrade_backup_failed_" + language);
    }
};

TR850_TEST_MAIN(TestUpgradePage)
#include "test_e2e_upgrade.moc"
