/*
 * Tests how files are saved and opened, mostly from a page's script through `mainWindow` down to
 * the bytes on disk. One window, one set of scripted dialogs and one temporary folder serve all
 * tests: a test puts the path the user would choose in dialogs->answer, calls the page, and
 * compares the returned map's path, error and text with the file and with what the dialogs were
 * asked. The answer stays set from one test to the next, so a test that opens a scripted dialog
 * sets or clears it first. Some tests go below the page and use TextFiles, JobFile or
 * OfflineEditing directly.
 */
#include "console_window.h"
#include "jobfile.h"
#include "main_window.h"
#include "masterthread.h"
#include "offlineediting.h"
#include "scripteddialogs.h"
#include "shellsettings.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"
#include "textfiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file is not
// mistaken for an empty one in a comparison.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces what the file held. QVERIFY leaves a function with a plain return, so this one must
// return void; a failure is recorded, but the calling test goes on. The file is closed, and its
// bytes written out, when the function ends.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Saving and opening text files from a page, through the main window's `mainWindow` object
// and the dialogs it is given.
class TestTextFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    // Shared with the window, which asks these dialogs; the test keeps its own pointer to change
    // the answer and to read what was asked.
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    // Lives as long as the test object, so a file left by one test is still there for the next.
    // Tests therefore use names of their own or write the file afresh.
    QTemporaryDir folder;

    // An answer that is not an object becomes an empty map, whose error reads as an empty string.
    // An empty error alone thus does not prove that the call worked.
    QVariantMap call(const QString &expression) {
        return evaluate(window.get(), expression).toMap();
    }

    // The console window's page, once its `mainWindow` is there.
    QWebView *readyConsole() {
        // The console's page gets its `mainWindow` some time after the window exists. The typeof
        // tests keep the script from throwing while it is not yet defined; after the limit the
        // result is null, which callers must check.
        QWebView *console = window->console();
        if (!QTest::qWaitFor(
                [&] {
                    return evaluate(console, "typeof mainWindow !== 'undefined' && "
                                             "typeof mainWindow.openTextFile === 'function'")
                        .toBool();
                },
                kConditionLimitMs))
            return nullptr;
        return console;
    }

