#pragma once

#include "bundle.h"
#include "unitsupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>

class MainWindow;
class QFileDialog;
class PortEnumerator;
class QWebView;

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

// Saves the view as name.png in the screenshot folder; the file is written in the background.
void saveScreenshot(QWebView *view, const QString &name);
// Returns once every screenshot asked for is on disk.
void waitForScreenshots();

// A test's main(): an isolated environment first, then the application object.
#define TR850_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[]) {                                                             \
        linkBundle();                                                                              \
        IsolatedEnvironment environment;                                                           \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        const int failures = QTest::qExec(&test, argc, argv);                                      \
        waitForScreenshots();                                                                      \
        return failures;                                                                           \
    }
