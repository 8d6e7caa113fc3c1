#include "offlineediting.h"
#include "offlineunit.h"
#include "pageharness.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// Offline editing as a technician uses it: a backup file opened on the Backup tab, edited on
// the usual pages against the stand-in unit, saved, and applied to a unit later; meanwhile a
// unit on the cable receives nothing.
class TestOffline : public QObject {
    Q_OBJECT

    // The densest file sends a few hundred commands; the harness polls between them.
    static constexpr int kOpeningLimitMs = 60000;

    // Made anew by openBackupTab for each test and dropped in cleanup, so no window or unit state
    // passes from one test to the next.
    std::unique_ptr<PageHarness> harness;
    // Shared with the window, so a test can change the answer between clicks without installing
    // the dialogs again.
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    // Lives as long as the test object, so files outlast the test that wrote them. Each test
    // therefore uses file names of its own, such as site.json, dense.json and good.json.
    QTemporaryDir folder;

    // A connected unit (the one "on the cable") with the Backup tab open; its configuration
    // saved to `file` first when asked.
    void openBackupTab(const std::function<void(UnitConfiguration &)> &change,
                       const QString &file) {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        // The change is applied before connecting, so the configuration read on connection already
        // contains it.
        harness->resetUnit(change);
        QVERIFY(harness->connect());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        harness->window().setFileDialogs(dialogs);
        QVERIFY(harness->open("backup.html"));
        // An empty name skips the backup, for a test that starts without a file.
        if (!file.isEmpty()) {
            dialogs->answer = folder.filePath(file);
            harness->click("#saveBackup");
            // The outcome appears once the save has ended; without this wait a test could read the
            // file before it is written.
            QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        }
        // Drops the commands sent by connecting and saving. The later comparisons with an empty
        // list count from here.
        harness->takeCommands();
    }
    // Looked up on each call because the window belongs to the current harness. The reference must
    // not be kept past cleanup.
    OfflineEditing &offline() { return *harness->window().offlineEditing(); }
    // Opens the file on the Backup tab for editing offline and waits until the banner shows.
    void editOffline(const QString &file) {
        dialogs->answer = folder.filePath(file);
        QVERIFY(harness->click("#editOffline"));
        // Waiting for the error as well as the banner lets a refused file fail at once with its
        // message, instead of using up the whole opening limit.
        QVERIFY2(harness->waitFor("$('#offlineBanner').is(':visible') || "
                                  "$('#pageError').is(':visible')",
                                  kOpeningLimitMs),
                 "neither the banner nor a message");
        QVERIFY2(harness->waitForIdle(), "still busy");
        QVERIFY2(!harness->isVisible("#pageError"), qPrintable(harness->text("#pageError")));
        QVERIFY(offline().active());
    }
    // Gives an empty object when the file can't be opened or isn't valid JSON, so a failed save
    // shows up as missing fields in the caller's comparison.
    static QJsonObject backupIn(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // The stand-in unit's configuration as a backup holds it, read afresh.
    QJsonObject offlineConfiguration() {
        // Loads through the page's own code and waits for the end, so what is compared has gone
        // through the unit and back rather than being what the page still held from the edit.
        harness->js("TR850.loadConfiguration()");
        harness->waitForIdle();
        // The object crosses from the page as JSON text and is parsed here like a file, which
        // gives both sides of a comparison the same value types. Only the configuration part is
        // kept, so the current date passed to make has no effect on the result.
        return QJsonDocument::fromJson(
                   harness
                       ->js(
                           "JSON.stringify(BackupFile.make(TR850.tr850, new Date()).configuration)")
                       .toString()
                       .toUtf8())
            .object();
    }
    // A list's records by what names them, as the Backup tab's diff names them.
    static QJsonObject byKey(const QJsonArray &list) {
        QJsonObject records;
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject record = list.at(i).toObject();
            // The position is the fallback key, for entries that are not objects and for records
            // that match none of the name sets below.
            QString key = QString::number(i);
            // The first set whose names are all present wins, so the pairs must come before the
            // plain "n". A record with n 1 and AB "A" gets the key "1 A"; with "n" tried first, it
            // would share the key "1" with its sibling of the same n, and one would replace the
            // other.
            for (const auto &names :
                 {QStringList{"numero"}, QStringList{"tipo", "indirizzo"}, QStringList{"n", "AB"},
                  QStringList{"n", "HL"}, QStringList{"n"}}) {
                QStringList parts;
                for (const QString &name : names)
                    if (record.contains(name))
                        parts << record.value(name).toVariant().toString();
                // A set counts only when complete: a record with "tipo" but no "indirizzo" yields
                // one part out of two and goes on to the next set.
                if (!record.isEmpty() && parts.size() == names.size()) {
                    key = parts.join(' ');
                    break;
                }
            }
            // An entry that is no object, or an empty one, is stored as it stands, so plain values
            // and nulls still take part in the comparison.
            records.insert(key, record.isEmpty() ? list.at(i) : record);
        }
        return records;
    }
    // The fields in which two configurations differ, by path, records by their keys.
    static QStringList differences(const QJsonValue &a, const QJsonValue &b, const QString &path) {
        // Lists of records are matched by key, so a different order alone is no difference. The
        // first entry of `a` decides: an empty list, or one of plain values, is compared whole
        // below and reported under the list's own path.
        if (a.isArray() && b.isArray() && !a.toArray().isEmpty() && a.toArray().first().isObject())
            return differences(byKey(a.toArray()), byKey(b.toArray()), path);
        if (a.isObject() && b.isObject()) {
            QStringList found;
            // Keys from both sides are needed, or a field present only in `b` would go unnoticed.
            // Its value on the other side is then undefined, which differs from any stored value,
            // so the path is reported. QJsonObject gives its keys sorted, which fixes the order of
            // the result.
            QStringList keys = a.toObject().keys() + b.toObject().keys();
            keys.removeDuplicates();
            for (const QString &key : keys)
                found +=
                    differences(a.toObject().value(key), b.toObject().value(key), path + "." + key);
            return found;
        }
        return a == b ? QStringList() : QStringList{path};
    }
    // Reads the first cell of each row, so the section headings come back in the same list as the
    // field names under them.
    QStringList diffFields() {
        return harness
            ->js("$('#backupDiff tbody tr').map(function () { return "
                 "$(this).children().first().text(); }).get()")
            .toStringList();
    }
    // Returns false rather than asserting, so the caller's QVERIFY ends the test itself. The
    // success mark is looked at only once the page is idle, and the banner must still be there
    // after the save.
    bool saveOn(const QString &page, const QString &fill, const QString &button) {
        if (!harness->open(page))
            return false;
        harness->js(fill);
        harness->click(button);
        return harness->waitForIdle() && harness->isVisible("#command_sent_ok") &&
               harness->isVisible("#offlineBanner");
    }

private slots:
    // Runs once before the first test, so the timings are in place before any harness starts.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Runs after each test, failed ones included.
    void cleanup() { harness.reset(); }

