/*
 * Turns user actions into Qt mouse and key events on the main window and reads the results back
 * through scripts in its page. start() prepares the unit, the stores and the port list, then
 * restart() opens the window; the methods that touch the page need that window. open() and
 * reload() share navigate(), and the waits on page state poll a script condition through
 * waitFor(). The unit outlives each window, and commandsSeen marks how much of its command list
 * has been handed out.
 */
#include "pageharness.h"

#include "enginememory.h"
#include "qwebpagecustom.h"
#include "shellsettings.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSettings>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

namespace {

// Applies to the load and to the ready check separately, so navigate() can take up to twice this
// time.
constexpr int kPageLoadLimitMs = 15000;

// Loaded, and the document-ready handlers have run (pages without jQuery have none).
const char *const kPageReady =
    "document.readyState === 'complete' && (typeof jQuery === 'undefined' || jQuery.isReady)";

} // namespace

PageHarness::PageHarness() : PageHarness(Options()) {}

// The system's ports are put behind the simulated list only on request, so tests do not depend on
// the machine's own serial ports.
PageHarness::PageHarness(const Options &options)
    : options(options),
      simulatedUnit(std::make_unique<SimulatedUnit>(options.language, options.breaks)),
      portList(std::make_shared<SimulatedPortEnumerator>(
          options.systemPorts ? std::make_shared<SystemPortEnumerator>() : nullptr)) {
    simulatedUnit->setBehaviour(options.behaviour);
}

PageHarness::~PageHarness() {
    // The window goes first, while the port list and the unit it works with still exist.
    mainWindow.reset();
}

// The storage and settings are put in order before restart(), because the window's first page
// already depends on them.
bool PageHarness::start() {
    if (!simulatedUnit->start())
        return false;
    forgetStoredPages();
    simulatedUnit->listOn(portList);
    if (options.firstStart)
        QSettings(ShellSettings::kOrganisation, ShellSettings::kApplication).clear();
    else
        skipTutorialOnStart();
    return restart();
}

// The pages' storage outlives a window, and a run: what the windows of earlier starts in this
// process stored goes, through a page of the bundle's origin, as on a fresh installation.
void PageHarness::forgetStoredPages() {
    EngineMemory::keepLocalStorage();
    QWebPage blank;
    // Web storage is kept per origin. The base address gives this empty page the origin of the
    // bundle's pages, so the clear reaches their storage.
    blank.mainFrame()->setHtml(QString(), QUrl(QStringLiteral("qrc:/")));
    blank.mainFrame()->evaluateJavaScript(QStringLiteral("localStorage.clear();"));
}

bool PageHarness::restart() {
    // The old window is gone before the next opens, so two never share the stores and the port.
    // commandsSeen stays as it is: what the new window sends at start is returned by the next
    // takeCommands().
    mainWindow.reset();
    mainWindow = openMainWindow(portList);
    if (!mainWindow || !waitForPageReady())
        return false;
    screenshotPage();
    return true;
}

bool PageHarness::open(const QString &page) {
    return navigate([&] { mainWindow->load(QUrl(QStringLiteral("qrc:/") + page)); });
}

// The action may finish the load before it returns, so the spy is set up first and waits only if
// it is still empty. That order also guarantees a signal for last(), whose argument tells whether
// the latest load succeeded.
bool PageHarness::navigate(const std::function<void()> &action) {
    QSignalSpy loaded(mainWindow.get(), &QWebView::loadFinished);
    action();
    if ((loaded.isEmpty() && !loaded.wait(kPageLoadLimitMs)) || !loaded.last().value(0).toBool() ||
        !waitForPageReady())
        return false;
    screenshotPage();
    return true;
}

bool PageHarness::reload() {
    return navigate([&] { mainWindow->reload(); });
}

bool PageHarness::clearStorage() {
    // Not in the middle of the reading a page does at start.
    if (!waitForIdle())
        return false;
    // Clearing alone leaves what the page holds in memory; the reload makes it start from the
    // empty stores.
    js(QStringLiteral("localStorage.clear(); sessionStorage.clear();"));
    return reload();
}

bool PageHarness::waitForPageReady() {
    return waitFor(QString::fromLatin1(kPageReady), kPageLoadLimitMs);
}

