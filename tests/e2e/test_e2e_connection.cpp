#include "console_window.h"
#include "pageharness.h"
#include "testsupport.h"
#include "unitinterface.h"

namespace {

// How soon the top bar follows a unit plugged in or out, the worker looking at the ports once
// a second; the tests look more often, to be quick.
constexpr int kStatusFollowsMs = 2000;
constexpr int kWatchIntervalMs = 200;

const QString kNewUser = QStringLiteral("+39333555");

} // namespace

// The unit's status in the top bar and what follows the cable: the simulated unit's port
// goes and comes back as when its USB cable is pulled and plugged in again.
class TestConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    bool statusIs(const QString &state, int timeoutMs = kStatusFollowsMs) {
        return harness->waitFor(QString("$('#unitStatus').hasClass('unitStatus-%1')").arg(state),
                                timeoutMs);
    }
    QString statusText() { return harness->text("#unitStatus a").trimmed(); }
    PortDescription bootPort() {
        PortDescription port;
        port.systemLocation = "/dev/ttyACM9";
        port.portName = "ttyACM9";
        port.vendorId = kBootVendorIdA;
        port.productId = kBootProductIdA;
        return port;
    }

private slots:
    void initTestCase() {
        useShortProtocolTimings(1000, 50);
        useShortPortWatch(kWatchIntervalMs);
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
    }
    void cleanupTestCase() { harness.reset(); }

    // In each language: present with the unit's name and firmware, busy while an exchange
    // runs, absent once unplugged, in bootloader when only the bootloader's identity shows,
    // and present again once plugged in, when the unit is read into the page by itself.
    void statusFollowsTheCableAndAPlugInReadsTheUnit_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("en") << "en"
                            << QStringList{"Unit connected", "Busy", "No TR850 found",
                                           "In bootloader"};
        QTest::newRow("it") << "it"
                            << QStringList{"Unità collegata", "Occupata", "Nessun TR850 trovato",
                                           "In bootloader"};
    }
    void statusFollowsTheCableAndAPlugInReadsTheUnit() {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->chooseLanguage(language));
        SimulatedUnit &unit = harness->unit();
        const QString unitPart =
            " · " + unit.configuration().nome + " · fw " + unit.configuration().fw;
        QVERIFY(statusIs("present"));
        QCOMPARE(statusText(), texts[0] + unitPart);
        harness->screenshot("unit_status_present_" + language);

        unit.setReplyDelayMs(800);
        harness->js("SL.send('STATO')");
        QVERIFY(statusIs("busy"));
        QCOMPARE(statusText(), texts[1] + unitPart);
        harness->screenshot("unit_status_busy_" + language);
        QVERIFY(harness->waitForIdle());
        unit.setReplyDelayMs(0);
        QVERIFY(statusIs("present"));

        unit.unplug();
        QVERIFY(statusIs("absent"));
        QCOMPARE(statusText(), texts[2]);
        harness->screenshot("unit_status_absent_" + language);

        harness->ports().addPort(bootPort());
        QVERIFY(statusIs("bootloader"));
        QCOMPARE(statusText(), texts[3]);
        harness->screenshot("unit_status_bootloader_" + language);
        harness->ports().removePort(bootPort().systemLocation);
        QVERIFY(statusIs("absent"));

        harness->takeCommands();
        unit.configuration().nome = "PLUGGED_" + language.toUpper();
        QVERIFY(unit.plugIn());
        QVERIFY(statusIs("present"));
        QVERIFY(
            harness->waitFor(QString("$('#nome').val() === '%1'").arg(unit.configuration().nome)));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->text("#unitStatus a").contains(unit.configuration().nome));

        // The console's top bar shows the same.
        MainWindow &window = harness->window();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(window.console(), "$('#unitStatus').hasClass('unitStatus-present')")
                    .toBool();
            },
            kConditionLimitMs));
        window.console()->show();
        saveScreenshot(window.console(), "console_unit_status_present_" + language);
        window.console()->hide();
    }

    // A unit plugged in while the form holds edits: the page asks before the reading puts the
    // unit's values in their place, and offers no Save, since the unit may be another.
    void aUnitPluggedInWhileEditingAsksFirst() {
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->waitForIdle());
        harness->js("$('#nome').val('EDITED_1').trigger('input')");
        QVERIFY(harness->isVisible("#unsavedMarker"));
        SimulatedUnit &unit = harness->unit();
        unit.unplug();
        QVERIFY(statusIs("absent"));
        harness->takeCommands();
        QVERIFY(unit.plugIn());
        QVERIFY(harness->waitForDialog("#unsavedModal"));
        QCOMPARE(harness->js("$('#unsavedQuestion').attr('data-i18n')").toString(),
                 QString("unsaved_question_pluggedin"));
        QVERIFY(!harness->isVisible("#unsavedSave"));
        QCOMPARE(harness->takeCommands(), QStringList());
        harness->screenshot("unsaved_question_pluggedin");
        QVERIFY(harness->click("#unsavedDiscard"));
        QVERIFY(
            harness->waitFor(QString("$('#nome').val() === '%1'").arg(unit.configuration().nome)));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
    }

    // Turned off in the port dialog, a unit plugged in is not read.
    void plugInReadCanBeTurnedOff() {
        QVERIFY(harness->open("general_basic.html"));
        QVERIFY(harness->click("#openSerialPortModal"));
        QVERIFY(harness->waitForDialog("#serialPortModal"));
        QVERIFY(harness->js("$('#serialPortPlugInRead').prop('checked')").toBool());
        QVERIFY(harness->click("#serialPortPlugInRead"));
        QVERIFY(harness->click("#serialPortConfSkip"));
        QVERIFY(harness->waitForDialogClosed("#serialPortModal"));
        harness->unit().unplug();
        QVERIFY(statusIs("absent"));
        harness->takeCommands();
        QVERIFY(harness->unit().plugIn());
        QVERIFY(statusIs("present"));
        QVERIFY(harness->reload());
        QCOMPARE(harness->takeCommands(), QStringList());
        QVERIFY(!harness->js("SL.getPortConf().plugInRead").toBool());
        harness->js("var conf = SL.getPortConf(); conf.plugInRead = true;"
                    "localStorage.setItem('serialPortConf', JSON.stringify(conf));");
    }

    // Page loads list no ports on the GUI thread: the exchanges find the unit in the list the
    // worker watches.
    void pageLoadsListNoPorts() {
        const int before = harness->ports().mainThreadListings();
        for (const char *page : {"io.html", "general_basic.html", "users.html", "info.html"}) {
            QVERIFY(harness->open(page));
            QVERIFY(harness->waitForIdle());
        }
        QCOMPARE(harness->ports().mainThreadListings(), before);
    }

    // The cable comes out in the middle of a user's save: one message names the steps taken,
    // nothing more is sent; plugged in again, the unit is read and the next save works.
    void unplugInTheMiddleOfAUsersSave() {
        QVERIFY(harness->open("users.html"));
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(harness->navigate([&] { harness->click("#addUtente"); }));
        QVERIFY(harness->waitFor("User.filled"));
        harness->js("$('#nome').val('ANNA_1'); $('#numero').val('" + kNewUser +
                    "'); $('#allarmi').val('3'); $('#livello').val('2').change();"
                    "$('#squillo_modo').val('1').change(); $('#squillo_n').val('4').change()");
        SimulatedUnit &unit = harness->unit();
        unit.setCommandHandler([&unit](const QString &line) {
            if (!line.startsWith("SQUILLO"))
                return unit.firmwareReply(line);
            QTimer::singleShot(0, &unit, [&unit] { unit.unplug(); });
            return Reply();
        });
        harness->takeCommands();
        QVERIFY(harness->click("#saveUtente"));
        QVERIFY(harness->waitFor("$('#pageError').is(':visible')", kConditionLimitMs));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), QStringList({"NUOVO 1234 " + kNewUser + " ANNA_1 2 3 ",
                                                       "SQUILLO 1234 4 " + kNewUser + " 1"}));
        const QString message =
            "The unit was unplugged during the save. Steps it answered: 1 of 3. Step 2 (Ring "
            "mode " +
            kNewUser +
            ") had gone out: whether the unit took it is not known. Steps not sent: 1. Plug it in "
            "again: it is read again, and the form keeps what was typed.";
        QCOMPARE(harness->text("#pageError"), message);
        QVERIFY(!harness->isVisible("#command_sent_error"));
        harness->screenshot("user_save_unplugged_en");

        unit.useFirmware();
        QVERIFY(unit.plugIn());
        QVERIFY(statusIs("present"));
        QVERIFY(harness->waitFor("TR850._findUtente('" + kNewUser + "') !== undefined"));
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->takeCommands(), QStringList{"DEVCONF $$$$"});
        QCOMPARE(harness->text("#pageError"), message);

        const QStringList sent = harness->sentBy([&] { harness->click("#saveUtente"); });
        QCOMPARE(sent.first(), "CANCELLA 1234 " + kNewUser);
        QCOMPARE(sent.last(), QString("DEVCONF $$$$"));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QVERIFY(!harness->isVisible("#pageError"));
        bool ringKept = false;
        for (const UnitRing &ring : unit.configuration().squilli)
            ringKept = ringKept || (ring.numero == kNewUser && ring.n == "4");
        QVERIFY(ringKept);
    }
};

TR850_TEST_MAIN(TestConnection)
#include "test_e2e_connection.moc"
