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

    // Shows the window when hidden, hides it when shown. It opens inside the window given to
    // placeInside, on that window's screen: the first time, and whenever it was left on
    // another screen.
    void toggle();
    void placeInside(QWidget *window);
    // The main window's title, which the console's own names; taken on while it is shown.
    void setMainTitle(const QString &title);
    // The main window's page has switched language; the console page follows.
    void changeLang(const QString &lang);

signals:
    void opened();
    void closed();
    void langChanged(const QString &lang);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addJSObjects();

private:
    void placeOnMainScreen();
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
