/*
 * Drives the users list and the user page in a real window and checks three things against each
 * other: what the page shows, which command lines reach the simulated unit, and the configuration
 * the unit ends up with. Cases go through openUsers() or openUser() to a loaded page, act on it by
 * clicks or script, and usually wrap the action in sentBy() to get the lines it sent. One harness
 * is shared by the cases, so init() puts the unit's behaviour and users back before each of them.
 * The last case swaps in a harness with an English unit, which also changes the words that word()
 * returns.
 */
#include "pageharness.h"
#include "protocoltimings.h"
#include "testsupport.h"

#include <QElapsedTimer>

#include <QClipboard>
#include <QWebPage>

namespace {

// The second and third factory users. Cases rely on that order: row 2 of the fresh list is LUCIA
// and row 3 is GUARD.
const QString kLucia = QStringLiteral("+393402222222");
const QString kGuard = QStringLiteral("+393403333333");

// The users of the unit, as "name number privileges permissions ring".
QStringList unitUsers(const UnitConfiguration &unit) {
    // Six fields joined by bars, so an empty one stays visible: MARIO, who has no permissions,
    // reads "MARIO|+393401111111|3|3||1". The order is name, number, privilege, alarms,
    // permissions, ring.
    QStringList users;
    for (const UnitUser &u : unit.utenti)
        users << QStringList{u.nome, u.numero, u.livello, u.allarmi, u.permissions, u.ring}.join(
            '|');
    return users;
}

// Gives the first ring stored for the number as "output|mode", such as "4|1", or an empty string
// when there is none. A user with rings on several outputs needs a loop over squilli instead, as
// in savedUserKeepsItsRings().
QString unitRing(const UnitConfiguration &unit, const QString &numero) {
    for (const UnitRing &r : unit.squilli) {
        if (r.numero == numero)
            return r.n + '|' + r.modo;
    }
    return QString();
}

} // namespace

// The users list and the user page, used as a technician uses them, against the simulated
// unit. One window serves every case; each case starts from the unit's factory users.
class TestUsersPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;
    // The firmware language of the current harness. connectTo() sets it, and word() reads it to
    // pick the expected command words.
    UnitLanguage language = UnitLanguage::Italian;

    // Replaces the harness with one for a unit in the given language. A QVERIFY that fails in this
    // or another helper leaves the helper and marks the case as failed, but the caller's next
    // lines still run.
    void connectTo(UnitLanguage unitLanguage) {
        language = unitLanguage;
        // Destroys the old harness first; assigning the new one directly would build it while the
        // old one was still alive.
        harness.reset();
        PageHarness::Options options;
        options.language = language;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
    }
    void openUsers() {
        QVERIFY(harness->open("users.html"));
        // The table is complete when it has one row per user in the page's own model, so rows()
        // and row clicks must come after this wait.
        QVERIFY(harness->waitFor("$('#tableUtenti tr').length === TR850.tr850.utenti.length"));
    }
    // Opens the user page from the list: a click on a cell of the user's row, or on Add.
    void openUser(const QString &numero) {
        // Starts from a freshly opened list, so it can be called from whichever page the case is
        // on. An empty number means the Add button and gives a blank form.
        openUsers();
        QString target = QStringLiteral("#addUtente");
        if (!numero.isEmpty()) {
            // Finds the row through the radio button that carries the number as its value. The
            // index counts from 0 and is -1 for an unknown number, which the check below catches.
            const int row = harness
                                ->js(QString("$('#tableUtenti tr').index($('#tableUtenti "
                                             ".icon-radio-button[value=\"%1\"]').closest('tr'))")
                                         .arg(numero))
                                .toInt();
            QVERIFY(row >= 0);
            // nth-child counts from 1, hence the added 1: LUCIA at index 1 is reached by
            // tr:nth-child(2). The first cell is used because a click on the last one marks the
            // row instead of opening the user.
            target = QString("#tableUtenti tr:nth-child(%1) td:first-child").arg(row + 1);
        }
        QVERIFY(harness->navigate([&] { harness->click(target); }));
        QCOMPARE(harness->js("location.pathname").toString(), QString("/user.html"));
        // Arriving on the page is not enough: the fields are read or changed only after the page
        // reports that it has filled them, or the filling could overwrite a case's values.
        QVERIFY(harness->waitFor("User.filled"));
    }
    // One string per table row, with the cell texts joined by bars. The last cell holds the mark
    // and no text, which is why the expected rows end in a bar.
    QStringList rows() {
        return harness
            ->js("$('#tableUtenti tr').map(function () { return "
                 "$(this).children('td').map(function () "
                 "{ return $(this).text(); }).get().join('|'); }).get()")
            .toStringList();
    }
    // Picks the command word by the unit's firmware language, not by the language the pages are
    // shown in.
    QString word(const char *italian, const char *english) const {
        return QString::fromLatin1(language == UnitLanguage::Italian ? italian : english);
    }
    // Opens the question and waits for it; the deletion itself needs a further click on Yes. A
    // user must be marked first.
    void askDelete() {
        QVERIFY(harness->click("#deleteUtente"));
        QVERIFY(harness->waitForDialog("#modalDeleteUser"));
    }
    // Changes LUCIA's name, number and ring mode in the form, saves, and returns the lines sent.
    // The ring output is left as it was, so the expected ring line still names output 2, now with
    // mode 1 in place of 3.
    QStringList changeLucia() {
        openUser(kLucia);
        harness->js("$('#nome').val('LUCIA_B'); $('#numero').val('+393409999999');"
                    "$('#squillo_modo').val('1')");
        return harness->sentBy([&] { harness->click("#saveUtente"); });
    }
    // The old number goes, the new record comes with the ring it had, and the save is checked.
    QStringList luciaChanged() const {
        // The deletion has to name the old number, since that is the one the unit knows; the lines
        // after it use the new number. The order matters: the ring lines refer to a user that the
        // addition has just created. DEVCONF then reads the unit back for the check.
        return {word("CANCELLA", "DELETE") + " 1234 " + kLucia,
                word("NUOVO", "ADD") + " 1234 +393409999999 LUCIA_B 2 1 AI1 DI1,2 DO1,3",
                word("SQUILLO", "ONRING") + " 1234 2 +393409999999 1",
                "RING 1234 +393409999999 OFF", "DEVCONF $$$$"};
    }
