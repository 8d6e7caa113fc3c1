/*
 * Turns calls of a test into mouse and key events on the console window, and reads the results
 * back from its page's elements. Sending builds on typing, and typing on clicking, so a selector
 * that finds nothing makes each of them return false before any key is pressed. The window is
 * borrowed from the main window and not deleted here, so a ConsoleView is of use only as long as
 * that console exists.
 */
#include "consoleview.h"

#include "console_window.h"
#include "main_window.h"
#include "testsupport.h"

#include <QWebElement>
#include <QWebFrame>

ConsoleView::ConsoleView(MainWindow &mainWindow) : console(mainWindow.console()) {}

QVariant ConsoleView::js(const QString &script) {
    return evaluate(console, script);
}

bool ConsoleView::waitFor(const QString &condition, int timeoutMs) {
    return QTest::qWaitFor([&] { return js(condition).toBool(); }, timeoutMs);
}

bool ConsoleView::waitForPage() {
    // A page without jQuery does not count as ready here, so the wait then runs into its time
    // limit.
    return waitFor(QStringLiteral("document.readyState === 'complete' && "
                                  "typeof jQuery !== 'undefined' && jQuery.isReady"));
}

bool ConsoleView::click(const QString &selector) {
    QWebFrame *frame = console->page()->mainFrame();
    QWebElement element = frame->findFirstElement(selector);
    if (element.isNull())
        return false;
    element.evaluateJavaScript(QStringLiteral("this.scrollIntoView(false)"));
    // The geometry counts from the top of the document, the click from the top of the window: a
    // centre at 900 with the page scrolled by 500 is clicked at 400.
    const QPoint point = element.geometry().center() - frame->scrollPosition();
    QTest::mouseClick(console, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

bool ConsoleView::type(const QString &selector, const QString &text) {
    if (!click(selector))
        return false;
    // The click leaves the caret where it hit; End moves it behind the existing text, so new text
    // is appended and not inserted.
    QTest::keyClick(console, Qt::Key_End);
    QTest::keyClicks(console, text);
    return true;
}

bool ConsoleView::send(const QString &command) {
    if (!type(QStringLiteral("#sendMessageText"), command))
        return false;
    // True means that the keys were sent, not that an answer has come; waitForRows() is there for
    // that.
    QTest::keyClick(console, Qt::Key_Return);
    return true;
}

QStringList ConsoleView::rows() {
    QStringList result;
    const QWebElementCollection list =
        console->page()->mainFrame()->findAllElements(QStringLiteral("#serialLogsTable tr"));
    for (const QWebElement &row : list) {
        // The first cell is left out: a row with the cells "1", "A" and "B" gives "A: B".
        const QWebElement sender = row.findAll(QStringLiteral("td")).at(1);
        const QWebElement message = row.findAll(QStringLiteral("td")).at(2);
        result << sender.toPlainText() + QStringLiteral(": ") + message.toPlainText();
    }
    return result;
}

bool ConsoleView::waitForRows(int count, int timeoutMs) {
    // The count is the table's total, not the number of new rows, and more rows than asked for
    // also pass.
    return waitFor(QStringLiteral("$('#serialLogsTable tr').length >= %1").arg(count), timeoutMs);
}

QStringList ConsoleView::labels() {
    // The heads come in page order and the button's text last, as it is an input whose label is
    // its value.
    return js(QStringLiteral("$('#serialLogs th').map(function () { return $(this).text(); })"
                             ".get().concat([$('#sendMessageButton').val()])"))
        .toStringList();
}

void ConsoleView::screenshot(const QString &name) {
    saveScreenshot(console, name);
}
