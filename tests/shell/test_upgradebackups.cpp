/*
 * Calls the backup functions of the `mainWindow` script object from scripts run in a real main
 * window, and checks both the map they return and the files on disk. One window serves all cases,
 * while the backup folder is removed after each, so a case starts without one. Building names is
 * tested directly with a fixed time; saving and reading go through the script calls, which report
 * failure as an "error" text in the map.
 */
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "testsupport.h"
#include "textfiles.h"
#include "upgradebackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a comparison with
// expected content fails visibly and a missing file is not taken for an empty one.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The backups the upgrade page keeps in the per-user data folder, through the main window's
// `mainWindow` object: the native side names the files, and reads back only those names.
class TestUpgradeBackups : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    // A script result that is no object turns into an empty map, in which any key reads as an
    // empty string. An empty "error" therefore proves success only together with a check of the
    // name, path or text.
    QVariantMap call(const QString &expression) {
        return evaluate(window.get(), expression).toMap();
    }
    QString folder() const { return UpgradeBackups::defaultFolder(); }

private slots:
    void initTestCase() {
        skipTutorialOnStart();
        window = openMainWindow(std::make_shared<SimulatedPortEnumerator>());
        QVERIFY(window);
        // The test's own data folder, never the user's.
        QVERIFY2(folder().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/"),
                 qPrintable(folder()));
    }
    // The path may hold a plain file, left by the blocked-folder case, or a directory. The first
    // call removes the file and fails without effect on a directory; the second then removes the
    // directory with its content.
    void cleanup() {
        QFile::remove(folder());
        QDir(folder()).removeRecursively();
    }

    void namesComeFromTheUnitAndTheTime_data() {
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "CASA_7"
                               << "CASA_7_2026-12-15_09-05-03.json";
        // Slashes, dots, the space, the quotes, the accented letter and the backslash all drop
        // out, and what is left closes up: "etc", "CASA" and "7" become etcCASA7.
        QTest::newRow("a path and marks") << "../../etc/CASA 'è'\\7"
                                          << "etcCASA7_2026-12-15_09-05-03.json";
        // Nothing of this name survives, so the fixed TR850 takes its place and the file name does
        // not begin with the underscore.
        QTest::newRow("nothing left") << "../ ."
                                      << "TR850_2026-12-15_09-05-03.json";
        // The limit applies to the unit's part alone: 40 letters are cut to 32, and the time and
        // suffix follow in full.
        QTest::newRow("long") << QString(40, 'N') << QString(32, 'N') + "_2026-12-15_09-05-03.json";
    }
    void namesComeFromTheUnitAndTheTime() {
        QFETCH(QString, unitName);
        QFETCH(QString, fileName);
        // The time is an argument, so the expected name is exact: 9:05:03 becomes 09-05-03, each
        // part padded to two digits.
        QCOMPARE(UpgradeBackups::fileName(unitName, QDateTime({2026, 12, 15}, {9, 5, 3})),
                 fileName);
    }

    // The folder is made on the first backup; a second one in the same second keeps the first.
    void savingWritesIntoTheDataFolderAndReadsBack() {
        QVERIFY(!QFileInfo::exists(folder()));
        // The doubled backslash leaves \n for the script, whose string literal turns it into a
        // real line feed.
        const QVariantMap first =
            call("mainWindow.saveUpgradeBackup('../CASA 7', '{\"nome\":\"CASA è\"}\\n')");
        QCOMPARE(first.value("error").toString(), QString());
        const QString name = first.value("name").toString();
        // The time here is the current one, so only the shape of the name can be checked.
        QVERIFY2(QRegularExpression("^CASA7_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.json$")
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QCOMPARE(first.value("path").toString(), QDir(folder()).filePath(name));
        QCOMPARE(contentOf(first.value("path").toString()),
                 QString("{\"nome\":\"CASA è\"}\n").toUtf8());

        // If the clock moves on between the two calls the names differ by their time, otherwise
        // saving has to find another name; the checks hold in both cases.
        const QVariantMap second = call("mainWindow.saveUpgradeBackup('../CASA 7', 'second')");
        QVERIFY(second.value("name").toString() != name);
        QCOMPARE(contentOf(first.value("path").toString()),
                 QString("{\"nome\":\"CASA è\"}\n").toUtf8());

        const QVariantMap opened = call(QString("mainWindow.openUpgradeBackup('%1')").arg(name));
        QCOMPARE(opened.value("error").toString(), QString());
        QCOMPARE(opened.value("name").toString(), name);
        QCOMPARE(opened.value("path").toString(), first.value("path").toString());
        QCOMPARE(opened.value("text").toString(), QString("{\"nome\":\"CASA è\"}\n"));
    }

    void aFolderThatCannotBeMadeStopsTheBackup() {
        // A file where the folder goes: no permission bits to lean on, which root would pass.
        QFile blocker(folder());
        // The parent folder has to exist first, or the blocking file itself could not be created.
        // Opening it for writing is enough to make it, empty.
        QVERIFY(QDir().mkpath(QFileInfo(folder()).path()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QVariantMap saved = call("mainWindow.saveUpgradeBackup('CASA', 'text')");
        QCOMPARE(saved.value("error").toString(),
                 QString("The folder %1 could not be made").arg(folder()));
        QCOMPARE(saved.value("name").toString(), QString());
    }

    // Only a name of the kind saving gives reaches the file system.
    void readingTakesOnlyABackupName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../x.json";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("sub-folder") << "sub/x.json";
        // Four backslashes here are two in the string put into the script, and one in the name the
        // script passes on.
        QTest::newRow("backslash") << "a\\\\b.json";
        QTest::newRow("other suffix") << "x.txt";
        QTest::newRow("empty") << "";
        QTest::newRow("dots") << "..";
        QTest::newRow("suffix only") << ".json";
    }
    void readingTakesOnlyABackupName() {
        QFETCH(QString, name);
        // The file sub/x.json really exists, so the "sub-folder" row is refused for its name and
        // not because there is nothing to read.
        QVERIFY(QDir().mkpath(folder() + "/sub"));
        QFile inside(folder() + "/sub/x.json");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("{}");
        inside.close();
        const QVariantMap opened = call(QString("mainWindow.openUpgradeBackup('%1')").arg(name));
        QVERIFY2(opened.value("error").toString().endsWith("is not the name of a backup taken "
                                                           "before an upgrade"),
                 qPrintable(opened.value("error").toString()));
        // The key itself must be absent; an empty text would fail here too.
        QVERIFY(!opened.contains("text"));
    }

    void readingRefusesWhatIsNoBackup_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // One byte over the limit is the smallest size that has to be refused.
        QTest::newRow("too large") << QByteArray(TextFiles::kMaxReadBytes + 1, 'x')
                                   << QString("more than a backup can hold");
        // Empty content means that no file is written. The name is well formed, so the call gets
        // past the name check and fails at reading.
        QTest::newRow("missing") << QByteArray() << QString("could not be read");
    }
    void readingRefusesWhatIsNoBackup() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QVERIFY(QDir().mkpath(folder()));
        // The file object ends with this block, which closes it and flushes its buffer before the
        // window reads the file.
        if (!content.isEmpty()) {
            QFile file(folder() + "/CASA_2026-12-15_09-05-03.json");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QVariantMap opened =
            call("mainWindow.openUpgradeBackup('CASA_2026-12-15_09-05-03.json')");
        QVERIFY2(opened.value("error").toString().contains(error),
                 qPrintable(opened.value("error").toString()));
        QVERIFY(!opened.contains("text"));
    }
};

TR850_TEST_MAIN(TestUpgradeBackups)
#include "test_upgradebackups.moc"