    void aFileEditedOfflineIsSavedAndRestoredOntoAUnit() {
        openBackupTab({}, "site.json");
        QVERIFY(harness->chooseLanguage("it"));
        const QJsonObject original = backupIn(folder.filePath("site.json"));
        editOffline("site.json");
        // The stand-in unit got the rule as the general page sends it: with the user's name.
        QCOMPARE(offline().offlineUnit()->commands().filter("ESEGUICOMANDO"),
                 QStringList{"ESEGUICOMANDO 1234 1 H MARIO ACCENDI POMPA"});
        harness->screenshot("offline_backup_it");
        QCOMPARE(harness->text("#offlineFileName"), QString("site.json"));
        // The top bar says offline, with the file, not a unit connected.
        QCOMPARE(harness->text("#unitStatus a").trimmed(), QString("Offline · site.json"));
        QVERIFY(harness->js("$('#unitStatus').hasClass('unitStatus-offline')").toBool());
        QCOMPARE(
            differences(offlineConfiguration(), original.value("configuration"), "configuration"),
            QStringList());
        // Only the stand-in unit is listed, and nothing reaches the unit on the cable.
        QCOMPARE(harness->js("serial.portList().map(function (p) { return p.location; }).join()")
                     .toString(),
                 QString(OfflineUnit::kPortLocation));
        QCOMPARE(harness->takeCommands(), QStringList());

        QVERIFY(saveOn("general_basic.html", "$('#nome').val('SITE_9')", "#saveBasic"));
        harness->screenshot("offline_general_it");
        QVERIFY(harness->chooseLanguage("en"));
        harness->screenshot("offline_general_en");
        QVERIFY(harness->open("users.html"));
        harness->js("localStorage.setItem(StorageKeys.currentUserNumber, '+393402222222')");
        QVERIFY(harness->open("user.html"));
        QVERIFY(harness->waitFor("User.filled"));
        harness->js("$('#nome').val('LUCIA_B')");
        harness->click("#saveUtente");
        QVERIFY(harness->waitForIdle());
        QVERIFY2(!harness->isVisible("#pageError"), qPrintable(harness->text("#pageError")));
        harness->js("localStorage.setItem(StorageKeys.currentDo, '1')");
        QVERIFY(saveOn("do.html", "$('#etichetta').val('PUMP_1')", "#saveDo"));
        QVERIFY(harness->js("Offline.unsaved()").toBool());
        // The stand-in unit's states mean nothing: the overview shows none, nor an output's
        // button pressed.
        QVERIFY(harness->open("io.html"));
        QVERIFY(harness->waitFor("$('#tableIo tr').length > 0"));
        QCOMPARE(harness
                     ->js("$('#tableIo tr').filter(function () { return "
                          "$(this).children().eq(1).text() !== '---'; }).length")
                     .toInt(),
                 0);
        QCOMPARE(harness->js("$('#tableIo tr.do button.active').length").toInt(), 0);
        QVERIFY(harness->waitForIdle());
        harness->screenshot("offline_io_en");
        QCOMPARE(harness->takeCommands(), QStringList());

        QVERIFY(harness->click("#offlineSave"));
        QVERIFY(harness->waitFor("$('#offlineSaved').text() !== ''"));
        QVERIFY(!harness->js("Offline.unsaved()").toBool());
        const QJsonObject saved = backupIn(folder.filePath("site.json"));
        QCOMPARE(saved.value("unit"), original.value("unit"));
        QVERIFY(saved.value("created") != original.value("created"));
        QCOMPARE(differences(saved.value("configuration"), original.value("configuration"),
                             "configuration"),
                 QStringList({"configuration.dos.1.etichetta", "configuration.nome",
                              "configuration.utenti.+393402222222.nome"}));

        // Back online, Restore on the unit on the cable lists exactly those changes.
        QVERIFY(harness->navigate([&] { harness->click("#offlineLeave"); }));
        QVERIFY(!offline().active());
        QVERIFY(!harness->isVisible("#offlineBanner"));
        // The page reads the unit on the cable at once, and the top bar names it.
        QVERIFY(harness->waitFor(
            QString("TR850.tr850.nome === '%1'").arg(harness->unit().configuration().nome)));
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->js("$('#unitStatus').hasClass('unitStatus-present')").toBool());
        QVERIFY(harness->text("#unitStatus a").contains(harness->unit().configuration().nome));
        harness->screenshot("offline_left_en");
        QVERIFY(harness->connect());
        QVERIFY(harness->open("backup.html"));
        dialogs->answer = folder.filePath("site.json");
        harness->click("#restoreBackup");
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        // The user renamed goes as a deletion and an addition: its ring goes again after it.
        QCOMPARE(diffFields(),
                 QStringList({"General · Basic", "Name", "Digital output 1", "Name",
                              "User +393402222222", "Name", "Digital output 2 · Ring mode"}));
        harness->click("#applyBackup");
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QCOMPARE(harness->unit().configuration().nome, QString("SITE_9"));
        QCOMPARE(harness->unit().configuration().dos[0].etichetta, QString("PUMP_1"));
        QCOMPARE(harness->unit().configuration().utenti.last().nome, QString("LUCIA_B"));
        QVERIFY(!harness->isVisible("#pageError"));
    }

    // The densest configuration comes back field for field; leaving and closing with changes
    // ask first; Save as writes another file; a unit plugged in meanwhile receives nothing.
    void aDenseFileComesBackWholeAndChangesAreNotLost() {
        openBackupTab(
            [](UnitConfiguration &c) { c = UnitConfiguration::maximal(UnitLanguage::Italian); },
            "dense.json");
        const QJsonObject original = backupIn(folder.filePath("dense.json"));
        editOffline("dense.json");
        QCOMPARE(
            differences(offlineConfiguration(), original.value("configuration"), "configuration"),
            QStringList());

        SimulatedUnit plugged;
        QVERIFY(plugged.start());
        harness->ports().addPort(plugged.portDescription());
        QVERIFY(saveOn("general_basic.html", "$('#nome').val('DENSE_2')", "#saveBasic"));
        QCOMPARE(offline().offlineUnit()->configuration().nome, QString("DENSE_2"));

        QVERIFY(harness->click("#offlineLeave"));
        QVERIFY(harness->waitForDialog("#offlineUnsavedModal"));
        harness->screenshot("offline_unsaved_en");
        QVERIFY(harness->click("#offlineUnsavedCancel"));
        QVERIFY(harness->waitForDialogClosed("#offlineUnsavedModal"));
        QVERIFY(offline().active());

        harness->window().close();
        QVERIFY(harness->waitForDialog("#offlineUnsavedModal"));
        QVERIFY(harness->window().isVisible());
        QVERIFY(harness->click("#offlineUnsavedCancel"));
        QVERIFY(harness->waitForDialogClosed("#offlineUnsavedModal"));
        // Closed while a page loads, or on a page without offline editing: the question comes
        // once a page that asks it has loaded.
        for (const char *page : {"io.html", "tutorial.html"}) {
            if (QString(page) == "tutorial.html")
                QVERIFY(harness->open(page));
            else
                harness->window().load(QUrl(QString("qrc:/") + page));
            harness->window().close();
            QVERIFY(harness->waitForDialog("#offlineUnsavedModal"));
            QVERIFY(harness->window().isVisible());
            QVERIFY(harness->click("#offlineUnsavedCancel"));
            QVERIFY(harness->waitForDialogClosed("#offlineUnsavedModal"));
        }

        dialogs->answer = folder.filePath("second.json");
        QVERIFY(harness->click("#offlineSaveAs"));
        QVERIFY(harness->waitFor("$('#offlineSaved').text() !== ''"));
        QCOMPARE(harness->text("#offlineFileName"), QString("second.json"));
        QCOMPARE(backupIn(folder.filePath("second.json"))
                     .value("configuration")
                     .toObject()
                     .value("nome"),
                 QJsonValue("DENSE_2"));
        QCOMPARE(backupIn(folder.filePath("dense.json")), original);

        QVERIFY(saveOn("general_basic.html", "$('#nome').val('DENSE_3')", "#saveBasic"));
        harness->window().close();
        QVERIFY(harness->waitForDialog("#offlineUnsavedModal"));
        QVERIFY(harness->click("#offlineUnsavedDiscard"));
        QVERIFY(QTest::qWaitFor([&] { return !harness->window().isVisible(); }));

        QCOMPARE(plugged.commands(), QStringList());
        QCOMPARE(harness->takeCommands(), QStringList());
        harness->ports().removePort(plugged.portPath());
    }

    // A save with nothing changed gives the file back as it was, lists in its order; a file
    // another program changed meanwhile is replaced only when the technician says so.
    void aFileChangedOnDiskIsNotReplacedUnasked() {
        openBackupTab(
            [](UnitConfiguration &c) {
                c.espansioni = {{"10", "30", "00"}, {"1", "11", "00"}, {"7", "21", "00"}};
            },
            "kept.json");
        const QString path = folder.filePath("kept.json");
        const QJsonObject original = backupIn(path);
        editOffline("kept.json");
        QVERIFY(harness->click("#offlineSave"));
        QVERIFY(harness->waitFor("$('#offlineSaved').text() !== ''"));
        QCOMPARE(backupIn(path).value("configuration"), original.value("configuration"));

        QVERIFY(saveOn("general_basic.html", "$('#nome').val('EDITED')", "#saveBasic"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"changed\": \"by another program\"}\n");
        }
        QVERIFY(harness->click("#offlineSave"));
        QVERIFY(harness->waitForDialog("#offlineChangedModal"));
        harness->screenshot("offline_file_changed_en");
        QVERIFY(harness->click("#offlineChangedKeep"));
        QVERIFY(harness->waitForDialogClosed("#offlineChangedModal"));
        QCOMPARE(backupIn(path), QJsonObject({{"changed", "by another program"}}));
        QVERIFY(harness->js("Offline.unsaved()").toBool());

        QVERIFY(harness->click("#offlineSave"));
        QVERIFY(harness->waitForDialog("#offlineChangedModal"));
        QVERIFY(harness->click("#offlineChangedReplace"));
        QVERIFY(harness->waitFor("$('#offlineSaved').text() !== ''"));
        QCOMPARE(backupIn(path).value("configuration").toObject().value("nome"),
                 QJsonValue("EDITED"));
        QVERIFY(!harness->js("Offline.unsaved()").toBool());
        QCOMPARE(harness->takeCommands(), QStringList());
    }

    // Refused with the Restore's reasons before any unit starts; nothing is sent.
    void badFilesAreRefusedBeforeAnythingStarts() {
        openBackupTab({}, "good.json");
        QString good =
            QString::fromUtf8(QJsonDocument(backupIn(folder.filePath("good.json"))).toJson());
        const struct {
            const char *file;
            QString text;
            const char *message;
        } cases[] = {
            {"cut.json", good.left(good.size() / 2), "The file is cut short"},
            {"other.json", R"({"format": "another-tool", "version": 1})",
             "The file is not a backup of this tool"},
            {"newer.json", QString(good).replace("\"version\": 1", "\"version\": 9"),
             "The backup was made by a newer version of the tool"},
            {"refused.json", QString(good).replace("\"TR850_SIM\"", "\"TR850 SIM!\""),
             "The backup cannot be sent to a unit"},
            {"language.json", QString(good).replace("\"lang\": \"IT\"", "\"lang\": \"FR\""),
             "the backup does not name its unit's firmware language"},
        };
        for (const auto &bad : cases) {
            QFile file(folder.filePath(bad.file));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bad.text.toUtf8());
            file.close();
            dialogs->answer = file.fileName();
            QVERIFY(harness->click("#editOffline"));
            QVERIFY2(harness->waitFor("$('#pageError').is(':visible')"), bad.file);
            QVERIFY2(harness->text("#pageError").contains(bad.message),
                     qPrintable(harness->text("#pageError")));
            QVERIFY(!offline().active());
            QVERIFY(!harness->isVisible("#offlineBanner"));
        }
        // The command line's file is checked alike when the first page takes it.
        offline().setStartFile(folder.filePath("cut.json"));
        QVERIFY(harness->reload());
        QVERIFY(harness->waitFor("$('#pageError').text().indexOf('The file is cut short') >= 0"));
        QVERIFY(!offline().active());
        // Missing, on a start where the port dialog opens by itself: its error is what shows.
        offline().setStartFile(folder.filePath("missing.json"));
        QVERIFY(harness->clearStorage());
        QVERIFY(harness->waitFor("$('#pageError').is(':visible')"));
        QVERIFY(harness->waitFor("$('#serialPortModal').length === 0 || "
                                 "!$('#serialPortModal').is(':visible')"));
        QVERIFY(!offline().active());
        harness->screenshot("offline_start_file_missing_en");
        offline().setStartFile(folder.filePath("good.json"));
        QVERIFY(harness->reload());
        QVERIFY(harness->waitFor("$('#offlineBanner').is(':visible')"));
        QCOMPARE(harness->text("#offlineFileName"), QString("good.json"));
        QCOMPARE(harness->takeCommands(), QStringList());
    }

    // A new configuration from the factory state, in English firmware; what only a unit on
    // the cable does is disabled with the reason.
    void aNewConfigurationStartsFromTheFactoryState() {
        openBackupTab({}, QString());
        QVERIFY(harness->chooseLanguage("en"));
        // The firmware language is chosen apart from the page language, which changes to Italian
        // further down while the saved file must still say EN.
        harness->js("$('#offlineLanguage').val('EN')");
        QVERIFY(harness->click("#newOffline"));
        QVERIFY(harness->waitFor("$('#offlineBanner').is(':visible')"));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(offline().offlineUnit()->language(), UnitLanguage::English);
        QCOMPARE(harness->js("TR850.tr850.versione.lang").toString(), QString("EN"));
        // No file stands behind the new configuration yet, so the banner shows a translated label
        // in place of a file name.
        QCOMPARE(harness->text("#offlineFileName"),
                 harness->js("i18n.t('offline_new_name')").toString());
        QVERIFY(!harness->js("Offline.unsaved()").toBool());
        harness->screenshot("offline_new_en");

        for (const char *page : {"upgrade.html", "factory_reset.html"}) {
            QVERIFY(harness->open(page));
            // jQuery's prop reads the first match and gives undefined when there is none, so a
            // page without such a control fails here too.
            QVERIFY(harness->js("$('[data-online-only]').prop('disabled')").toBool());
            QVERIFY(harness->isVisible(".offlineReason"));
        }
        harness->screenshot("offline_factory_reset_en");
        QVERIFY(harness->chooseLanguage("it"));
        harness->screenshot("offline_factory_reset_it");
        QCOMPARE(harness->text("#offlineFileName"), QString("Nuova configurazione"));

        dialogs->answer = folder.filePath("new.json");
        QVERIFY(harness->click("#offlineSave"));
        QVERIFY(harness->waitFor("$('#offlineSaved').text() !== ''"));
        // With no file to write back to, plain Save has to ask for a name; the last recorded
        // question shows that it was a save dialog.
        QVERIFY(dialogs->asked.last().startsWith("save "));
        QCOMPARE(backupIn(folder.filePath("new.json")).value("unit").toObject().value("lang"),
                 QJsonValue("EN"));
        QCOMPARE(harness->takeCommands(), QStringList());
    }
};

TR850_TEST_MAIN(TestOffline)
#include "test_e2e_offline.moc"
