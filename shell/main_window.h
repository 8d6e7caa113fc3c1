#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebView>
#include <memory>

class ConsoleChanges;
class FileDialogs;
class MasterThread;
class MainWindowBridge;
class OfflineEditing;
class PortEnumerator;
class QWebPageCustom;
class SerialBridge;
class Tr850Console;

// The main window: a web view showing the pages of the bundle, which reach the serial worker
// and the rest of the shell through the script objects `serial` and `mainWindow`. It owns the
// worker and the console window.
class MainWindow : public QWebView {
    Q_OBJECT

public:
    MainWindow(QWidget *parent, const QUrl &startUrl);
    MainWindow(QWidget *parent, const QUrl &startUrl, std::shared_ptr<const PortEnumerator> ports);
    ~MainWindow() override;

    MasterThread *worker() const { return serialWorker.get(); }
    // The dialogs through which pages save and open files; tests put in their own.
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement);
    Tr850Console *console() const { return consoleWindow.get(); }
    // Offline editing: the stand-in unit the pages may work on instead of a real one.
    OfflineEditing *offlineEditing() const { return offline.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addJSObjects();
    void showTitle(const QString &title);

private:
    std::unique_ptr<MasterThread> serialWorker;
    // After the worker, which it switches back to the serial ports as it goes.
    std::unique_ptr<OfflineEditing> offline;
    // Declared after the worker: it goes first, with the page objects that use the worker.
    std::unique_ptr<Tr850Console> consoleWindow;
    // What the console may have changed on the unit since this window's pages read it.
    std::unique_ptr<ConsoleChanges> consoleChanges;
    const QUrl tutorialUrl = QUrl(QStringLiteral("qrc:/tutorial.html"));
    const QUrl homeUrl; // the page a run starts on
    std::unique_ptr<QWebPageCustom> webPage;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<bool> runStartTaken = std::make_shared<bool>(false);
    // Whether this run started or resumed the kept commissioning job.
    std::shared_ptr<bool> jobTakenUp = std::make_shared<bool>(false);
    // Whether a page is loading; and whether the window closes once one has loaded, to let
    // it ask about unsaved offline changes.
    bool pageLoading = false;
    bool closeWhenLoaded = false;
    // The page answered for what is not saved: the window closes without asking again.
    bool closeAllowed = false;
    QPointer<SerialBridge> pageSerial;
    QPointer<MainWindowBridge> pageWindow;
};
