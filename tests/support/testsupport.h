#pragma once

#include "protocoltimings.h"

#include <QApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>

class MainWindow;
class QFileDialog;
class PortEnumerator;
class QWebView;

// Gives a test process its own settings store, web storage and home folder, so no test
// reads or writes the user's. Create it before the application object.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    QString path() const { return home.path(); }

private:
    QTemporaryDir home;
};

// Catches the program's debug lines (and the pages' script console, which goes there too).
// Create it once the test runner has started (in a test function or initTestCase): the
// runner installs its own message handler when it starts and would replace this one.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    QStringList categories() const; // the logging category of each line, in the same order
    bool contains(const QString &text) const;
    QStringList scriptErrors() const; // lines that the pages' script console wrote
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    static LogCapture *active;
    mutable QMutex mutex;
    QStringList captured;
    QStringList capturedCategories;
    QtMessageHandler previous;
};

// How long a test waits for a condition (QTest::qWaitFor) before it counts as failed.
constexpr int kConditionLimitMs = 10000;

// Answers the file dialog that the next action opens, as a user does, once the dialog runs
// its modal loop; it lives as long as the object.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::function<void(QFileDialog *)> answer);

private:
    QTimer poll;
};

// Waits for the next load to finish: call it right after starting the load, before the
// event loop runs again.
bool waitForLoad(QWebView *view, int timeoutMs = 10000);
// The value of a script in the view's page; a jQuery object or DOM node gives no value.
QVariant evaluate(QWebView *view, const QString &script);

// The pages at the top of the resource bundle ("general_basic.html", ...), sorted.
QStringList bundlePages();

// Stores the tutorial switch off, as after a first start: windows open on the general page.
void skipTutorialOnStart();
// A main window on the general page, shown and loaded; null when the page did not load.
std::unique_ptr<MainWindow> openMainWindow(std::shared_ptr<const PortEnumerator> ports);

// Shortens the protocol waits for this test process.
void useShortProtocolTimings(int replyWindowMs = 600, int discardPauseMs = 100);
// The firmware upgrade's waits cut to a few milliseconds, with reply windows that still leave
// room for a simulated unit sharing the GUI thread.
UpgradeTimings shortUpgradeTimings();
void useUpgradeTimings(const UpgradeTimings &timings);

// Saves the view as name.png in the screenshot folder; the file is written in the background.
void saveScreenshot(QWebView *view, const QString &name);
// Returns once every screenshot asked for is on disk.
void waitForScreenshots();

// A test's main(): an isolated environment first, then the application object.
#define TR850_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[]) {                                                             \
        IsolatedEnvironment environment;                                                           \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        const int failures = QTest::qExec(&test, argc, argv);                                      \
        waitForScreenshots();                                                                      \
        return failures;                                                                           \
    }