private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() {
        useShortProtocolTimings(1000, 50);
        connectTo(UnitLanguage::Italian);
    }
    // Qt Test runs this before each case and each data row. It undoes a behaviour set by an
    // earlier case, such as deletionDropsRings, as well as changed users, while the window itself
    // carries on.
    void init() {
        harness->unit().setBehaviour(unitBehaviourForTests());
        harness->resetUnit();
    }
    void cleanupTestCase() { harness.reset(); }

    void listShowsTheUnitsUsers() {
        openUsers();
        // The privilege column shows words for the unit's levels: 3 is Administrator, 2 is
        // Standard and 1 is Read-only.
        QCOMPARE(rows(), QStringList({"MARIO|+393401111111|Administrator|",
                                      "LUCIA|" + kLucia + "|Standard|",
                                      "GUARD|" + kGuard + "|Read-only|"}));
        QVERIFY(harness->isVisible("#addUtente"));
        harness->screenshot("users_en");
    }

    // The two rows sit on either side of the limit: with 29 users one more can be added, with 30
    // the button is gone.
    void addShowsForFewerThanThirtyUsers_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("29") << 29;
        QTest::newRow("30") << 30;
    }
    void addShowsForFewerThanThirtyUsers() {
        QFETCH(int, count);
        // The function edits the configuration the unit is reset to, before the page is opened.
        // Numbers run from +39000 to +390029 at most, so no two users share one.
        harness->resetUnit([count](UnitConfiguration &unit) {
            unit.utenti.clear();
            for (int i = 0; i < count; ++i)
                unit.utenti << UnitUser{
                    QString("+3900%1").arg(i), QString("USER_%1").arg(i), "1", "0", "0", "0", ""};
        });
        openUsers();
        QCOMPARE(rows().size(), count);
        QCOMPARE(harness->isVisible("#addUtente"), count < 30);
        harness->screenshot(QString("users_%1_en").arg(count));
    }

    void deleteRemovesOnlyTheMarkedUser() {
        openUsers();
        // With no row marked, Delete sends nothing.
        QCOMPARE(harness->sentBy([&] { harness->click("#deleteUtente"); }), QStringList());

        // Marks row 2 and then row 3. The second mark must take the first away, leaving GUARD as
        // the one checked button and the other two unchecked.
        QVERIFY(harness->click("#tableUtenti tr:nth-child(2) td:last-child"));
        QVERIFY(harness->click("#tableUtenti tr:nth-child(3) td:last-child"));
        QCOMPARE(harness
                     ->js("$('#tableUtenti .checked').map(function () { return "
                          "$(this).attr('value'); }).get()")
                     .toStringList(),
                 QStringList{kGuard});
        QCOMPARE(harness->js("$('#tableUtenti .unchecked').length").toInt(), 2);
        // A click on the mark cell must not also count as a click on the row, which would open the
        // user page.
        QCOMPARE(harness->js("location.pathname").toString(), QString("/users.html"));
        harness->screenshot("users_marked_en");

        // Nothing goes before the question, which names the user, is answered.
        QCOMPARE(harness->sentBy([&] { askDelete(); }), QStringList());
        QCOMPARE(harness->text("#modalDeleteUserQuestion"),
                 "Delete the user GUARD (" + kGuard + ") from the unit?");
        harness->screenshot("users_delete_question_en");
        // Answering No closes the dialog without a command. The wait is inside the measured
        // action, so a line sent while the dialog closes would be caught too.
        QCOMPARE(harness->sentBy([&] {
            harness->click("#modalDeleteUserNo");
            QVERIFY(harness->waitForDialogClosed("#modalDeleteUser"));
        }),
                 QStringList());
        // GUARD is not marked again here: the mark has to outlast the refused question for this
        // second one to lead to the deletion.
        askDelete();
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDeleteUserYes"); }),
                 QStringList({"CANCELLA 1234 " + kGuard, "DEVCONF $$$$"}));
        QVERIFY(harness->waitForDialogClosed("#modalDeleteUser"));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        // The list is compared without being reopened, so the page itself must have dropped the
        // row after the unit was read back.
        QCOMPARE(rows(), QStringList({"MARIO|+393401111111|Administrator|",
                                      "LUCIA|" + kLucia + "|Standard|"}));
        QCOMPARE(harness->unit().configuration().utenti.size(), 2);
        // Searches the text of the remaining users for the number, so GUARD may not survive under
        // another name either.
        QVERIFY(!unitUsers(harness->unit().configuration()).join(' ').contains(kGuard));
    }

    // On a unit that drops a deleted user's rings with it, the deletion is all the check
    // finds: the rings going is no change the unit made by itself.
    void deletionOnAUnitThatDropsTheRings() {
        // Starts from the test defaults and changes one trait; init() puts the defaults back for
        // the next case.
        UnitBehaviour behaviour = unitBehaviourForTests();
        behaviour.deletionDropsRings = true;
        harness->unit().setBehaviour(behaviour);
        openUsers();
        QVERIFY(harness->click("#tableUtenti tr:nth-child(3) td:last-child"));
        askDelete();
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDeleteUserYes"); }),
                 QStringList({word("CANCELLA", "DELETE") + " 1234 " + kGuard, "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        // A page that took the vanished rings for a foreign change would show an error here; its
        // text is printed if the check fails.
        QVERIFY2(!harness->isVisible("#pageError"), qPrintable(harness->text("#pageError")));
        QCOMPARE(unitRing(harness->unit().configuration(), kGuard), QString());
    }

    void rowOpensTheUser() {
        openUser(kLucia);
        QCOMPARE(harness->value("#nome"), QString("LUCIA"));
        QCOMPARE(harness->value("#numero"), kLucia);
        QCOMPARE(harness->value("#allarmi"), QString("1"));
        QCOMPARE(harness->value("#livello"), QString("2"));
        QVERIFY(harness->isVisible(".fHook_abilitazioni"));
        // The unit's short form "AI1 DI1,2 DO1,3" must open out into five options, each with the
        // label the unit gives that input or output.
        QCOMPARE(harness
                     ->js("$('#abilitazioni option').map(function () { return this.value + '=' + "
                          "$(this).text(); }).get()")
                     .toStringList(),
                 QStringList({"AI1=LEVEL", "DI1=DOOR", "DI2=ALARM_IN", "DO1=PUMP", "DO3=LIGHT"}));
        // The form shows the ring stored for LUCIA, mode 3 on output 2. The separate ring switch
        // below is off, which a save sends as RING ... OFF.
        QCOMPARE(harness->value("#squillo_modo"), QString("3"));
        QCOMPARE(harness->value("#squillo_n"), QString("2"));
        QVERIFY(!harness->js("$('#ring').prop('checked')").toBool());
        // The variables' two lists side by side, each under its heading, inside the form.
        QVERIFY(
            harness
                ->js("(function (a, b, ha, hb, form) {"
                     "  return a.offset().top === b.offset().top &&"
                     "    a.offset().left === ha.offset().left && b.offset().left === "
                     "hb.offset().left &&"
                     "    b.offset().left + b.outerWidth() <= form.offset().left + "
                     "form.outerWidth(); })"
                     "($('#availableInputs'), $('#abilitazioni'), $('.multiBoxHeader > "
                     "span').first(),"
                     " $('.multiBoxHeader > span').last(), $('#availableInputs').closest('form'))")
                .toBool());
        harness->screenshot("user_en");
    }

    void newUserIsAdded() {
        openUser(QString());
        QCOMPARE(harness->value("#nome"), QString());
        // The variables stay hidden until a privilege that uses them is chosen; the script below
        // does that by setting level 2.
        QVERIFY(!harness->isVisible(".fHook_abilitazioni"));
        QVERIFY(harness->type("#nome", "ANNA_1"));
        // Setting a value by script raises no event, so change() is called where the page has to
        // react. Level 2 must be in force before the click below, because it shows the variable
        // lists and their buttons.
        harness->js(
            "$('#numero').val('+39333555'); $('#allarmi').val('3'); "
            "$('#livello').val('2').change();"
            "$('#availableInputs').val(['AI1', 'DO2']); $('#squillo_modo').val('1').change(); "
            "$('#squillo_n').val('4').change()");
        // Moves the selected AI1 and DO2 into the user's own list. The save takes the variables
        // from there, as the "AI1 DO2" in the expected line shows.
        QVERIFY(harness->click(".multiBoxBody button:first-child"));
        QVERIFY(harness->click("#ring"));
        harness->screenshot("user_new_en");
        QElapsedTimer clock;
        clock.start();
        // A new user has no old record, so no deletion comes first. In the addition, "2 3" is the
        // privilege followed by the alarms.
        QCOMPARE(
            harness->sentBy([&] { harness->click("#saveUtente"); }),
            QStringList({"NUOVO 1234 +39333555 ANNA_1 2 3 AI1 DO2", "SQUILLO 1234 4 +39333555 1",
                         "RING 1234 +39333555 ON", "DEVCONF $$$$"}));
        // Four lines are sent, so a save that sat out the full reply window for each would take at
        // least four windows. Finishing sooner shows that a completed reply ends the wait. The
        // limit has no meaning for a unit that leaves some commands without a completed reply.
        if (harness->unitCompletesEveryCommand())
            QVERIFY2(clock.elapsed() < 4 * protocolTimings().replyWindowMs,
                     qPrintable(QString::number(clock.elapsed())));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        const UnitConfiguration &unit = harness->unit().configuration();
        QCOMPARE(unitUsers(unit).last(), QString("ANNA_1|+39333555|2|3|AI1 DO2|1"));
        QCOMPARE(unitRing(unit, "+39333555"), QString("4|1"));
        // The page now treats the added user as the current one, so later work on it refers to the
        // number just saved.
        QCOMPARE(harness->js("localStorage.getItem('currentUserNumber')").toString(),
                 QString("+39333555"));
    }

    // The old number goes, the new record comes with its ring; a second save replaces it again.
    void changedUserIsReplaced() {
        QCOMPARE(changeLucia(), luciaChanged());
        const UnitConfiguration &unit = harness->unit().configuration();
        // Deleting and adding moves the user to the end: GUARD goes up to second place and LUCIA_B
        // comes last.
        QCOMPARE(unitUsers(unit),
                 QStringList({"MARIO|+393401111111|3|3||1", "GUARD|" + kGuard + "|1|2|DO2|1",
                              "LUCIA_B|+393409999999|2|1|AI1 DI1,2 DO1,3|0"}));
        QCOMPARE(unitRing(unit, "+393409999999"), QString("2|1"));

        // The check of the save found the unit's dump in agreement with the form.
        QVERIFY(harness->isVisible("#command_sent_ok"));
        // Looks the user up in the page's model, which was read again from the unit after the
        // save, and compares it field by field with what the form still shows.
        const QVariantMap user = harness->js("TR850._findUtente('+393409999999')").toMap();
        for (const char *field : {"nome", "numero", "allarmi", "livello"})
            QCOMPARE(user.value(field).toString(), harness->value(QString("#") + field));
        QCOMPARE(
            user.value("abilitazioni").toStringList(),
            harness->js("$('#abilitazioni option').map(function () { return this.value; }).get()")
                .toStringList());

        // The second save runs on the same open form. It must delete +393409999999, not the number
        // the form was opened with, or the unit would be left with the wrong record.
        harness->js("$('#allarmi').val('2')");
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }),
                 QStringList({"CANCELLA 1234 +393409999999",
                              "NUOVO 1234 +393409999999 LUCIA_B 2 2 AI1 DI1,2 DO1,3",
                              "SQUILLO 1234 2 +393409999999 1", "RING 1234 +393409999999 OFF",
                              "DEVCONF $$$$"}));
        QCOMPARE(harness->unit().configuration().utenti.size(), 3);
    }

    // A unit may drop a user's rings when it deletes the user: a user saved again under its
    // number keeps its rings on every output, whichever the unit does.
    void savedUserKeepsItsRings_data() {
        QTest::addColumn<bool>("dropsRings");
        QTest::newRow("a unit that keeps a deleted user's rings") << false;
        QTest::newRow("a unit that drops them") << true;
    }
    void savedUserKeepsItsRings() {
        QFETCH(bool, dropsRings);
        UnitBehaviour behaviour = unitBehaviourForTests();
        behaviour.deletionDropsRings = dropsRings;
        harness->unit().setBehaviour(behaviour);
        // Gives LUCIA a second ring, mode 2 on output 1, ahead of the factory one, mode 3 on
        // output 2.
        harness->resetUnit([](UnitConfiguration &unit) {
            unit.squilli.prepend(UnitRing{"1", kLucia, "2"});
        });
        openUser(kLucia);
        // The form has room for one ring and shows the first in the unit's list, so the ring on
        // output 2 is out of the user's sight during this save.
        QCOMPARE(harness->value("#squillo_n"), QString("1"));
        harness->js("$('#nome').val('LUCIA_B')");
        // Both rings are sent again, the hidden one included. The lines are the same for both
        // kinds of unit, so the page need not know whether the deletion dropped them.
        QCOMPARE(
            harness->sentBy([&] { harness->click("#saveUtente"); }),
            QStringList({word("CANCELLA", "DELETE") + " 1234 " + kLucia,
                         word("NUOVO", "ADD") + " 1234 " + kLucia + " LUCIA_B 2 1 AI1 DI1,2 DO1,3",
                         word("SQUILLO", "ONRING") + " 1234 1 " + kLucia + " 2",
                         word("SQUILLO", "ONRING") + " 1234 2 " + kLucia + " 3",
                         "RING 1234 " + kLucia + " OFF", "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#command_sent_ok"));
        QVERIFY2(!harness->isVisible("#pageError"), qPrintable(harness->text("#pageError")));
        QStringList rings;
        for (const UnitRing &r : harness->unit().configuration().squilli) {
            if (r.numero == kLucia)
                rings << r.n + '|' + r.modo;
        }
        // Sorted because the order of the unit's list is not what is tested; two entries also show
        // that no ring was doubled on a unit that had kept them.
        rings.sort();
        QCOMPARE(rings, QStringList({"1|2", "2|3"}));
    }

    void variablesShowInTextOrder() {
        // Inputs 2 and 10 are added so that the permissions have labels to show. As text, AI10
        // comes before AI2 because "1" sorts before "2"; by number it would be the other way
        // round.
        harness->resetUnit([](UnitConfiguration &unit) {
            unit.ais << UnitAnalogInput{"2", "PRESS", 0, 100, "0", "bar", "1"}
                     << UnitAnalogInput{"10", "FLOW", 0, 100, "0", "l", "2"};
            unit.utenti[1].permissions = "DI2 AI10,2";
        });
        openUser(kLucia);
        QCOMPARE(harness
                     ->js("$('#abilitazioni option').map(function () { return this.value + '=' + "
                          "$(this).text(); }).get()")
                     .toStringList(),
                 QStringList({"AI10=FLOW", "AI2=PRESS", "DI2=ALARM_IN"}));
    }

    // A variable list moved earlier goes with the standard privilege (administrators alike:
    // the page script tests show it).
    void readOnlyUserSavesNoVariables() {
        openUser(kLucia);
        // The variables are still in the form's list when level 1 hides it, so the save has to
        // leave them out by the privilege and not by an empty list.
        harness->js("$('#livello').val('1').change()");
        QVERIFY(!harness->isVisible(".fHook_abilitazioni"));
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }).value(1),
                 QString("NUOVO 1234 %1 LUCIA 1 1 ").arg(kLucia));
        QCOMPARE(unitUsers(harness->unit().configuration()).last(),
                 QString("LUCIA|%1|1|1||0").arg(kLucia));
    }

    // Each row names the field left empty and the one filled in, so that a single missing value is
    // what stops the save.
    void emptyNameOrNumberSendsNothing_data() {
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("filled");
        QTest::newRow("name") << "nome"
                              << "numero";
        QTest::newRow("number") << "numero"
                                << "nome";
    }
    void emptyNameOrNumberSendsNothing() {
        QFETCH(QString, empty);
        QFETCH(QString, filled);
        openUser(QString());
        QVERIFY(harness->type("#" + filled, "123"));
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }), QStringList());
        // The page moves the focus to the field that still needs a value.
        QCOMPARE(harness->js("document.activeElement.id").toString(), empty);
    }

    // The unit would put the saved user in the place of the user who has the number.
    void anotherUsersNumberIsRefused_data() {
        // An empty "edited" opens the blank form; otherwise that user's form is opened and given
        // the number of "holder".
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("holder");
        QTest::newRow("new user") << QString() << kLucia << "LUCIA";
        QTest::newRow("changed user") << kLucia << kGuard << "GUARD";
    }
    void anotherUsersNumberIsRefused() {
        QFETCH(QString, edited);
        QFETCH(QString, numero);
        QFETCH(QString, holder);
        openUser(edited);
        harness->js(QString("$('#nome').val('EVE'); $('#numero').val('%1')").arg(numero));
        // The refusal has to come before the first command. For a changed user a save starts with
        // the deletion, so a later check would already have cost the unit a record.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }), QStringList());
        QCOMPARE(harness->text("#pageError"),
                 QString("The user %1 already has the number %2, and the unit would replace that "
                         "user. Give this user another number.")
                     .arg(holder, numero));
        QCOMPARE(unitUsers(harness->unit().configuration()).size(), 3);
        harness->screenshot(edited.isEmpty() ? "user_number_taken_new_en"
                                             : "user_number_taken_changed_en");
    }

    void pastedNumberIsRefused() {
        openUser(QString());
        QVERIFY(harness->type("#nome", "ANNA"));
        // The space makes the text unfit for a number. The paste must be refused whole: the field
        // stays empty and is not left with "+39333" or a part of it.
        QApplication::clipboard()->setText("+39 333");
        // Gives the field the focus, which is where the paste action puts the clipboard's text.
        QVERIFY(harness->click("#numero"));
        harness->window().triggerPageAction(QWebPage::Paste);
        QCOMPARE(harness->value("#numero"), QString());
        QVERIFY(harness->isVisible("#numero + .keyRefused"));
        // Put there around the filter, it is refused at save.
        harness->js("$('#numero').val('+39 333')");
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }), QStringList());
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY2(harness->text("#pageError").contains("\"Phone number\""),
                 qPrintable(harness->text("#pageError")));
        harness->screenshot("user_refused_en");
    }

    // The unit takes the deletion and then stays silent to the addition: the unit is read
    // again, the user is gone from it, the page says so and keeps the form; the next save
    // adds the user without a deletion.
    void saveFailingAfterTheDeletion() {
        openUser(kLucia);
        harness->js("$('#nome').val('LUCIA_2')");
        SimulatedUnit &unit = harness->unit();
        // A default Reply stands for silence, and is given to the addition alone; other lines go
        // on to the simulated firmware, so the deletion and the dump work as usual.
        unit.setCommandHandler([&unit](const QString &line) {
            return line.startsWith("NUOVO") ? Reply() : unit.firmwareReply(line);
        });
        // The ring lines are missing because the save stops at the unanswered addition. The dump
        // is still requested, since the page has to learn what the unit now holds.
        QCOMPARE(
            harness->sentBy([&] { harness->click("#saveUtente"); }),
            QStringList({"CANCELLA 1234 " + kLucia,
                         "NUOVO 1234 " + kLucia + " LUCIA_2 2 1 AI1 DI1,2 DO1,3", "DEVCONF $$$$"}));
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY2(harness->text("#pageError")
                     .contains(kLucia + " is not on the unit until Save succeeds"),
                 qPrintable(harness->text("#pageError")));
        QCOMPARE(harness->value("#nome"), QString("LUCIA_2"));
        QCOMPARE(unit.configuration().utenti.size(), 2);
        // The model must have lost the user as well: that is how the next save can know there is
        // nothing to delete.
        QVERIFY(harness->js(QString("TR850._findUtente('%1') === undefined").arg(kLucia)).toBool());
        harness->screenshot("user_not_on_unit_en");

        // Ends the silence, so the second save can succeed from the same form.
        unit.useFirmware();
        // No deletion this time, but the ring on output 2 with mode 3 is still sent, although the
        // user it belonged to is gone from the model.
        QCOMPARE(harness->sentBy([&] { harness->click("#saveUtente"); }),
                 QStringList({"NUOVO 1234 " + kLucia + " LUCIA_2 2 1 AI1 DI1,2 DO1,3",
                              "SQUILLO 1234 2 " + kLucia + " 3", "RING 1234 " + kLucia + " OFF",
                              "DEVCONF $$$$"}));
        QVERIFY(!harness->isVisible("#pageError"));
        QCOMPARE(unitUsers(unit.configuration()).last(),
                 QString("LUCIA_2|%1|2|1|AI1 DI1,2 DO1,3|0").arg(kLucia));
        openUsers();
        QCOMPARE(rows(), QStringList({"MARIO|+393401111111|Administrator|",
                                      "GUARD|" + kGuard + "|Read-only|",
                                      "LUCIA_2|" + kLucia + "|Standard|"}));
    }

    void pagesInItalian() {
        QVERIFY(harness->chooseLanguage("it"));
        openUsers();
        harness->screenshot("users_it");
        openUser(kLucia);
        QCOMPARE(harness->value("#saveUtente"), QString("Salva"));
        harness->screenshot("user_it");
        harness->js("$('#livello').val('3').change()");
        harness->screenshot("user_administrator_it");
        // The window is shared between cases, so English is put back before this one ends.
        QVERIFY(harness->chooseLanguage("en"));
    }

    // Last: a unit with English firmware takes the same saves in its own words.
    void englishFirmware() {
        // Builds a new window and unit and leaves "language" at English, so from here on word()
        // returns the English words.
        connectTo(UnitLanguage::English);
        harness->resetUnit();
        openUsers();
        QVERIFY(harness->click("#tableUtenti tr:nth-child(3) td:last-child"));
        askDelete();
        QCOMPARE(harness->sentBy([&] { harness->click("#modalDeleteUserYes"); }),
                 QStringList({"DELETE 1234 " + kGuard, "DEVCONF $$$$"}));
        QVERIFY(harness->waitForDialogClosed("#modalDeleteUser"));
        // The same helpers as for the Italian unit. Three words differ (DELETE, ADD, ONRING),
        // while RING and DEVCONF are the same in both languages.
        QCOMPARE(changeLucia(), luciaChanged());
        QCOMPARE(unitUsers(harness->unit().configuration()),
                 QStringList({"MARIO|+393401111111|3|3||1",
                              "LUCIA_B|+393409999999|2|1|AI1 DI1,2 DO1,3|0"}));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included after it.
TR850_TEST_MAIN(TestUsersPages)
#include "test_e2e_users.moc"
