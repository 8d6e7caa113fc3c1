#include "jobfile.h"
#include "pageharness.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebView>

namespace {

// The worker looks at the ports this often here, so that a plugged-in unit shows at once.
constexpr int kWatchIntervalMs = 200;

void writeText(const QString &path, const QByteArray &text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A commissioning job run as an installer runs it, against one simulated unit that becomes
// unit after unit: a template read from a unit, a table of three rows, a unit whose password
// is not the job's, a restart in the middle of the job, and a retry of the failed unit.
class TestCommissioningPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    QTemporaryDir folder;

    QStringList column(int index) {
        return harness
            ->js(QString("$('#jobReport tbody tr.jobReportUnit').map(function () { return "
                         "$(this).children().eq(%1).text(); }).get()")
                     .arg(index))
            .toStringList();
    }
    // Takes the unit on the cable as the next one, applying when asked; true once the page
    // waits for the next unit again.
    bool takeUnit(const QString &button) { return harness->click(button) && finishUnit(); }
    // Applies when the page asks; true once the page waits for the next unit again.
    bool finishUnit() {
        const QString waiting = "!$('#jobNext').prop('disabled')";
        if (!harness->waitFor("$('#jobApply').is(':visible') || " + waiting))
            return false;
        if (harness->isVisible("#jobApply") && !harness->click("#jobApply"))
            return false;
        return harness->waitFor(waiting) && harness->waitForIdle();
    }

    // A job from the unit on the cable, with a table of three rows for SITE_1 to SITE_3,
    // asking before each unit; waiting for the first unit, a factory one.
    void startJobOfThreeRows() {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        harness->window().setFileDialogs(dialogs);
        QVERIFY(harness->open("commissioning.html"));
        harness->click("#jobTemplateUnit");
        QVERIFY(harness->waitForIdle());
        dialogs->answer = folder.filePath("sites.csv");
        writeText(dialogs->answer, "nome,numero,centro\nSITE_1,+39001,+39111\n"
                                   "SITE_2,+39002,+39222\nSITE_3,+39003,+39333\n");
        QVERIFY(harness->click("#jobTableFile"));
        QVERIFY(harness->click("#jobStart"));
        QVERIFY(harness->waitFor("$('#jobRun').is(':visible')"));
        harness->resetUnit();
    }
    bool reviewShown() {
        return harness->waitFor(
            "$('#jobApply').is(':visible') && !$('#jobApply').prop('disabled')");
    }

private slots:
    void initTestCase() {
        useShortProtocolTimings(1000, 50);
        useShortPortWatch(kWatchIntervalMs);
    }
    void cleanup() {
        harness.reset();
        QFile::remove(JobFile::defaultPath());
    }

    // Another unit on the cable when Apply is pressed gets nothing of the reviewed unit's plan:
    // it is backed up and reviewed in its place.
    void aUnitSwappedUnderTheReviewGetsOnlyItsOwn() {
        startJobOfThreeRows();
        QVERIFY(harness->click("#jobNext"));
        QVERIFY(reviewShown());
        harness->resetUnit([](UnitConfiguration &c) {
            c.nome = "OTHER";
            c.numero = "+39999";
        });
        harness->takeCommands();
        QVERIFY(harness->click("#jobApply"));
        QVERIFY(reviewShown());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QVERIFY2(harness->text("#pageError")
                     .startsWith("Nothing was sent: the unit on the cable "
                                 "is OTHER (+39999) fw 2.1.0, not TR850_SIM"),
                 qPrintable(harness->text("#pageError")));
        QVERIFY(harness->text("#jobReviewUnit").startsWith("OTHER (+39999)"));
        QCOMPARE(harness->js("$('#jobReport tbody tr').length").toInt(), 0);
        QCOMPARE(harness->unit().configuration().nome, QString("OTHER"));
        // Its own backup was kept before its review showed.
        const QDir backups(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           "/upgrade-backups");
        QCOMPARE(backups.entryList({"OTHER_*.json"}).size(), 1);
        harness->screenshot("commissioning_other_unit");
    }

    // The program stopped as a unit's commands went out: the unit is listed as interrupted and
    // keeps its row; the next unit takes the next row, and the interrupted one, back with its
    // row's number, gets its own row again, once.
    void aJobStoppedMidUnitKeepsTheUnitsRow() {
        startJobOfThreeRows();
        SimulatedUnit &unit = harness->unit();
        // The unit takes the name and the number; the program stops before the number's reply.
        unit.setCommandHandler([&unit](const QString &line) {
            const Reply reply = unit.firmwareReply(line);
            return line.startsWith("NUMERO") ? Reply() : reply;
        });
        QVERIFY(harness->click("#jobNext"));
        QVERIFY(reviewShown());
        QVERIFY(harness->click("#jobApply"));
        QVERIFY(QTest::qWaitFor([&] { return unit.configuration().numero == "+39001"; },
                                kConditionLimitMs));
        unit.useFirmware();
        QVERIFY(harness->restart());
        QVERIFY(harness->connect());
        harness->window().setFileDialogs(dialogs);
        QVERIFY(harness->open("commissioning.html"));
        QVERIFY(harness->isVisible("#jobKept"));
        QVERIFY(harness->click("#jobResume"));
        QCOMPARE(column(4), QStringList{"Interrupted"});
        QVERIFY(harness->isVisible("#jobRetry"));
        harness->screenshot("commissioning_interrupted");

        // A factory unit next: a new unit, the next row.
        const UnitConfiguration first = unit.configuration();
        harness->resetUnit();
        QVERIFY(takeUnit("#jobNext"));
        QCOMPARE(unit.configuration().nome, QString("SITE_2"));
        // The interrupted unit again, with its row's number: its own row.
        unit.configuration() = first;
        QVERIFY(takeUnit("#jobNext"));
        QCOMPARE(unit.configuration().centro, QString("+39111"));
        QCOMPARE(column(1), QStringList({"SITE_1", "SITE_2"}));
        QCOMPARE(column(4), QStringList({"Done", "Done"}));
    }

    // A unit that took its row's name and number and refused the rest is retried with its row.
    void aPartlyFailedUnitIsRetried() {
        startJobOfThreeRows();
        SimulatedUnit &unit = harness->unit();
        unit.setCommandHandler([&unit](const QString &line) {
            return line.startsWith("CENTRO") ? Reply{ReplyChunk{0, "\nPARAMETRI ERRATI\n"}}
                                             : unit.firmwareReply(line);
        });
        QVERIFY(takeUnit("#jobNext"));
        QCOMPARE(column(4), QStringList{"Failed"});
        QCOMPARE(unit.configuration().numero, QString("+39001"));
        unit.useFirmware();
        QVERIFY(takeUnit("#jobRetry"));
        QCOMPARE(column(4), QStringList{"Done"});
        QCOMPARE(unit.configuration().centro, QString("+39111"));
    }

    // A kept job that cannot be resumed leaves the page usable and goes aside, never replaced.
    void aDamagedJobGoesAside() {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        QVERIFY(QDir().mkpath(QFileInfo(JobFile::defaultPath()).absolutePath()));
        writeText(JobFile::defaultPath(), "{\"format\": \"pelinor3-commissioning-job\", "
                                          "\"version\": 1, \"options\": null}");
        QVERIFY(harness->open("commissioning.html"));
        QVERIFY(harness->isVisible("#jobSetup"));
        QVERIFY(!harness->isVisible("#jobKept"));
        QVERIFY2(harness->text("#pageError").contains("cannot be resumed") &&
                     harness->text("#pageError").contains("commissioning-job-aside-"),
                 qPrintable(harness->text("#pageError")));
        QVERIFY(!QFile::exists(JobFile::defaultPath()));
        if (harness->isVisible("#serialPortModal")) {
            QVERIFY(harness->click("#serialPortConfSkip"));
            QVERIFY(harness->waitForDialogClosed("#serialPortModal"));
        }
        QCOMPARE(QDir(QFileInfo(JobFile::defaultPath()).absolutePath())
                     .entryList({"commissioning-job-aside-*.json"})
                     .size(),
                 1);
        harness->screenshot("commissioning_job_aside");
    }

    // The units take the execute-command rule's user by name only, as the general page sends it.
    void unitAfterUnitFromATemplateAndATable() {
        PageHarness::Options options;
        options.behaviour.ruleUserByNameOnly = true;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        harness->window().setFileDialogs(dialogs);
        // The template: a unit with its service centre, first output and rule set up.
        harness->js("TR850.batch(['setCentro', 'confDo', 'eseguicomando'], [['+39111'], [{n: "
                    "'1', etichetta: 'POMPA', modo: '0', mnem0: 'Off', mnem1: 'On', ritardo: '7', "
                    "impulso: '0'}], [{n: '2', HL: 'L', utente: 'LUCIA', comando: 'APRI'}]])");
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->open("commissioning.html"));
        QVERIFY(harness->isVisible("#jobSetup"));
        const qint64 beforeRead = harness->js("Date.now()").toLongLong();
        QCOMPARE(harness->sentBy([&] { harness->click("#jobTemplateUnit"); }),
                 QStringList{"DEVCONF $$$$"});
        // Named after the unit and the time of the read, whatever today's date is.
        const qint64 read =
            harness->js("new Date(CommissioningPage._template.backup.created).getTime()")
                .toLongLong();
        QVERIFY(read >= beforeRead && read <= harness->js("Date.now()").toLongLong());
        QVERIFY(harness->text("#jobTemplateName")
                    .startsWith("TR850_SIM (+393331234567) " +
                                harness
                                    ->js("BackupFile.timeText(new "
                                         "Date(CommissioningPage._template.backup.created))")
                                    .toString() +
                                " \u00b7 SHA-256 "));

        dialogs->answer = folder.filePath("units.csv");
        writeText(dialogs->answer, "\xEF\xBB\xBFnome;numero;utenti[1].numero;utenti[1].nome\n"
                                   "SITE_1;+39001;+39301;GUARD_1\n"
                                   "SITE_2;+39002;+39302;GUARD_2\n"
                                   "SITE_3;+39003;+39303;GUARD_3\n");
        QVERIFY(harness->click("#jobTableFile"));
        QCOMPARE(harness->text("#jobTableName"), QString("units.csv · 3 rows"));
        QVERIFY(!harness->isVisible("#jobProblems"));
        harness->screenshot("commissioning_setup");
        QVERIFY(harness->click("#jobStart"));
        QVERIFY(harness->waitFor("$('#jobRun').is(':visible')"));
        QCOMPARE(harness->text("#jobProgress"), QString("Unit 1 of 3 \u00b7 3 rows left"));
        harness->screenshot("commissioning_waiting");
        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(harness->text("#jobStatus"),
                 QString("Collega la prossima centralina, poi premi Prossima centralina."));
        harness->screenshot("commissioning_waiting_it");
        QVERIFY(harness->chooseLanguage("en"));

        // The first unit: a factory one. Its diff is shown before anything is sent.
        harness->resetUnit();
        harness->takeCommands();
        QVERIFY(harness->click("#jobNext"));
        QVERIFY(harness->waitFor("$('#jobApply').is(':visible')"));
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        harness->screenshot("commissioning_diff");
        QVERIFY(harness->chooseLanguage("it"));
        // Counted as the table's rows, the header not among them.
        QVERIFY(harness->text("#jobReviewUnit").endsWith("riga 1 della tabella"));
        QCOMPARE(harness->text("#jobDiff tbody tr:first-child td:first-child"), QString("Nome"));
        harness->screenshot("commissioning_diff_it");
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(harness->click("#jobApply"));
        QVERIFY(harness->waitFor("$('#jobReport tbody tr.jobReportUnit').length === 1"));
        QVERIFY(harness->waitForIdle());
        const UnitConfiguration &first = harness->unit().configuration();
        QCOMPARE(first.nome, QString("SITE_1"));
        QCOMPARE(first.numero, QString("+39001"));
        QCOMPARE(first.centro, QString("+39111"));
        QCOMPARE(first.eseguiComando.utente, QString("+393402222222"));
        QVERIFY(std::any_of(first.utenti.begin(), first.utenti.end(), [](const auto &user) {
            return user.numero == "+39301" && user.nome == "GUARD_1";
        }));
        QCOMPARE(harness->text("#jobProgress"), QString("Unit 2 of 3 \u00b7 2 rows left"));
        // Another tab and back, in the same run: the job is still on screen, not offered for
        // resuming.
        QVERIFY(harness->open("backup.html"));
        QVERIFY(harness->open("commissioning.html"));
        QVERIFY(harness->isVisible("#jobRun"));
        QVERIFY(!harness->isVisible("#jobKept"));
        QCOMPARE(harness->text("#jobProgress"), QString("Unit 2 of 3 \u00b7 2 rows left"));
        QCOMPARE(column(1), QStringList{"SITE_1"});
        // The unit's backup is named whole, on one line.
        QVERIFY(harness->text("#jobReport .jobReportBackupName").endsWith(".json"));
        QCOMPARE(
            harness->js("$('#jobReport .jobReportBackupName')[0].getClientRects().length").toInt(),
            1);

        // The second unit is plugged in: the job takes it by itself. A third unit's password is
        // not the job's.
        harness->unit().unplug();
        QVERIFY(harness->waitFor("UnitStatus.status.state === 'absent'"));
        harness->resetUnit();
        QVERIFY(harness->unit().plugIn());
        QVERIFY(harness->waitFor("$('#jobNext').prop('disabled')"));
        QVERIFY(finishUnit());
        QCOMPARE(harness->unit().configuration().nome, QString("SITE_2"));
        harness->resetUnit([](UnitConfiguration &c) { c.password = "5678"; });
        QVERIFY(takeUnit("#jobNext"));
        QCOMPARE(harness->unit().configuration().nome, QString("TR850_SIM"));
        QCOMPARE(column(4), QStringList({"Done", "Done", "Failed"}));
        QVERIFY2(column(6).at(2).contains("Name") && column(6).at(2).contains("Phone number"),
                 qPrintable(column(6).at(2)));
        QVERIFY(harness->isVisible("#jobRetry"));
        harness->screenshot("commissioning_report");

        // Closed in the middle of the job: the next start offers it again.
        QVERIFY(harness->restart());
        QVERIFY(harness->connect());
        harness->window().setFileDialogs(dialogs);
        QVERIFY(harness->open("commissioning.html"));
        QVERIFY(harness->isVisible("#jobKept"));
        QVERIFY(harness->click("#jobResume"));
        QCOMPARE(column(4), QStringList({"Done", "Done", "Failed"}));

        // Retrying takes only the failed unit, now with the job's password, and its row.
        harness->resetUnit();
        QVERIFY(takeUnit("#jobRetry"));
        QCOMPARE(column(4), QStringList({"Done", "Done", "Done"}));
        QCOMPARE(column(1), QStringList({"SITE_1", "SITE_2", "SITE_3"}));
        QCOMPARE(column(2), QStringList({"+39001", "+39002", "+39003"}));
        QCOMPARE(harness->unit().configuration().nome, QString("SITE_3"));
        QVERIFY(harness->chooseLanguage("it"));
        harness->screenshot("commissioning_report_it");

        dialogs->answer = folder.filePath("report.csv");
        QVERIFY(harness->click("#jobExportCsv"));
        const QString report = contentOf(dialogs->answer);
        QCOMPARE(report.count("Completata"), 3);
        dialogs->answer = folder.filePath("report.html");
        QVERIFY(harness->click("#jobExportPage"));
        QWebView printable;
        printable.resize(1000, 500);
        printable.load(QUrl::fromLocalFile(dialogs->answer));
        QVERIFY(waitForLoad(&printable));
        QCOMPARE(evaluate(&printable, "document.querySelectorAll('tbody tr').length").toInt(), 3);
        QCOMPARE(evaluate(&printable, "document.title").toString(),
                 QString("Rapporto di messa in servizio"));
        saveScreenshot(&printable, "commissioning_printable_report");
    }
};

TR850_TEST_MAIN(TestCommissioningPage)
#include "test_e2e_commissioning.moc"
