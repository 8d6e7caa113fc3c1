#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class MasterThread;
class MainWindow;

// What a page sees as `serial`: the worker's script contract and nothing else (not the
// thread's start or terminate). One is published per page load, so the handlers a page
// connects end with the page.
class SerialBridge : public QObject {
    Q_OBJECT

public:
    SerialBridge(MasterThread *worker, QObject *parent = nullptr);

    Q_INVOKABLE QVariantList availablePorts() const;
    Q_INVOKABLE void configurePort(const QString &baudRate, const QString &parity,
                                   const QString &dataBits, const QString &stopBits, bool isUSB);
    Q_INVOKABLE QString getPortNameBySystemLocation(const QString &systemLocation) const;

public slots:
    void transaction(const QString &portName, int waitTimeout, const QString &request);

signals:
    void response(const QString &s);
    void error(const QString &s);
    void timeout(const QString &s);
    void sending(const QString &s);
    void progress(const QString &s);
    void signalSetPortName(const QString &s);

private:
    MasterThread *worker;
};

// What a main-window page sees as `mainWindow`.
class MainWindowBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showTutorialOnStart READ showTutorialOnStart WRITE setShowTutorialOnStart)
    Q_PROPERTY(QString defaultPassword READ defaultPassword)

public:
    MainWindowBridge(MainWindow *window, QObject *parent = nullptr);

    Q_INVOKABLE void toggleConsole();
    Q_INVOKABLE void changeLang(const QString &lang);
    // A configuration backup written where the user chooses in the save dialog: gives
    // { path, error }, path empty when cancelled.
    Q_INVOKABLE QVariantMap saveTextFile(const QString &suggestedName, const QString &text);
    // A backup file the user chooses in the open dialog: gives { path, text, error }.
    Q_INVOKABLE QVariantMap openTextFile();

    bool showTutorialOnStart() const;
    void setShowTutorialOnStart(bool show);
    QString defaultPassword() const;

signals:
    void consoleClosed();
    void consoleOpened();

private:
    MainWindow *window;
};