bool PageHarness::connect() {
    // The page reads a unit it finds at start by itself: that reading ends first.
    if (!waitForIdle())
        return false;
    // Until a connection has worked the dialog opens by itself; else the wrench opens it.
    const bool opensItself =
        js(QStringLiteral("(function (d) { return d !== undefined && d.isShown === true; })"
                          "($('#serialPortModal').data('modal'))"))
            .toBool();
    if (!opensItself && !click(QStringLiteral("#openSerialPortModal")))
        return false;
    if (!waitForDialog(QStringLiteral("#serialPortModal")))
        return false;
    // The page hears how the read went from the model's start-up promise.
    js(QStringLiteral("window.harnessLoaded = undefined;"
                      "TR850._loadConfigurationDeferred.progress(function (ok) {"
                      "  window.harnessLoaded = ok; });"));
    // harnessLoaded stays undefined until the page reports, so a failed read (false) ends the wait
    // as well; the return value below tells the two apart.
    if (!click(QStringLiteral("#serialPortConfConnect")) ||
        !waitFor(QStringLiteral("window.harnessLoaded !== undefined")) || !waitForIdle())
        return false;
    // Drops the commands of the read, so a test that follows sees just those of its own actions.
    takeCommands();
    return js(QStringLiteral("window.harnessLoaded")).toBool() && waitForModel();
}

QVariant PageHarness::js(const QString &script) {
    return evaluate(mainWindow.get(), script);
}

// The condition runs again and again until its value converts to true, so it should only read
// state, not change it.
bool PageHarness::waitFor(const QString &condition, int timeoutMs) {
    return QTest::qWaitFor([&] { return js(condition).toBool(); }, timeoutMs);
}

// The typeof check lets pages without TR850 count as not loaded instead of raising a script error.
bool PageHarness::waitForModel(int timeoutMs) {
    return waitFor(QStringLiteral("typeof TR850 !== 'undefined' && TR850.tr850.versione.fw !== ''"),
                   timeoutMs);
}

// Idle does not mean successful: a rejected exchange counts too, as does a page without SL or one
// that has not started an exchange.
bool PageHarness::waitForIdle(int timeoutMs) {
    return waitFor(QStringLiteral("typeof SL === 'undefined' || SL._d === undefined || "
                                  "SL._d.state() !== 'pending'"),
                   timeoutMs);
}

bool PageHarness::waitForDialog(const QString &selector, int timeoutMs) {
    // The dialog takes the focus once it is fully shown: from then on Escape reaches it.
    return waitFor(QStringLiteral("(function (d) { return d.length === 1 && d.hasClass('in') &&"
                                  " d.is(':visible') && $('.modal-backdrop.in').length > 0 &&"
                                  " (d[0] === document.activeElement ||"
                                  "  $.contains(d[0], document.activeElement)); })($(%1))")
                       .arg(toScriptStringLiteral(selector)),
                   timeoutMs);
}

// The backdrop has to be gone as well, since it covers the page and would catch the next click. A
// selector that finds nothing counts as closed.
bool PageHarness::waitForDialogClosed(const QString &selector, int timeoutMs) {
    return waitFor(QStringLiteral("!$(%1).is(':visible') && $('.modal-backdrop').length === 0")
                       .arg(toScriptStringLiteral(selector)),
                   timeoutMs);
}

// The script is placed in parentheses, so it must be a single expression without a closing
// semicolon. A promise rejected with "no port" gives "fail: no port"; if time runs out, the
// initial "pending" is returned.
QString PageHarness::outcomeOf(const QString &promiseScript, int timeoutMs) {
    js(QStringLiteral("window.harnessOutcome = 'pending';"
                      "(%1).done(function () { window.harnessOutcome = 'done'; })"
                      ".fail(function (m) { window.harnessOutcome = 'fail: ' + m; });")
           .arg(promiseScript));
    waitFor(QStringLiteral("window.harnessOutcome !== 'pending'"), timeoutMs);
    return js(QStringLiteral("window.harnessOutcome")).toString();
}

// The menu is opened first so that the entry can be clicked. Comparing the start of the active
// language lets "en" match "en-US" too.
bool PageHarness::chooseLanguage(const QString &code) {
    if (!click(QStringLiteral("#navBarTopRighCorner .icon-flag")) ||
        !click(QStringLiteral("#lang_") + code))
        return false;
    return waitFor(QStringLiteral("i18n.lng().indexOf(%1) === 0").arg(toScriptStringLiteral(code)));
}

