#include "pageharness.h"
#include "program.h"
#include "testsupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString kImage = QStringLiteral(TR850_SIMULATOR_IMAGE);
const QString kImageVersion = QStringLiteral("2.2.0");
const QString kPowerCycle = QStringLiteral("Please power off and power on the device");
constexpr int kBarAnimationMs = 700; // the progress bar eases to its new width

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
        QVERIFY(harness->waitFor("$('#serialPortModal').is(':visible')"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->open("upgrade.html"));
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
    // Clicks "Select file" and answers the native dialog as a user does, once its modal
    // loop runs.
    void choose(const QString &path) {
        int ticksSeen = 0;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(widget);
                if (!dialog || !dialog->isVisible() || ++ticksSeen < 5)
                    continue;
                poll.stop();
                auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
        });
        poll.start();
        QVERIFY(harness->click("#file_mhxfakefileBtn"));
        QVERIFY(waitUntil([&] { return harness->value("#file_mhxfakefileTxt") == path; }));
    }
    QString status() { return harness->text("#upgradeStatus"); }
    QString bar() { return harness->js("$('#upgradeStatusBar .bar')[0].style.width").toString(); }

private slots:
    void initTestCase() {
        // The simulated unit shares the GUI thread with the page: leave it some room.
        useShortProtocolTimings(1000, 50);
        UpgradeTimings timings = shortUpgradeTimings();
        timings.usbLineReplyWindowMs = 1000;
        // The polls outlast the simulated unit's own delay before its power cycle.
        timings.bootPortPollPauseMs = 20;
        useUpgradeTimings(timings);
    }
    void cleanup() { harness.reset(); }

    void upgradesTheUnitFromThePage() {
        openUpgradePage();
        QVERIFY(!harness->isVisible("#upgradeStatusRow"));
        choose(kImage);
        harness->screenshot("upgrade_chosen");

        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        harness->screenshot("upgrade_power_cycle");
        QVERIFY(harness->waitFor("shown.indexOf('Download 73%') >= 0"));
        QTest::qWait(kBarAnimationMs);
        harness->screenshot("upgrade_download");
        QVERIFY(harness->waitFor("$('#upgradeStatus').text() === 'Rebooting'", 60000));
        QVERIFY(harness->waitForIdle());
        harness->screenshot("upgrade_done");
        QCOMPARE(bar(), QString("100%"));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QCOMPARE(harness->js("shown").toStringList(),
                 QStringList({kPowerCycle + " 0%", "Erasing 0%", "Download 36%", "Download 73%",
                              "Download 100%", "End 100%", "Rebooting 100%"}));
        QCOMPARE(harness->window().url(), QUrl("qrc:/upgrade.html"));

        // Once the unit has restarted, the next connection reads the version that the image
        // carried.
        QVERIFY(waitUntil([&] { return !harness->unit().inBootloader(); }));
        QVERIFY(harness->open("info.html"));
        QVERIFY(harness->click("#openSerialPortModal"));
        QVERIFY(harness->waitFor("$('#serialPortModal').hasClass('in')"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(harness->waitFor(QString("$('#versione_fw').text() === '%1'").arg(kImageVersion)));
        harness->screenshot("info_after_upgrade");
    }

    void failureBeforeAnyProgressShowsItsText() {
        openUpgradePage();
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitForIdle());
        QVERIFY(harness->isVisible("#upgradeStatusRow"));
        QCOMPARE(status(), QString("Can't open file"));
        QCOMPARE(bar(), QString("0%"));
        QVERIFY(harness->isVisible("#command_sent_error"));
        QVERIFY(!harness->unit().inBootloader());
        harness->screenshot("upgrade_no_file");
    }

    void secondClickWhileRunningShowsTheRefusal() {
        openUpgradePage();
        choose(kImage);
        QVERIFY(harness->click("#upgrade"));
        QVERIFY(harness->waitFor(QString("$('#upgradeStatus').text() === '%1'").arg(kPowerCycle)));
        // The busy overlay covers the page; the focused button still takes a key press.
        QVERIFY(harness->js("document.activeElement.id").toString() == "upgrade");
        QTest::keyClick(&harness->window(), Qt::Key_Space);
        QVERIFY(harness->waitFor(
            "$('#upgradeStatus').text() === 'An another command is already in progress'"));
        harness->screenshot("upgrade_refused");
        QVERIFY(harness->waitFor("$('#upgradeStatus').text() === 'Rebooting'", 60000));
        QCOMPARE(harness->unit().bootloader().lines().size(), 1001);
    }
};

TR850_TEST_MAIN(TestUpgradePage)
#include "test_e2e_upgrade.moc"