private slots:
    void initTestCase() {
        skipTutorialOnStart();
        // One window serves the whole class. The scripted dialogs are put in before any test runs,
        // so that no call from a page opens a real dialog, which would wait for a user.
        window = openMainWindow(std::make_shared<SimulatedPortEnumerator>());
        QVERIFY(window);
        dialogs = std::make_shared<ScriptedFileDialogs>();
        window->setFileDialogs(dialogs);
    }
    // QTest runs this before each test and each table row, so asked holds only the current one's
    // dialogs. startedIn is not cleared here; the test that reads it does so itself.
    void init() { dialogs->asked.clear(); }

    void savingWritesTheTextWhereTheUserChose() {
        dialogs->answer = folder.filePath("unit 'A'.json");
        // The suggested name carries a path on purpose: of ../../etc/TR850_2026-12-15.json only
        // the last part may reach the dialog. The home folder is expected because no backup has
        // been chosen yet, so this test must stay ahead of the others that choose one.
        const QVariantMap saved = call("mainWindow.saveTextFile('../../etc/TR850_2026-12-15.json', "
                                       "'{\"nome\":\"CASA è\"}\\n')");
        QCOMPARE(saved.value("error").toString(), QString());
        QCOMPARE(saved.value("path").toString(), dialogs->answer);
        QCOMPARE(contentOf(dialogs->answer), QString("{\"nome\":\"CASA è\"}\n").toUtf8());
        // The page suggests a name only: the first dialog starts in the home folder.
        QCOMPARE(dialogs->asked,
                 QStringList{QString("save %1 Backup (*.json)")
                                 .arg(QDir::home().filePath("TR850_2026-12-15.json"))});
    }

    // Through the real dialog: a name typed without its suffix gets it, and the dialog asks
    // before a file of the name with the suffix is replaced.
    void theDialogAddsTheSuffixBeforeItAsks_data() {
        // existing is the name, without suffix, of a file already there, or empty for none;
        // replace is the answer given to the question; content is what the file must hold
        // afterwards.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a new name") << QString() << false << QByteArray("new");
        QTest::newRow("an existing name, kept") << QString("old") << false << QByteArray("old");
        QTest::newRow("an existing name, replaced") << QString("old") << true << QByteArray("new");
    }
    void theDialogAddsTheSuffixBeforeItAsks() {
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        QFETCH(QByteArray, content);
        // The name typed never has the suffix, while the file already there does. In the second
        // row old is typed and old.json exists, so the question can come only if the suffix is
        // added first.
        const QString name = existing.isEmpty() ? QString("plain") : existing;
        if (!existing.isEmpty())
            writeBytes(folder.filePath(name + ".json"), "old");
        QString asked;
        // The question is a modal box that holds up the code that raised it, so it has to be
        // answered from a timer, which still fires in the box's own event loop. If no box comes,
        // asked stays empty.
        QTimer question;
        question.setInterval(20);
        connect(&question, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            question.stop();
            asked = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Must be in place before save() is called below, since save() returns only after the
        // dialog has been dealt with.
        FileDialogAnswer answering([&](QFileDialog *dialog) {
            // fileNameEdit is the object name that Qt's own widget dialog gives its name field.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(folder.filePath(name));
            question.start();
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object. The call returns only after any question has been answered.
            QMetaObject::invokeMethod(dialog, "accept");
            // After No the dialog stays open for another name; it is rejected here so that save()
            // can return, with an empty path.
            if (dialog->isVisible())
                dialog->reject();
        });
        NativeFileDialogs native;
        const QVariantMap saved = TextFiles(native).save("x.json", "new");
        // The question must come exactly when a file was there: asking about a new name is as
        // wrong as replacing an old file in silence.
        QCOMPARE(!asked.isEmpty(), !existing.isEmpty());
        QVERIFY2(asked.isEmpty() || asked.contains(name + ".json"), qPrintable(asked));
        // For the second row existing is old and replace is false, so written is false: the path
        // must be empty and old.json must still hold its old bytes.
        const bool written = existing.isEmpty() || replace;
        QCOMPARE(saved.value("path").toString(),
                 written ? folder.filePath(name + ".json") : QString());
        QCOMPARE(contentOf(folder.filePath(name + ".json")), content);
        // The folder outlasts the row, so the file is removed to let the next row start without
        // it.
        QFile::remove(folder.filePath(name + ".json"));
    }

    void aCancelledDialogWritesNothing() {
        // An empty answer makes the scripted dialogs act as if the user had cancelled. The page
        // then gets neither a path nor an error, which is how it can tell a cancelled dialog from
        // a failure.
        dialogs->answer.clear();
        const QVariantMap saved = call("mainWindow.saveTextFile('x.json', 'text')");
        QCOMPARE(saved.value("path").toString(), QString());
        QCOMPARE(saved.value("error").toString(), QString());
        const QVariantMap opened = call("mainWindow.openTextFile()");
        QCOMPARE(opened.value("path").toString(), QString());
        QCOMPARE(opened.value("error").toString(), QString());
    }

    void aFailedWriteSaysWhy() {
        // A folder that is a file: no permission bits to lean on, which root would pass.
        writeBytes(folder.filePath("notafolder"), "x");
        dialogs->answer = folder.filePath("notafolder/backup.json");
        const QVariantMap saved = call("mainWindow.saveTextFile('x.json', 'new')");
        // Only the start is compared, as the reason that follows comes from the system.
        QVERIFY2(saved.value("error").toString().startsWith("The file " + dialogs->answer +
                                                            " could not be written"),
                 qPrintable(saved.value("error").toString()));
        // A failed write still returns the path chosen, unlike a cancelled dialog.
        QCOMPARE(saved.value("path").toString(), dialogs->answer);
    }

    void openingReadsTheChosenFile() {
        const QString path = folder.filePath("backup.json");
        // The ü is two bytes on disk and must come back as one character, which shows that the
        // file is read as UTF-8.
        writeBytes(path, QString("{\"nome\":\"ü\"}").toUtf8());
        dialogs->answer = path;
        const QVariantMap opened = call("mainWindow.openTextFile()");
        QCOMPARE(opened.value("error").toString(), QString());
        QCOMPARE(opened.value("path").toString(), path);
        QCOMPARE(opened.value("text").toString(), QString("{\"nome\":\"ü\"}"));
        QCOMPARE(dialogs->asked, QStringList{"open Backup (*.json)"});
    }

    void openingRefusesWhatIsNoBackupText_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // One byte over the limit, the smallest size that must be refused.
        QTest::newRow("too large") << QByteArray(TextFiles::kMaxReadBytes + 1, 'x')
                                   << QString("more than a backup can hold");
        // The bytes FF and FE occur nowhere in valid UTF-8, so no lenient reading could accept
        // them.
        QTest::newRow("not UTF-8")
            << QByteArray("{\"nome\":\"\xff\xfe\"}") << QString("is not UTF-8 text");
    }
    void openingRefusesWhatIsNoBackupText() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = folder.filePath("damaged.json");
        writeBytes(path, content);
        dialogs->answer = path;
        const QVariantMap opened = call("mainWindow.openTextFile()");
        QVERIFY2(opened.value("error").toString().contains(error),
                 qPrintable(opened.value("error").toString()));
        // The key itself must be missing, not just empty, so that a refused file cannot be taken
        // for an empty text.
        QVERIFY(!opened.contains("text"));
    }

    // Neither blocks the window: a named pipe would wait for a writer.
    void openingRefusesWhatIsNotARegularFile_data() {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("folder") << false;
    }
    void openingRefusesWhatIsNotARegularFile() {
        QFETCH(bool, pipe);
        const QString path = folder.filePath(pipe ? "pipe.json" : "folder.json");
        if (pipe)
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        dialogs->answer = path;
        const QVariantMap opened = call("mainWindow.openTextFile()");
        QCOMPARE(opened.value("error").toString(),
                 "The file " + path +
                     " is not a regular file: only a regular file can be a "
                     "backup");
        QVERIFY(!opened.contains("text"));
    }

    // The console's own kinds: the log saved as text, command files read up to 1 MiB.
    void theConsoleSavesItsLogAndOpensCommandFiles() {
        QWebView *console = readyConsole();
        QVERIFY(console);
        // The answer has no suffix: the log must land in session.txt, and the returned path must
        // name that file, not the one typed.
        dialogs->answer = folder.filePath("session");
        const QVariantMap saved =
            evaluate(console,
                     "mainWindow.saveTextFile('console_1.txt', '10:00:00\\tTR850\\tOK\\n')")
                .toMap();
        QCOMPARE(saved.value("error").toString(), QString());
        QCOMPARE(saved.value("path").toString(), dialogs->answer + ".txt");
        QCOMPARE(contentOf(dialogs->answer + ".txt"), QByteArray("10:00:00\tTR850\tOK\n"));
        // Console logs start in the home folder although earlier tests chose backups elsewhere,
        // because each kind of file remembers its own folder.
        QCOMPARE(dialogs->asked,
                 QStringList{"save " + QDir::home().filePath("console_1.txt") + " Text (*.txt)"});

        const QString path = folder.filePath("commands.txt");
        dialogs->answer = path;
        // Exactly at the limit, 1048576 bytes, the file is still read whole; one byte more,
        // further down, is refused with both numbers in the message.
        writeBytes(path, QByteArray(TextFiles::kMaxCommandFileBytes, 'x'));
        QVariantMap opened = evaluate(console, "mainWindow.openTextFile()").toMap();
        QCOMPARE(opened.value("error").toString(), QString());
        // The limit is cast because QCOMPARE needs the same type on both sides.
        QCOMPARE(opened.value("text").toString().size(), int(TextFiles::kMaxCommandFileBytes));
        QCOMPARE(dialogs->asked.last(), QString("open Text (*.txt)"));
        writeBytes(path, QByteArray(TextFiles::kMaxCommandFileBytes + 1, 'x'));
        opened = evaluate(console, "mainWindow.openTextFile()").toMap();
        QCOMPARE(opened.value("error").toString(),
                 QString("The file %1 holds 1048577 bytes, more than a command file can hold "
                         "(1048576 bytes): it is no command file")
                     .arg(path));
        QVERIFY(!opened.contains("text"));
    }

    // A commissioning job: its table through the open dialog, its report as a table or a
    // page by the suggested name, and the job itself kept in the data folder.
    void aCommissioningJobsFiles() {
        const QString table = folder.filePath("site.csv");
        // The table starts with the UTF-8 byte order mark, EF BB BF, as spreadsheets often write
        // it.
        writeBytes(table, "\xEF\xBB\xBFnome;numero\nSITE_1;+391\n");
        dialogs->answer = table;
        const QVariantMap opened = call("mainWindow.openTableFile()");
        QCOMPARE(opened.value("error").toString(), QString());
        // Only the end is compared, so the test leaves open whether the byte order mark is still
        // in the text.
        QVERIFY(opened.value("text").toString().endsWith("nome;numero\nSITE_1;+391\n"));
        QCOMPARE(dialogs->asked.last(), QString("open Table (*.csv)"));

        // The same answer, report, serves both calls. The suffix of the suggested name decides the
        // kind: job.csv gives report.csv with the table filter, job.html gives report.html with
        // the web page filter.
        dialogs->answer = folder.filePath("report");
        QVariantMap saved = call("mainWindow.saveReportFile('job.csv', 'a,b')");
        QCOMPARE(saved.value("path").toString(), folder.filePath("report.csv"));
        QVERIFY(dialogs->asked.last().endsWith(" Table (*.csv)"));
        saved = call("mainWindow.saveReportFile('job.html', '<p>')");
        QCOMPARE(saved.value("path").toString(), folder.filePath("report.html"));
        QVERIFY(dialogs->asked.last().endsWith(" Web page (*.html)"));

        // What follows writes and removes the job at its default path, so the test first makes
        // sure that this path lies under XDG_DATA_HOME; if not, it stops before touching anything.
        QVERIFY(JobFile::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/"));
        // With no job kept yet, opening gives an empty text.
        QCOMPARE(call("mainWindow.openJob()").value("text").toString(), QString());
        // A job kept by an earlier run is not this run's until this run saves it.
        writeBytes(JobFile::defaultPath(), "{\"units\":[1]}");
        QCOMPARE(call("mainWindow.openJob()").value("takenUp").toBool(), false);
        // Saving is what makes the job this run's: takenUp goes from false to true here, and
        // forgetJob() below takes it back to false along with the file.
        QCOMPARE(call("mainWindow.saveJob('{\"units\":[]}')").value("error").toString(), QString());
        QVariantMap kept = call("mainWindow.openJob()");
        QCOMPARE(kept.value("text").toString(), QString("{\"units\":[]}"));
        QCOMPARE(kept.value("takenUp").toBool(), true);
        QCOMPARE(call("mainWindow.forgetJob()").value("error").toString(), QString());
        QVERIFY(!QFile::exists(JobFile::defaultPath()));
        // Opening after the job was forgotten is no error, just a job that is not there.
        kept = call("mainWindow.openJob()");
        QCOMPARE(kept.value("error").toString(), QString());
        QCOMPARE(kept.value("takenUp").toBool(), false);

        // What sha256sum prints for the file.
        QCOMPARE(evaluate(window.get(), "mainWindow.checksum('abc')").toString(),
                 QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void aJobThatCannotBeKeptSaysWhy() {
        // A folder that is a file, as above.
        writeBytes(folder.filePath("notafolder"), "x");
        // The folder for the job cannot be made, because a file already has its parent's name, so
        // the message names the folder and not the job file.
        const QVariantMap saved = JobFile(folder.filePath("notafolder/job.json")).save("{}");
        QVERIFY2(saved.value("error").toString().startsWith("The folder "),
                 qPrintable(saved.value("error").toString()));
        // Here the job's own path is a folder, which has to be refused as not regular.
        QDir(folder.filePath("jobdir")).mkpath(".");
        const QVariantMap opened = JobFile(folder.filePath("jobdir")).open();
        QVERIFY2(opened.value("error").toString().contains("not a regular file"),
                 qPrintable(opened.value("error").toString()));
    }

    // A job larger than a kept job may be is refused on saving, as on reading, and the file
    // before it stays.
    void aJobTooLargeIsNotKept() {
        // The folder named large does not exist yet; the first save has to make it.
        const JobFile job(folder.filePath("large/job.json"));
        QCOMPARE(job.save("{\"units\":[]}").value("error").toString(), QString());
        // One character over the limit. Each x is one byte in UTF-8, so the count of characters is
        // also the count of bytes.
        const QVariantMap saved = job.save(QString(int(JobFile::kMaxJobBytes) + 1, 'x'));
        QVERIFY2(saved.value("error").toString().contains("more than a kept job may"),
                 qPrintable(saved.value("error").toString()));
        // The refusal must come before the file is opened for writing, or the job kept earlier
        // would be lost.
        QCOMPARE(contentOf(folder.filePath("large/job.json")), QByteArray("{\"units\":[]}"));
    }

    // A job that cannot be resumed goes aside, under a name no later job takes.
    void aJobSetAsideKeepsItsText() {
        const JobFile job(folder.filePath("aside/job.json"));
        // The time is fixed so that both jobs below ask for the same name, which forces the
        // numbering to show.
        const QDateTime now({2026, 12, 15}, {9, 5, 3});
        // With no job on disk there is nothing to move, and the answer has no path.
        QCOMPARE(job.setAside(now).value("path").toString(), QString());
        QStringList kept;
        for (const QByteArray &text : {QByteArray("first"), QByteArray("second")}) {
            QCOMPARE(job.save(QString::fromLatin1(text)).value("error").toString(), QString());
            // Setting aside moves the file: its text is found under the new name and job.json is
            // gone, so the next save starts with no job there.
            const QVariantMap aside = job.setAside(now);
            QCOMPARE(aside.value("error").toString(), QString());
            kept << QFileInfo(aside.value("path").toString()).fileName();
            QCOMPARE(contentOf(aside.value("path").toString()), text);
            QVERIFY(!QFile::exists(folder.filePath("aside/job.json")));
        }
        // Both were set aside at 09:05:03: the first takes the plain name, the second finds it in
        // use and gets _2 instead of replacing it.
        QCOMPARE(kept, QStringList({"commissioning-job-aside-2026-12-15_09-05-03.json",
                                    "commissioning-job-aside-2026-12-15_09-05-03_2.json"}));
    }

    // Offline, the file being edited is not replaced once it changed on disk since it was
    // opened or last saved, unless the user says so.
    void anOfflineFileChangedOnDiskIsNotReplacedUnasked() {
        const QString path = folder.filePath("edited.json");
        writeBytes(path, "opened");
        // Declared before the editing object that points to it, so it is destroyed after it.
        MasterThread worker(std::make_shared<SimulatedPortEnumerator>());
        OfflineEditing editing(&worker);
        // The file given here is read by takeStartFile(), and later saves go to the same path
        // without a dialog.
        editing.setStartFile(path);
        QCOMPARE(editing.takeStartFile().value("text").toString(), QString("opened"));
        QCOMPARE(editing.start("IT", true).value("error").toString(), QString());
        // A save has to renew what is known of the file on disk, or the program's own writing
        // would count as a foreign change at the next save.
        QCOMPARE(editing.save("first").value("error").toString(), QString());
        QCOMPARE(contentOf(path), QByteArray("first"));

        writeBytes(path, "other program");
        const QVariantMap refused = editing.save("second");
        // A refused save sets changed and leaves the other program's text alone.
        QVERIFY(refused.value("changed").toBool());
        QCOMPARE(contentOf(path), QByteArray("other program"));
        // A file that has vanished counts as changed too: the plain save is refused, and only the
        // one with true as its second argument writes the file again.
        QFile::remove(path);
        QVERIFY(editing.save("second").value("changed").toBool());
        QCOMPARE(editing.save("second", true).value("error").toString(), QString());
        QCOMPARE(contentOf(path), QByteArray("second"));
        // The forced save became the new known state, so this one goes through without asking.
        QVERIFY(!editing.save("third").value("changed").toBool());
        editing.leave();
    }

    // Each kind of file's dialog starts in the folder a file of that kind was last chosen in,
    // the home folder at first: backups (the Backup tab's, offline editing's and the
    // commissioning template's), tables, reports (as a table or a page), console logs and
    // command files each keep their own. The folders are kept in the settings file for the
    // next run; one that is gone gives the home folder again.
    void eachKindOfFileStartsWhereItsLastFileWas() {
        // Earlier tests have chosen files already and left their folders in the settings. Without
        // this the first dialogs below would start there and not in the home folder.
        QSettings(ShellSettings::kOrganisation, ShellSettings::kApplication)
            .remove("fileDialogFolders");
        QWebView *console = readyConsole();
        QVERIFY(console);
        // kind is the name the folder is stored under in the settings, and call is the script run
        // in the page of view.
        struct Dialog {
            QString kind;
            QWebView *view;
            QString call;
        };
        // Kinds are interleaved, and backups and reports are reached by different calls, so both
        // mixed-up and needlessly separate folders would show. In the first round backups start in
        // the home folder, then in chosen1, then in chosen3, while the tables dialog between them
        // starts in the home folder.
        const QList<Dialog> inOrder{
            {"backups", window.get(), "mainWindow.saveTextFile('b.json', 'x')"},
            {"tables", window.get(), "mainWindow.openTableFile()"},
            {"backups", window.get(), "mainWindow.openTextFile()"},
            {"reports", window.get(), "mainWindow.saveReportFile('job.csv', 'a')"},
            {"consoleLogs", console, "mainWindow.saveTextFile('console_1.txt', 'x')"},
            {"commandFiles", console, "mainWindow.openTextFile()"},
            {"backups", window.get(), "mainWindow.openOfflineFile()"},
            {"reports", window.get(), "mainWindow.saveReportFile('job.html', '<p>')"},
        };
        std::map<QString, QString> last;
        int chosen = 0;
        // The second round meets each kind with a folder remembered: its first backup dialog must
        // start in chosen7, where the last one of the first round ended.
        for (int round = 0; round < 2; ++round) {
            for (const Dialog &dialog : inOrder) {
                // A new folder for each dialog, chosen1 to chosen16, so that a stale one cannot
                // pass for the right one. It has to exist, since a missing folder would give the
                // home folder.
                const QString chosenFolder = folder.filePath(QString("chosen%1").arg(++chosen));
                QVERIFY(QDir().mkpath(chosenFolder));
                // No file of this name exists, so the calls that open one fail; the folder must be
                // remembered all the same.
                dialogs->answer = chosenFolder + "/file";
                dialogs->startedIn.clear();
                evaluate(dialog.view, dialog.call);
                const QString expected =
                    last.count(dialog.kind) ? last[dialog.kind] : QDir::homePath();
                // Comparing with a list of one also proves that the call opened exactly one
                // dialog.
                QVERIFY2(dialogs->startedIn == QStringList{expected},
                         qPrintable(dialog.call + " started in " + dialogs->startedIn.join(", ") +
                                    ", not " + expected));
                last[dialog.kind] = chosenFolder;
            }
        }
        // A cancelled dialog leaves the folder as it was.
        dialogs->answer.clear();
        // The first call is the cancelled one; the record is cleared after it, so only the start
        // of the second dialog is compared.
        call("mainWindow.openTableFile()");
        dialogs->startedIn.clear();
        call("mainWindow.openTableFile()");
        QCOMPARE(dialogs->startedIn, QStringList{last["tables"]});

        // The file itself is read, because a QSettings object could answer from memory with values
        // not yet written out.
        const QByteArray stored = contentOf(
            QSettings(ShellSettings::kOrganisation, ShellSettings::kApplication).fileName());
        for (const auto &kind : last)
            QVERIFY2(stored.contains((kind.first + "=" + kind.second).toUtf8()),
                     stored.constData());

        // The folder is still named in the settings but no longer on disk, so the start folder
        // must be checked each time a dialog opens.
        QVERIFY(QDir(last["tables"]).removeRecursively());
        dialogs->startedIn.clear();
        call("mainWindow.openTableFile()");
        QCOMPARE(dialogs->startedIn, QStringList{QDir::homePath()});
    }

    void openingAMissingFileSaysSo() {
        dialogs->answer = folder.filePath("gone.json");
        const QVariantMap opened = call("mainWindow.openTextFile()");
        // The message names the file the user chose; the system's reason after it is left out of
        // the comparison.
        QVERIFY(opened.value("error").toString().startsWith("The file " + dialogs->answer +
                                                            " could not be read"));
    }
};

TR850_TEST_MAIN(TestTextFiles)
#include "test_textfiles.moc"