// Gives a point in the view's coordinates, or (-1, -1) when nothing matches, which click()
// recognises by the negative x.
QPoint PageHarness::centreOf(const QString &selector) {
    QWebFrame *frame = mainWindow->page()->mainFrame();
    QWebElement element = frame->findFirstElement(selector);
    if (element.isNull())
        return QPoint(-1, -1);
    // Scrolling comes before the position is read. The geometry counts from the top of the
    // document: a centre at y 1500 with the page scrolled by 1000 is clicked at y 500.
    element.evaluateJavaScript(QStringLiteral("this.scrollIntoView(false)"));
    return element.geometry().center() - frame->scrollPosition();
}

// The engine handles the press and release at once: the page's handlers have run on return.
bool PageHarness::click(const QString &selector) {
    const QPoint point = centreOf(selector);
    if (point.x() < 0)
        return false;
    QTest::mouseClick(mainWindow.get(), Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

bool PageHarness::type(const QString &selector, const QString &text) {
    // As a user does: click into the field, go to the end of its text, type.
    if (!click(selector))
        return false;
    // The click may leave the caret anywhere in the text. Existing text is kept: typing "5" into
    // "12" gives "125". In a multi-line field End reaches only the end of the current line.
    QTest::keyClick(mainWindow.get(), Qt::Key_End);
    QTest::keyClicks(mainWindow.get(), text);
    return true;
}

void PageHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(mainWindow.get(), key, modifiers);
}

void PageHarness::typeKeys(const QString &text) {
    QTest::keyClicks(mainWindow.get(), text);
}

// An element that is not found gives an empty string, just like an empty field.
QString PageHarness::value(const QString &selector) {
    return mainWindow->page()
        ->mainFrame()
        ->findFirstElement(selector)
        .evaluateJavaScript(QStringLiteral("this.value"))
        .toString();
}

QString PageHarness::text(const QString &selector) {
    return mainWindow->page()->mainFrame()->findFirstElement(selector).toPlainText();
}

// Measures the space the element takes up: one under display: none has no size and is not visible,
// while visibility: hidden still counts as visible. No match gives false.
bool PageHarness::isVisible(const QString &selector) {
    return mainWindow->page()
        ->mainFrame()
        ->findFirstElement(selector)
        .evaluateJavaScript(QStringLiteral("this.offsetWidth > 0 && this.offsetHeight > 0"))
        .toBool();
}

// With five commands received and three already seen, this returns the last two and moves the mark
// to five. It relies on the unit's list only growing.
QStringList PageHarness::takeCommands() {
    const QStringList all = simulatedUnit->commands();
    const QStringList fresh = all.mid(commandsSeen);
    commandsSeen = all.size();
    return fresh;
}

// The change is applied before the model is built, so the unit and the stored model agree. Only
// the store is written: an open page is not reloaded here.
void PageHarness::resetUnit(const std::function<void(UnitConfiguration &)> &change) {
    unit().useFirmware();
    unit().configuration() = UnitConfiguration::factory(options.language);
    if (change)
        change(unit().configuration());
    const QByteArray model =
        QJsonDocument(unit().configuration().toModelJson()).toJson(QJsonDocument::Compact);
    // JSON is pasted in as a script object and turned back into text by JSON.stringify, so it
    // needs no quoting of its own.
    js(QStringLiteral("localStorage.setItem('tr850', JSON.stringify(%1))")
           .arg(QString::fromUtf8(model)));
}

// The first call discards earlier commands. If the page does not become idle in time, the commands
// received so far are still returned.
QStringList PageHarness::sentBy(const std::function<void()> &action) {
    takeCommands();
    action();
    waitForIdle();
    return takeCommands();
}

void PageHarness::screenshot(const QString &name) {
    saveScreenshot(mainWindow.get(), name);
}

void PageHarness::screenshotPage() {
    // The address qrc:/info.html gives the name "info", so opening the same page again uses the
    // same screenshot name.
    if (options.screenshotEachPage)
        screenshot(mainWindow->url().fileName().section('.', 0, 0));
}
