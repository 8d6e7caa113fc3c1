#include "main_window.h"

#include "console_window.h"
#include "consolechanges.h"
#include "enginememory.h"
#include "filedialogs.h"
#include "masterthread.h"
#include "offlineediting.h"
#include "qwebpagecustom.h"
#include "scriptbridge.h"
#include "shellsettings.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebFrame>
#include <QWebSettings>

MainWindow::MainWindow(QWidget *parent, const QUrl &startUrl)
    : MainWindow(parent, startUrl, std::make_shared<SystemPortEnumerator>()) {}

MainWindow::MainWindow(QWidget *parent, const QUrl &startUrl,
                       std::shared_ptr<const PortEnumerator> ports)
    : QWebView(parent), homeUrl(startUrl), dialogs(std::make_shared<NativeFileDialogs>()) {
    // The pages keep the port settings, the language and the configuration model in local
    // storage. The engine takes its place from the first page made: before this one.
    EngineMemory::keepLocalStorage();
    EngineMemory::configure();
    webPage = std::make_unique<QWebPageCustom>();
    webPage->setFileDialogs(dialogs);
    setPage(webPage.get());
    EngineMemory::releaseEveryFewLoads(webPage.get());
    serialWorker = std::make_unique<MasterThread>(std::move(ports));
    offline = std::make_unique<OfflineEditing>(serialWorker.get());
    // The console comes before this window's first page, whose `mainWindow` reaches it.
    consoleWindow = std::make_unique<Tr850Console>(serialWorker.get(), dialogs);
    consoleChanges = std::make_unique<ConsoleChanges>();
    connect(consoleWindow.get(), &Tr850Console::configurationCommandSent, consoleChanges.get(),
            &ConsoleChanges::commandSent);
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &MainWindow::addJSObjects);
    connect(this, &QWebView::loadStarted, this, [this] { pageLoading = true; });
    connect(this, &QWebView::loadFinished, this, [this] {
        pageLoading = false;
        if (closeWhenLoaded) {
            closeWhenLoaded = false;
            close();
        }
    });
    // The page's title names the unit once its configuration is read.
    connect(this, &QWebView::titleChanged, this, &MainWindow::showTitle);
    load(ShellSettings().showTutorialOnStart() ? tutorialUrl : startUrl);
    const QRect placed = WindowPlacement::mainWindow(
        QGuiApplication::primaryScreen()->availableGeometry(), ShellSettings().mainWindowSize());
    resize(placed.size());
    move(placed.topLeft());
    consoleWindow->placeBeside(this);
}

void MainWindow::showTitle(const QString &title) {
    setWindowTitle(title);
    consoleWindow->setMainTitle(title);
}

MainWindow::~MainWindow() {
    // The view must let go of the page before the page goes.
    setPage(nullptr);
    webPage.reset();
}

// With edits the unit does not hold, or offline changes not saved to the file, the page asks
// first (and closes the window through closeWithoutSaving when the user says so). A page
// still loading asks once it has loaded; offline, one without the frame (the tutorial) gives
// way to the general page, which asks.
void MainWindow::closeEvent(QCloseEvent *event) {
    if (!closeAllowed && !offline->closeConfirmed()) {
        const QString answer =
            pageLoading ? QString()
                        : page()
                              ->mainFrame()
                              ->evaluateJavaScript(QStringLiteral(
                                  "typeof UnsavedWork !== 'undefined' ? "
                                  "(UnsavedWork.askBeforeClosing() ? 'asking' : 'free') : "
                                  "typeof Offline !== 'undefined' ? "
                                  "(Offline.askBeforeClosing() ? 'asking' : 'free') : ''"))
                              .toString();
        if (answer == QLatin1String("asking")) {
            event->ignore();
            return;
        }
        if (answer.isEmpty() && offline->active()) {
            event->ignore();
            closeWhenLoaded = true;
            if (!pageLoading)
                load(homeUrl);
            return;
        }
    }
    ShellSettings().setMainWindowSize(size());
    consoleWindow->close();
    QWebView::closeEvent(event);
}

// Each page load gets fresh script objects: whatever the old page connected goes with them.
void MainWindow::addJSObjects() {
    retireBridge(pageSerial);
    retireBridge(pageWindow);
    pageSerial = new SerialBridge(serialWorker.get(), SerialBridge::UnitText::AsReceived, this);
    pageWindow = new MainWindowBridge(consoleWindow.get(), dialogs, runStartTaken, jobTakenUp,
                                      offline.get(), consoleChanges.get(), this);
    connect(pageWindow, &MainWindowBridge::closeAllowed, this, [this] { closeAllowed = true; });
    QWebFrame *frame = page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("serial"), pageSerial);
    frame->addToJavaScriptWindowObject(QStringLiteral("mainWindow"), pageWindow);
}

void MainWindow::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
    webPage->setFileDialogs(dialogs);
    if (pageWindow)
        pageWindow->setFileDialogs(dialogs);
    consoleWindow->setFileDialogs(dialogs);
}
