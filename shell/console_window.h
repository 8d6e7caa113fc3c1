#pragma once

#include <QPointer>
#include <QWebView>
#include <memory>

class ConsoleWindowBridge;
class MasterThread;
class QWebPageCustom;
class SerialBridge;

// The console: a second window whose page logs every exchange with the unit, from the
// program's start whether shown or not, and sends the commands the user types.
class Tr850Console : public QWebView {
    Q_OBJECT

public:
    explicit Tr850Console(MasterThread *worker, QWidget *parent = nullptr);
    ~Tr850Console() override;

    // Shows the window when hidden, hides it when shown.
    void toggle();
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
    MasterThread *serialWorker;
    std::unique_ptr<QWebPageCustom> webPage;
    QPointer<SerialBridge> pageSerial;
    QPointer<ConsoleWindowBridge> pageWindow;
};
