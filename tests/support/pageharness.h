#pragma once

#include "dumpwriter.h"
#include "main_window.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"

#include <QStringList>
#include <QVariant>
#include <memory>

// End-to-end driver of the real main window, offscreen, against a simulated unit on a
// pseudo-terminal. Create it inside a test process that runs through TR850_TEST_MAIN, so the
// settings store and web storage are temporary. Every page it opens is saved as a screenshot.
class PageHarness {
public:
    struct Options {
        UnitLanguage language = UnitLanguage::Italian;
        LineBreaks breaks = LineBreaks::Lf;
        bool firstStart = false; // keep the settings store empty: the tutorial comes first
    };

    PageHarness();
    explicit PageHarness(const Options &options);
    ~PageHarness();

    SimulatedUnit &unit() { return *simulatedUnit; }
    MainWindow &window() { return *mainWindow; }

    // Opens the main window (on the general page, or the tutorial on a first start).
    bool start();
    // Loads a page of the bundle, e.g. "info.html", and waits until it has loaded.
    bool open(const QString &page);
    // Closes and opens the window again on the same stores, as a new run of the program.
    bool restart();

    QVariant js(const QString &script);
    bool waitFor(const QString &condition, int timeoutMs = 15000);
    // Waits until the page's model has been loaded from the unit.
    bool waitForModel(int timeoutMs = 15000);
    // Waits until the page has no exchange with the unit pending.
    bool waitForIdle(int timeoutMs = 30000);
    // Opens the language menu and picks a language ("en", "it", "de").
    bool chooseLanguage(const QString &code);

    // A real mouse click on the middle of the first element the selector finds.
    bool click(const QString &selector);
    // A click into the element, then real key presses at the end of its text.
    bool type(const QString &selector, const QString &text);
    QString value(const QString &selector);
    QString text(const QString &selector);
    bool isVisible(const QString &selector);

    // Command lines the unit received since the last call.
    QStringList takeCommands();
    void screenshot(const QString &name);

private:
    QPoint centreOf(const QString &selector);
    void settle();

    Options options;
    std::unique_ptr<SimulatedUnit> simulatedUnit;
    std::shared_ptr<SimulatedPortEnumerator> ports;
    std::unique_ptr<MainWindow> mainWindow;
    int commandsSeen = 0;
};
