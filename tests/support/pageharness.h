#pragma once

#include "dumpwriter.h"
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitsupport.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// The one driver of the pages: the real main window, offscreen, against a simulated unit on a
// pseudo-terminal. Create it inside a process that runs through TR850_TEST_MAIN (or that made
// an IsolatedEnvironment), so the settings store and web storage are temporary.
//
// It never sleeps for a fixed time: every wait is for a condition of the page, the window or
// the unit, with the event loop running meanwhile. A page counts as ready once it has loaded
// and its document-ready handlers have run; unless told otherwise, every page it opens is
// saved as a screenshot.
class PageHarness {
public:
    struct Options {
        UnitLanguage language = UnitLanguage::Italian;
        LineBreaks breaks = LineBreaks::Lf;
        bool firstStart = false;        // empty the settings store: the tutorial comes first
        bool screenshotEachPage = true; // save every page opened, as screenshot() does
        bool systemPorts = false;       // list the system's serial ports too, as --simulate does
        UnitBehaviour behaviour = unitBehaviourForTests();
    };

    PageHarness();
    explicit PageHarness(const Options &options);
    ~PageHarness();

    SimulatedUnit &unit() { return *simulatedUnit; }
    // Whether the unit prints its completion text after every command: then each exchange
    // ends at it, long before its reply window.
    bool unitCompletesEveryCommand() const {
        return simulatedUnit->behaviour().completion == UnitBehaviour::Completion::EveryCommand;
    }
    MainWindow &window() { return *mainWindow; }
    // The port list the window sees: the unit's port, and whatever a test adds or removes.
    SimulatedPortEnumerator &ports() { return *portList; }

    // Opens the main window (on the general page, or the tutorial on a first start), with
    // nothing in the pages' storage.
    bool start();
    // Loads a page of the bundle, e.g. "info.html", and waits until it is ready.
    bool open(const QString &page);
    // Closes and opens the window again on the same stores, as a new run of the program.
    bool restart();
    // Runs an action that leads to another page (a link, a script) and waits until that page
    // is ready.
    bool navigate(const std::function<void()> &action);
    bool reload();
    // Empties the pages' local and session storage and reloads: the page as on a first start,
    // with the port dialog open.
    bool clearStorage();

    // Confirms the port dialog as the user does (opening it with the wrench when it is closed)
    // and waits until the page has read the unit's configuration; true when the read worked.
    // The commands of the read are taken.
    bool connect();

    QVariant js(const QString &script);
    bool waitFor(const QString &condition, int timeoutMs = 15000);
    // Waits until the page's model has been loaded from the unit.
    bool waitForModel(int timeoutMs = 15000);
    // Waits until the page has no exchange with the unit pending.
    bool waitForIdle(int timeoutMs = 30000);
    // Waits until the modal dialog is shown and has taken the focus (keys reach it).
    bool waitForDialog(const QString &selector, int timeoutMs = 15000);
    // Waits until the modal dialog and its backdrop are gone.
    bool waitForDialogClosed(const QString &selector, int timeoutMs = 15000);
    // Runs a script whose value is a jQuery promise and waits for it to settle: "done", or
    // "fail: " and the message (or "pending" when the time ran out).
    QString outcomeOf(const QString &promiseScript, int timeoutMs = 15000);
    // Opens the language menu and picks a language ("en", "it", "de").
    bool chooseLanguage(const QString &code);

    // A real mouse click on the middle of the first element the selector finds.
    bool click(const QString &selector);
    // A click into the element, then real key presses at the end of its text.
    bool type(const QString &selector, const QString &text);
    // A real key press and release, to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QString value(const QString &selector);
    QString text(const QString &selector);
    bool isVisible(const QString &selector);

    // The unit back to its firmware and its factory configuration (changed as a case needs),
    // and the model the page would read from it stored, as its last dump left it.
    void resetUnit(const std::function<void(UnitConfiguration &)> &change = {});
    // Command lines the unit received since the last call.
    QStringList takeCommands();
    // What one user action sent to the unit, once the page is idle again.
    QStringList sentBy(const std::function<void()> &action);
    // Saves the window as name.png in the screenshot folder.
    void screenshot(const QString &name);
    // Real key presses of the text, to whatever has the focus (where the caret or selection is).
    void typeKeys(const QString &text);

private:
    void screenshotPage();
    static void forgetStoredPages();
    bool waitForPageReady();
    QPoint centreOf(const QString &selector);

    Options options;
    std::unique_ptr<SimulatedUnit> simulatedUnit;
    std::shared_ptr<SimulatedPortEnumerator> portList;
    std::unique_ptr<MainWindow> mainWindow;
    int commandsSeen = 0;
};
