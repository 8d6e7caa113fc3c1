#include "main_window.h"

#include "console_window.h"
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
    setPage(webPage.get());
    EngineMemory::releaseEveryFewLoads(webPage.get());
    serialWorker = std::make_unique<MasterThread>(std::move(ports));
    offline = std::make_unique<OfflineEditing>(serialWorker.get());
    // The console comes before this window's first page, whose `mainWindow` reaches it.
    consoleWindow = std::make_unique<Tr850Console>(serialWorker.get(), dialogs);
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
    consoleWindow->placeInside(this);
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

// Offline with changes not saved to the file, the page asks first (and closes the window
// through closeWithoutSaving when the user says so). A page still loading asks once it has
// loaded; one without offline editing (the tutorial) gives way to the general page, which
// asks.
void MainWindow::closeEvent(QCloseEvent *event) {
    if (offline->active() && !offline->closeConfirmed()) {
        const QString answer = pageLoading
                                   ? QString()
                                   : page()
                                         ->mainFrame()
                                         ->evaluateJavaScript(QStringLiteral(
                                             "typeof Offline === 'undefined' ? '' : "
                                             "Offline.askBeforeClosing() ? 'asking' : 'saved'"))
                                         .toString();
        if (answer != QLatin1String("saved")) {
            event->ignore();
            if (answer.isEmpty()) {
                closeWhenLoaded = true;
                if (!pageLoading)
                    load(homeUrl);
            }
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
                                      offline.get(), this);
    QWebFrame *frame = page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("serial"), pageSerial);
    frame->addToJavaScriptWindowObject(QStringLiteral("mainWindow"), pageWindow);
}

void MainWindow::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
    if (pageWindow)
        pageWindow->setFileDialogs(dialogs);
    consoleWindow->setFileDialogs(dialogs);
}
