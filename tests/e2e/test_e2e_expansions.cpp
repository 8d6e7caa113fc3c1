/*
 * Drives the web pages that list and add expansion modules, and checks three things against each
 * other: what the page shows, which commands reach the simulated unit, and what the unit's
 * configuration holds afterwards. A case goes in through openList or openAddPage, acts on the page
 * and compares the commands collected by sentBy. Qt Test runs the slots in the order they are
 * declared; init puts the unit back before each one, but the window carries over. A case that
 * changes the page's password or language therefore restores it, and the case that replaces the
 * harness stands last.
 */
#include "pageharness.h"
#include "testsupport.h"

#include <QClipboard>
#include <QWebPage>

namespace {

// The unit's modules, as "type|address|configuration".
QStringList unitModules(const UnitConfiguration &unit) {
    // Read from the simulated unit rather than from the page's model, so a check made with it
    // shows what the unit took. A KM740 at address 30 with byte 89 gives "10|30|89"; a unit
    // without modules gives an empty list.
    QStringList modules;
    for (const UnitExpansion &e : unit.espansioni)
        modules << QStringList{e.tipo, e.indirizzo, e.km740Config}.join('|');
    return modules;
}

} // namespace

// The expansions list and the add-expansion page, used as a technician uses them, against
// the simulated unit: a 16-input module at address 11 and a KM740 at 12 whose inputs are
// PT100, NTC, 0-10V, NTC (4 to 1). One window serves every case; each starts from those.
class TestExpansionsPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    void connectTo(UnitLanguage unitLanguage) {
        // The old harness goes first: assigning the new one directly would build it while the old
        // window and unit still existed, since make_unique runs before the assignment frees the
        // previous object.
        harness.reset();
        PageHarness::Options options;
        options.language = unitLanguage;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
    }
    // Rows are counted against the page's model, not a fixed number, so the same wait serves a
    // list that a case has added to. A failed QVERIFY returns from this helper only; the calling
    // case runs on, already marked as failed.
    void openList() {
        QVERIFY(harness->open("expansions.html"));
        QVERIFY(
            harness->waitFor("$('#tableEspansioni tr').length === TR850.tr850.espansioni.length"));
    }
    // Opens the add page from the list, with Add or a click on the row of the module at this
    // address; gives what the page sent on its way in.
    QStringList openAddPage(const QString &address = QString()) {
        openList();
        const QString target =
            address.isEmpty() ? QString("#addExpansion") : "#esp" + address + " td:first-child";
        // QVERIFY and QCOMPARE expand to a plain return, which a function returning a QStringList
        // cannot hold; inside the void lambda they compile. The page change happens within sentBy,
        // so commands sent as the add page opens are counted.
        return harness->sentBy([&] {
            QVERIFY(harness->navigate([&] { harness->click(target); }));
            QCOMPARE(harness->js("location.pathname").toString(), QString("/add_expansion.html"));
        });
    }
    QStringList inputs() {
        // $.map drops null results, so String() keeps a list without a selection as the text
        // "null" and the answer at four entries. The order, input 4 down to input 1, is that of
        // the bits in the module's byte, highest first.
        return harness
            ->js("$.map(['ai4', 'ai3', 'ai2', 'ai1'], function (id) { return String($('#' + "
                 "id).val()); })")
            .toStringList();
    }
    // The title is compared with the translation of its key, so this works in whichever language
    // the page is in. The type list gives way to a fixed field and the address is locked.
    bool inModifyMode() {
        return harness->text(".h3-top span") ==
                   harness->js("i18n.t('modify_expansion')").toString() &&
               !harness->isVisible("#espansione_tipo") &&
               harness->isVisible("#espansione_tipo_fake") &&
               harness->js("$('#espansione_indirizzo').prop('readonly')").toBool();
    }
    void askDeleteAll() {
        QVERIFY(harness->click("#deleteAllExpansions"));
        QVERIFY(harness->waitForDialog("#modalDeleteAll"));
    }
    void waitForQuestionGone() { QVERIFY(harness->waitForDialogClosed("#modalDeleteAll")); }
    // Saves a KM740 at address 30. Each list holds two bits: 10, 00, 10, 01 for inputs 4 to 1 make
    // 10001001, the hexadecimal 89 that callers expect in KM740SETCFG.
    QStringList addTypeTen() {
        openAddPage();
        // Setting a value with .val() raises no event; the explicit change() runs the handlers
        // that a user's choice would, and the input lists appear.
        harness->js("$('#espansione_tipo').val('10').change()");
        // The function returns a value, so QVERIFY cannot stand here. The failure travels as text
        // and shows up in the caller's comparison of commands.
        if (!harness->isVisible("#ai1"))
            return {"the input lists are hidden"};
        harness->type("#espansione_indirizzo", "30");
        harness->js(
            "$('#ai1').val('01'); $('#ai2').val('10'); $('#ai3').val('00'); $('#ai4').val('10')");
        return harness->sentBy([&] { harness->click("#addExpansion"); });
    }

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() {
        useShortProtocolTimings(1000, 50);
        connectTo(UnitLanguage::Italian);
    }
    void init() { harness->resetUnit(); }
    void cleanupTestCase() { harness.reset(); }

    void listShowsTheModules() {
        openList();
        QCOMPARE(harness
                     ->js("$('#tableEspansioni tr').map(function () { return [this.id, "
                          "$(this).attr('data-type'), "
                          "$(this).attr('data-slave-id'), $(this).css('cursor'), "
                          "$(this).text()].join('|'); }).get()")
                     .toStringList(),
                 QStringList({"esp11|1|11|default|16 digital input11",
                              "esp12|10|12|pointer|4 analog inputs black12"}));
        QCOMPARE(harness
                     ->js("[localStorage.getItem('currentExpansionSlaveID'), "
                          "localStorage.getItem('currentExpansionType')].join()")
                     .toString(),
                 QString("0,0"));
        harness->screenshot("expansions_en");
    }

    // Only the KM740 opens the page, which reads its byte back into the four lists.
    void onlyTypeTenRowsOpenTheModule() {
        openList();
        // A click on the 16-input row selects nothing: the stored type stays 0 and the list stays
        // open.
        QVERIFY(harness->click("#esp11 td:first-child"));
        QCOMPARE(harness->js("localStorage.getItem('currentExpansionType')").toString(),
                 QString("0"));
        QCOMPARE(harness->js("location.pathname").toString(), QString("/expansions.html"));

        // KM740REQCFG names the module by address; KM740GETCFG carries no address and so depends
        // on the request before it.
        QCOMPARE(openAddPage("12"), QStringList({"KM740REQCFG 1234 12", "KM740GETCFG 1234"}));
        QVERIFY(inModifyMode());
        QCOMPARE(harness->value("#espansione_tipo_fake"), QString("4 analog inputs black"));
        QCOMPARE(harness->value("#espansione_indirizzo"), QString("12"));
        QCOMPARE(inputs(), QStringList({"10", "01", "00", "01"}));
        QVERIFY(!harness->isVisible("#configureInputs"));
        harness->screenshot("add_expansion_modify_en");
    }

    void replyWithoutConfigurationLeavesTheFirstKind() {
        SimulatedUnit &unit = harness->unit();
        // KM740GETCFG is answered with the bare completion text, without a byte, while other
        // commands get the firmware's usual reply. The exchange ends normally but gives the page
        // no value to show.
        unit.setCommandHandler([&unit](const QString &line) {
            return line.startsWith("KM740GETCFG") ? completionReply(line, UnitLanguage::Italian)
                                                  : unit.firmwareReply(line);
        });
        QCOMPARE(openAddPage("12"), QStringList({"KM740REQCFG 1234 12", "KM740GETCFG 1234"}));
        QCOMPARE(inputs(), QStringList({"00", "00", "00", "00"}));
        QCOMPARE(harness->text("#ai1 option:checked"), QString("0-5V / 0-10V / 0-20mA"));
    }

    // No, the cross, Escape and a click outside send nothing; Yes deletes every module.
    void deleteAllAsksFirst() {
        openList();
        askDeleteAll();
        QCOMPARE(
            harness
                ->js(
                    "$('#modalDeleteAllList li').map(function () { return $(this).text(); }).get()")
                .toStringList(),
            QStringList({"16 digital input (11)", "4 analog inputs black (12)"}));
        harness->screenshot("expansions_delete_question_en");
        // The wait sits inside sentBy so that a command sent while the question closes is counted
        // too.
        QCOMPARE(harness->sentBy([&] {
            harness->click("#modalDeleteAllNo");
            waitForQuestionGone();
        }),
                 QStringList());
        askDeleteAll();
        QCOMPARE(harness->sentBy([&] {
            harness->click("#modalDeleteAll .close");
            waitForQuestionGone();
        }),
                 QStringList());
        askDeleteAll();
        QCOMPARE(harness->sentBy([&] {
            harness->press(Qt::Key_Escape);
            waitForQuestionGone();
        }),
                 QStringList());
        askDeleteAll();
        QCOMPARE(harness->sentBy([&] {
            // Sent to the window itself rather than through a selector, as the target is whatever
            // lies beside the dialog, here 20 pixels from the left and bottom edges.
            QTest::mouseClick(&harness->window(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(20, harness->window().height() - 20));
            waitForQuestionGone();
        }),
                 QStringList());
        QCOMPARE(unitModules(harness->unit().configuration()).size(), 2);

        askDeleteAll();
        // ESPDEL goes out without an address and so covers the whole list; DEVCONF then reads the
        // unit back.
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDeleteAllYes"); }),
                 QStringList({"ESPDEL 1234", "DEVCONF $$$$"}));
        waitForQuestionGone();
        QCOMPARE(harness->js("$('#tableEspansioni tr').length").toInt(), 0);
        QCOMPARE(unitModules(harness->unit().configuration()), QStringList());
    }

    void addTypeSevenModule() {
        QCOMPARE(openAddPage(), QStringList());
        QCOMPARE(harness->text(".h3-top span"), QString("Add expansion"));
        QVERIFY(!harness->isVisible("#espansione_tipo_fake"));
        QVERIFY(!harness->isVisible("#ai1"));
        QVERIFY(!harness->isVisible("#configureInputs"));
        harness->js("$('#espansione_tipo').val('7').change()");
        QVERIFY(harness->type("#espansione_indirizzo", "21"));
        // ESPADD carries the type, then the address. No KM740 command follows for type 7, and the
        // unit holds 00 as its configuration.
        QCOMPARE(harness->sentBy([&] { harness->click("#addExpansion"); }),
                 QStringList({"ESPADD 1234 7 21", "DEVCONF $$$$"}));
        QVERIFY(inModifyMode());
        QCOMPARE(harness->value("#espansione_tipo_fake"),
                 QString("6 digital inputs and 6 digital outputs"));
        // A saved type 7 module loses the save button; a type 10 module keeps it, as its byte can
        // be changed again.
        QVERIFY(!harness->isVisible("#addExpansion"));
        QVERIFY(harness->isVisible("#configureInputs"));
        QCOMPARE(unitModules(harness->unit().configuration()).last(), QString("7|21|00"));
        QCOMPARE(harness->js("TR850.tr850.espansioni.length").toInt(), 3);
        harness->screenshot("add_expansion_type7_saved_en");
    }

    void addTypeTenModule() {
        // No dump holds the byte: the check asks the module for it.
        QCOMPARE(addTypeTen(),
                 QStringList({"ESPADD 1234 10 30", "KM740SETCFG 1234 30 89", "DEVCONF $$$$",
                              "KM740REQCFG 1234 30", "KM740GETCFG 1234"}));
        QVERIFY(inModifyMode());
        QVERIFY(harness->isVisible("#addExpansion"));
        QVERIFY(harness->isVisible("#configureInputs"));
        QCOMPARE(unitModules(harness->unit().configuration()).last(), QString("10|30|89"));
        harness->screenshot("add_expansion_type10_saved_en");

        harness->js("$('#ai1').val('00')");
        // The module exists by now, so no ESPADD is sent. Input 1 going from 01 to 00 turns
        // 10001001 into 10001000, hence 88.
        QCOMPARE(harness->sentBy([&] { harness->click("#addExpansion"); }),
                 QStringList({"KM740SETCFG 1234 30 88", "DEVCONF $$$$", "KM740REQCFG 1234 30",
                              "KM740GETCFG 1234"}));
        QCOMPARE(unitModules(harness->unit().configuration()).last(), QString("10|30|88"));

        // A wrong password: the unit refuses the byte, and the check says so.
        harness->js("TR850.password = '9999'; $('#ai1').val('01')");
        harness->sentBy([&] { harness->click("#addExpansion"); });
        QVERIFY2(harness->text("#pageError")
                     .startsWith("The unit did not take: 4 analog inputs black (30) · Analog "
                                 "inputs configuration."),
                 qPrintable(harness->text("#pageError")));
        // The refused save asked for 89; the unit still holding 88 shows that the message matches
        // its state.
        QCOMPARE(unitModules(harness->unit().configuration()).last(), QString("10|30|88"));
        // Later cases share this window and expect the unit's own password in their commands.
        harness->js("TR850.password = '1234'");
    }

    void addAfterAModuleWasOpenedStartsInAddMode() {
        openAddPage("12");
        QVERIFY(inModifyMode());
        // The module opened before must not leave its type, address or read-only field behind when
        // Add is used next.
        QVERIFY(harness->navigate([&] { harness->click("#backEspansione"); }));
        QVERIFY(harness->waitFor(
            "location.pathname === '/expansions.html' && $('#tableEspansioni tr').length === 2"));
        QCOMPARE(harness->sentBy(
                     [&] { QVERIFY(harness->navigate([&] { harness->click("#addExpansion"); })); }),
                 QStringList());
        QCOMPARE(harness->text(".h3-top span"), QString("Add expansion"));
        QVERIFY(harness->isVisible("#espansione_tipo"));
        QVERIFY(!harness->isVisible("#espansione_tipo_fake"));
        QCOMPARE(harness->value("#espansione_indirizzo"), QString());
        QVERIFY(!harness->js("$('#espansione_indirizzo').prop('readonly')").toBool());
    }

    void emptyOrPastedAddressSendsNothing() {
        openAddPage();
        // The refused save puts the focus in the address field, and the paste below relies on
        // that: triggerPageAction acts on the focused element.
        QCOMPARE(harness->sentBy([&] { harness->click("#addExpansion"); }), QStringList());
        QCOMPARE(harness->js("document.activeElement.id").toString(),
                 QString("espansione_indirizzo"));

        QApplication::clipboard()->setText("1 2");
        harness->window().triggerPageAction(QWebPage::Paste);
        QCOMPARE(harness->value("#espansione_indirizzo"), QString());
        QVERIFY(harness->isVisible("#espansione_indirizzo + .keyRefused"));
        // Put there around the filter, it is refused at save.
        harness->js("$('#espansione_indirizzo').val('1 2')");
        QCOMPARE(harness->sentBy([&] { harness->click("#addExpansion"); }), QStringList());
        QVERIFY2(harness->text("#pageError").contains("\"Modbus address\""),
                 qPrintable(harness->text("#pageError")));
        harness->screenshot("add_expansion_refused_en");
    }

    void pagesInItalian() {
        QVERIFY(harness->chooseLanguage("it"));
        openList();
        harness->screenshot("expansions_it");
        askDeleteAll();
        harness->screenshot("expansions_delete_question_it");
        // Starts again from the list and leaves the question unanswered, so the module at 12 is
        // still there for the modify view.
        openAddPage();
        harness->js("$('#espansione_tipo').val('10').change()");
        harness->screenshot("add_expansion_it");
        openAddPage("12");
        QCOMPARE(harness->text(".h3-top span"), QString("Modifica espansione"));
        harness->screenshot("add_expansion_modify_it");
        QVERIFY(harness->chooseLanguage("en"));
    }

    // Last: a unit with English firmware takes the same commands in its own words.
    void englishFirmware() {
        connectTo(UnitLanguage::English);
        // init ran on the harness that connectTo has just replaced, so the new unit gets its
        // starting state here.
        harness->resetUnit();
        QCOMPARE(addTypeTen(),
                 QStringList({"EXPADD 1234 10 30", "KM740SETCFG 1234 30 89", "DEVCONF $$$$",
                              "KM740REQCFG 1234 30", "KM740GETCFG 1234"}));
        QCOMPARE(openAddPage("30"), QStringList({"KM740REQCFG 1234 30", "KM740GETCFG 1234"}));
        // Byte 89 split back into the pairs that addTypeTen chose, now read from the module by a
        // freshly opened page.
        QCOMPARE(inputs(), QStringList({"10", "00", "10", "01"}));
        openList();
        askDeleteAll();
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDeleteAllYes"); }),
                 QStringList({"EXPDEL 1234", "DEVCONF $$$$"}));
        QCOMPARE(unitModules(harness->unit().configuration()), QStringList());
    }
};

// The class is defined in a .cpp file, so the .moc include after this line is needed: without it
// the meta-object that Q_OBJECT declares would be missing at link time.
TR850_TEST_MAIN(TestExpansionsPages)
#include "test_e2e_expansions.moc"
