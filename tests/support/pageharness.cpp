#include "pageharness.h"

#include "testsupport.h"

#include <QWebElement>
#include <QWebFrame>

PageHarness::PageHarness() : PageHarness(Options()) {}

PageHarness::PageHarness(const Options &options)
    : options(options),
      simulatedUnit(std::make_unique<SimulatedUnit>(options.language, options.breaks)),
      ports(std::make_shared<SimulatedPortEnumerator>()) {}

PageHarness::~PageHarness() {
    mainWindow.reset();
}

bool PageHarness::start() {
    if (!simulatedUnit->start())
        return false;
    simulatedUnit->listOn(ports);
    if (!options.firstStart)
        skipTutorialOnStart();
    return restart();
}

bool PageHarness::restart() {
    mainWindow.reset();
    mainWindow = openMainWindow(ports);
    if (!mainWindow)
        return false;
    settle();
    screenshot(mainWindow->url().fileName().section('.', 0, 0));
    return true;
}

bool PageHarness::open(const QString &page) {
    QSignalSpy loaded(mainWindow.get(), &QWebView::loadFinished);
    mainWindow->load(QUrl(QStringLiteral("qrc:/") + page));
    if (!loaded.wait(15000) || !loaded.last().value(0).toBool())
        return false;
    settle();
    screenshot(page.section('.', 0, 0));
    return true;
}

// Lets document-ready handlers, fades and the first paint run.
void PageHarness::settle() {
    QTest::qWait(300);
}

QVariant PageHarness::js(const QString &script) {
    return evaluate(mainWindow.get(), script);
}

bool PageHarness::waitFor(const QString &condition, int timeoutMs) {
    return waitUntil([&] { return js(condition).toBool(); }, timeoutMs);
}

bool PageHarness::waitForModel(int timeoutMs) {
    return waitFor(QStringLiteral("typeof TR850 !== 'undefined' && TR850.tr850.versione.fw !== ''"),
                   timeoutMs);
}

bool PageHarness::waitForIdle(int timeoutMs) {
    return waitFor(QStringLiteral("SL._d === undefined || SL._d.state() !== 'pending'"), timeoutMs);
}

bool PageHarness::chooseLanguage(const QString &code) {
    if (!click(QStringLiteral("#navBarTopRighCorner .icon-flag")))
        return false;
    const bool chosen = click(QStringLiteral("#lang_") + code);
    settle();
    return chosen;
}

QPoint PageHarness::centreOf(const QString &selector) {
    QWebFrame *frame = mainWindow->page()->mainFrame();
    QWebElement element = frame->findFirstElement(selector);
    if (element.isNull())
        return QPoint(-1, -1);
    element.evaluateJavaScript(QStringLiteral("this.scrollIntoView(false)"));
    return element.geometry().center() - frame->scrollPosition();
}

bool PageHarness::click(const QString &selector) {
    const QPoint point = centreOf(selector);
    if (point.x() < 0)
        return false;
    QTest::mouseClick(mainWindow.get(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(50);
    return true;
}

bool PageHarness::type(const QString &selector, const QString &text) {
    // As a user does: click into the field, go to the end of its text, type.
    if (!click(selector))
        return false;
    QTest::keyClick(mainWindow.get(), Qt::Key_End);
    QTest::keyClicks(mainWindow.get(), text);
    return true;
}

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

bool PageHarness::isVisible(const QString &selector) {
    return mainWindow->page()
        ->mainFrame()
        ->findFirstElement(selector)
        .evaluateJavaScript(QStringLiteral("this.offsetWidth > 0 && this.offsetHeight > 0"))
        .toBool();
}

QStringList PageHarness::takeCommands() {
    const QStringList all = simulatedUnit->commands();
    const QStringList fresh = all.mid(commandsSeen);
    commandsSeen = all.size();
    return fresh;
}

void PageHarness::screenshot(const QString &name) {
    saveScreenshot(mainWindow.get(), name);
}
