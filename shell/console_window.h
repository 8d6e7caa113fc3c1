#pragma once

#include <QPointer>
#include <QWebView>
#include <memory>

class ConsoleWindowBridge;
class FileDialogs;
class MasterThread;
class QWebPageCustom;
class SerialBridge;

// The console: a second window whose page logs every exchange with the unit, from the
// program's start whether shown or not, and sends the commands the user types.
class Tr850Console : public QWebView {
    Q_OBJECT

public:
    Tr850Console(MasterThread *worker, std::shared_ptr<FileDialogs> dialogs,
                 QWidget *parent = nullptr);
    ~Tr850Console() override;

    // The dialogs through which the page saves its log and opens command files; tests put in
    // their own.
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement);

    // Shows the window when hidden, hides it when shown. The first time it opens where it
    // was left in an earlier run, or else beside the window given to placeBeside; later where
    // the user left it, unless that is no longer on a screen. Where it is goes to the settings
    // store whenever it is hidden or closed.
    void toggle();
    void placeBeside(QWidget *window);
    // The main window's title, which the console's own names; taken on while it is shown.
    void setMainTitle(const QString &title);
    // The main window's page has switched language; the console page follows.
    void changeLang(const QString &lang);
    // The console page sent the unit a command that may have changed its configuration.
    void noteConfigurationCommand(const QString &word);

signals:
    void opened();
    void closed();
    void langChanged(const QString &lang);
    void configurationCommandSent(const QString &word);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addJSObjects();

private:
    void place();
    void rememberPlace();
    void showTitle();

    MasterThread *serialWorker;
    QPointer<QWidget> mainWindow;
    bool placed = false;
    QString mainTitle;
    std::shared_ptr<FileDialogs> dialogs;
    std::unique_ptr<QWebPageCustom> webPage;
    QPointer<SerialBridge> pageSerial;
    QPointer<ConsoleWindowBridge> pageWindow;
};
