#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebView>
#include <memory>

class FileDialogs;
class MasterThread;
class MainWindowBridge;
class PortEnumerator;
class QWebPageCustom;
class SerialBridge;
class Tr850Console;

// The main window: a web view showing the pages of the bundle, which reach the serial worker
// and this window through the script objects `serial` and `mainWindow`.
class MainWindow : public QWebView {
    Q_OBJECT
    Q_PROPERTY(bool showTutorialOnStart READ showTutorialOnStart WRITE setShowTutorialOnStart)

public:
    MainWindow(QWidget *parent, const QUrl &startUrl);
    MainWindow(QWidget *parent, const QUrl &startUrl, std::shared_ptr<const PortEnumerator> ports);
    ~MainWindow() override;

    Q_INVOKABLE void toggleConsole();
    Q_INVOKABLE void changeLang(const QString &lang);

    bool showTutorialOnStart() const;
    void setShowTutorialOnStart(bool show);
    // The unit password the pages start from until the user types the unit's own.
    QString defaultPassword() const;

    MasterThread *worker() const { return serialWorker.get(); }
    // The dialogs through which pages save and open files; tests put in their own.
    FileDialogs &fileDialogs() const { return *dialogs; }
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
        dialogs = std::move(replacement);
    }
    Tr850Console *console() const { return consoleWindow.get(); }

    static const QString kSettingsOrganisation;
    static const QString kSettingsApplication;
    static const QString kFactoryPassword;

signals:
    void consoleClosed();
    void consoleOpened();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addJSObjects();

private:
    std::unique_ptr<MasterThread> serialWorker;
    // Declared after the worker: it goes first, with the page objects that use the worker.
    std::unique_ptr<Tr850Console> consoleWindow;
    const QString settingsKey = QStringLiteral("showTutorialOnStart");
    const QString passwordKey = QStringLiteral("defaultPassword");
    const QUrl tutorialUrl = QUrl(QStringLiteral("qrc:/tutorial.html"));
    std::unique_ptr<QWebPageCustom> webPage;
    std::shared_ptr<FileDialogs> dialogs;
    QPointer<SerialBridge> pageSerial;
    QPointer<MainWindowBridge> pageWindow;
};
