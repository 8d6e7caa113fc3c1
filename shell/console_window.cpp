#include "console_window.h"

#include "qwebpagecustom.h"
#include "scriptbridge.h"
#include "shellsettings.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebFrame>

Tr850Console::Tr850Console(MasterThread *worker, std::shared_ptr<FileDialogs> dialogs,
                           QWidget *parent)
    : QWebView(parent), serialWorker(worker), dialogs(std::move(dialogs)) {
    webPage = std::make_unique<QWebPageCustom>();
    setPage(webPage.get());
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &Tr850Console::addJSObjects);
    load(QUrl(QStringLiteral("qrc:/console.html")));
    // Smaller, the command line would no longer fit under the top bar. The least size is
    // the framed window's: the frame's allowance comes off both ways, so that a place of the
    // least size is not made larger.
    setMinimumSize(WindowPlacement::kLeastConsoleSize -
                   QSize(WindowPlacement::kFrameAllowancePx, WindowPlacement::kFrameAllowancePx));
    resize(WindowPlacement::kPreferredConsoleWidthPx, WindowPlacement::kLeastConsoleSize.height());
}

Tr850Console::~Tr850Console() {
    // The view must let go of the page before the page goes.
    setPage(nullptr);
    webPage.reset();
}

void Tr850Console::toggle() {
    if (isVisible()) {
        rememberPlace();
        hide();
        emit closed();
    } else {
        show();
        place();
        showTitle();
        emit opened();
    }
}

void Tr850Console::placeBeside(QWidget *window) {
    mainWindow = window;
}

void Tr850Console::noteConfigurationCommand(const QString &word) {
    emit configurationCommandSent(word);
}

// A hidden window is given no title: retitling the hidden view holds up the event loop the
// pages and the unit's port share, at every model the main window's page stores.
void Tr850Console::setMainTitle(const QString &title) {
    mainTitle = title;
    if (isVisible())
        showTitle();
}

void Tr850Console::showTitle() {
    setWindowTitle(mainTitle + QStringLiteral(" \u2013 Console"));
}

// Shown first, so that the window system has framed the window: the frame is part of the
// place.
void Tr850Console::place() {
    if (!mainWindow)
        return;
    QScreen *mainScreen = QGuiApplication::screenAt(mainWindow->frameGeometry().center());
    if (!mainScreen)
        mainScreen = QGuiApplication::primaryScreen();
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect where = WindowPlacement::console(
        mainWindow->frameGeometry(), mainScreen->availableGeometry(), screens,
        placed ? frameGeometry() : ShellSettings().consoleGeometry());
    resize(where.size() - (frameGeometry().size() - size()));
    move(where.topLeft());
    placed = true;
}

void Tr850Console::rememberPlace() {
    if (placed && isVisible())
        ShellSettings().setConsoleGeometry(frameGeometry());
}

void Tr850Console::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
    if (pageWindow)
        pageWindow->setFileDialogs(dialogs);
}

void Tr850Console::changeLang(const QString &lang) {
    emit langChanged(lang);
}

// The console page's `mainWindow` is this window, with its own contract: `langChanged` and the
// console's files.
void Tr850Console::addJSObjects() {
    retireBridge(pageSerial);
    retireBridge(pageWindow);
    pageSerial = new SerialBridge(serialWorker, SerialBridge::UnitText::PasswordsHidden, this);
    pageWindow = new ConsoleWindowBridge(this, dialogs, this);
    QWebFrame *frame = page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("serial"), pageSerial);
    frame->addToJavaScriptWindowObject(QStringLiteral("mainWindow"), pageWindow);
}

// The close button only hides the window; the main window's page switches its icon back.
void Tr850Console::closeEvent(QCloseEvent *event) {
    rememberPlace();
    emit closed();
    QWebView::closeEvent(event);
}
