#pragma once

#include <QPointer>
#include <QWebView>
#include <memory>

class ConsoleWindowBridge;
class MainWindow;
class MasterThread;
class QWebPageCustom;
class SerialBridge;

// The console: a second window whose page logs every exchange with the unit, from the
// program's start whether shown or not, and sends the commands the user types.
class Tr850Console : public QWebView {
    Q_OBJECT

public:
    Tr850Console(MasterThread *worker, MainWindow *mainWindow, QWidget *parent = nullptr);
    ~Tr850Console() override;

signals:
    void langChanged(const QString &s);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addJSObjects();

private:
    MasterThread *serialWorker;
    MainWindow *mainWindow;
    std::unique_ptr<QWebPageCustom> webPage;
    QPointer<SerialBridge> pageSerial;
    QPointer<ConsoleWindowBridge> pageWindow;
};
