#pragma once

#include <QStringList>
#include <QVariant>

class MainWindow;
class Tr850Console;

// Drives the console window of a main window (a PageHarness's, say) as a user does: real
// clicks and key presses into its page, its log read as the user sees it.
class ConsoleView {
public:
    explicit ConsoleView(MainWindow &mainWindow);

    Tr850Console &window() { return *console; }

    QVariant js(const QString &script);
    bool waitFor(const QString &condition, int timeoutMs = 15000);
    // Waits until the page is ready: loaded and its document-ready handlers run.
    bool waitForPage();

    bool click(const QString &selector);
    // A click into the element, then real key presses at the end of its text.
    bool type(const QString &selector, const QString &text);
    // Types a command into the command line and presses Enter.
    bool send(const QString &command);

    // The log's rows as shown: sender and message, the message's lines joined by "\n".
    QStringList rows();
    bool waitForRows(int count, int timeoutMs = 15000);
    // The texts of the column heads and the send button.
    QStringList labels();

    void screenshot(const QString &name);

private:
    Tr850Console *console;
};
