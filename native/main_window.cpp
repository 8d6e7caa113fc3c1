#include "main_window.h"

#include "filedialogs.h"
#include "masterthread.h"
#include "qwebpagecustom.h"
#include "scriptbridge.h"

#include <QSettings>
#include <QWebFrame>
#include <QWebSettings>

const QString MainWindow::kSettingsOrganisation = QStringLiteral("dravik.tr850");
const QString MainWindow::kSettingsApplication = QStringLiteral("pelinor.3.0");
const QString MainWindow::kFactoryPassword = QStringLiteral("1234");

namespace {
constexpr int kWindowWidthPx = 1100;
constexpr int kWindowHeightPx = 820;
} // namespace

MainWindow::MainWindow(QWidget *parent, const QUrl &startUrl)
    : MainWindow(parent, startUrl, std::make_shared<SystemPortEnumerator>()) {}

MainWindow::MainWindow(QWidget *parent, const QUrl &startUrl,
                       std::shared_ptr<const PortEnumerator> ports)
    : QWebView(parent), dialogs(std::make_shared<NativeFileDialogs>()) {
    webPage = std::make_unique<QWebPageCustom>();
    setPage(webPage.get());
    // The pages keep the port settings and the configuration model in local storage.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::LocalStorageEnabled, true);
    serialWorker = std::make_unique<MasterThread>(std::move(ports));
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &MainWindow::addJSObjects);
    load(showTutorialOnStart() ? tutorialUrl : startUrl);
    resize(kWindowWidthPx, kWindowHeightPx);
    move(0, 0);
}

MainWindow::~MainWindow() {
    // The view must let go of the page before the page goes.
    setPage(nullptr);
    webPage.reset();
}

// Each page load gets fresh script objects: whatever the old page connected goes with them.
void MainWindow::addJSObjects() {
    retire(pageSerial);
    retire(pageWindow);
    pageSerial = new SerialBridge(serialWorker.get(), this);
    pageWindow = new MainWindowBridge(this, this);
    QWebFrame *frame = page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("serial"), pageSerial);
    frame->addToJavaScriptWindowObject(QStringLiteral("mainWindow"), pageWindow);
}

void MainWindow::toggleConsole() {}

void MainWindow::changeLang(const QString &) {}

bool MainWindow::showTutorialOnStart() const {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    if (settings.status() != QSettings::NoError)
        return true;
    return settings.value(settingsKey, true).toBool();
}

void MainWindow::setShowTutorialOnStart(bool show) {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(settingsKey, show);
}

QString MainWindow::defaultPassword() const {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    return settings.value(passwordKey, kFactoryPassword).toString();
}

// A handler of the old page may be on the stack (a script that navigates from inside a
// signal handler), so the old objects fall silent now and go later.
void MainWindow::retire(QObject *bridge) {
    if (!bridge)
        return;
    bridge->blockSignals(true);
    bridge->deleteLater();
}
