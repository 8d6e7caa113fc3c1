#pragma once

#include "inprocessunit.h"
#include "portdiscovery.h"
#include "protocoltimings.h"
#include "replycollector.h"
#include "serialsignals.h"
#include "unitinterface.h"
#include "unitpresence.h"
#include "upgrade/upgraderequest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QQueue>
#include <QSerialPort>
#include <QSet>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>
#include <QWaitCondition>
#include <memory>

// The one object that talks to the unit. Pages call it on the GUI thread; its own thread
// owns the serial port and runs one exchange at a time, in the order the requests came.
// Every outcome travels as a signal of events() carrying one text.
//
// Between exchanges the thread watches the port list, with a look every kPortWatchIntervalMs
// that costs a listing only when the system's ports may have changed, and tells where the
// unit is through unitStatusChanged. The exchanges find the unit's USB port in the watched
// list, so the GUI thread lists no ports for them.
class MasterThread : public QThread {
    Q_OBJECT

public:
    explicit MasterThread(QObject *parent = nullptr);
    explicit MasterThread(std::shared_ptr<const PortEnumerator> ports, QObject *parent = nullptr);
    ~MasterThread() override;

    QVariantList availablePorts() const;
    // The ports present now, with their USB identifiers and descriptions; while offline, the
    // in-process unit's alone.
    QList<PortDescription> portDescriptions() const;
    // The ports present now, each as portRecord gives it.
    QVariantList portList() const;
    void configurePort(const QString &baudRate, const QString &parity, const QString &dataBits,
                       const QString &stopBits, bool isUSB);
    QString getPortNameBySystemLocation(const QString &systemLocation) const;
    // Whether every reply waits out the whole reply window, for a unit that misbehaves when
    // an exchange ends at its completion text.
    void setFullReplyWindow(bool full);
    QString getPortByVendorIdProductId(int vendorId, int productId) const;
    // The mode and the serial line's port that the pages remember, given as each page starts:
    // the exchanges use the mode, and the watch looks for the unit there. Unlike
    // configurePort it reports nothing.
    void setLine(bool isUSB, const QString &serialLinePort);

    // Where the unit is now: { state, port, location }, state being "absent", "present",
    // "busy" (an exchange is running) or "bootloader"; port the name the user sees.
    QVariantMap unitStatus() const;

    // The firmware upgrade of this program, whichever page asked for it: { running, progress,
    // outcome }, progress its last progress text while it runs, outcome how the last one ended
    // (its response or error text). One runs at a time: an upgrade asked for while another is
    // running or waiting ends at once with an error, and nothing reaches the unit for it.
    QVariantMap upgradeState() const;

    // Offline: every exchange asked for from now on goes to `unit`, whatever port the pages
    // name, and the port list holds it alone; no serial port is opened for them. Exchanges
    // asked for before keep the port they were asked for.
    void workOffline(std::shared_ptr<InProcessUnit> unit);
    // Back to the serial ports, for the exchanges asked for from now on.
    void workOnline();
    bool isOffline() const;

    // The line settings the next exchange will use.
    struct LineSettings {
        QSerialPort::BaudRate baudRate;
        QSerialPort::Parity parity;
        QSerialPort::DataBits dataBits;
        QSerialPort::StopBits stopBits;
        bool isUSB;
        bool fullReplyWindow;
    };
    LineSettings lineSettings() const;

    // The signals of the exchanges' outcomes, emitted from the worker's thread.
    const SerialSignals *events() const { return &outcomes; }

    // The firmware upgrade's request forms (UpgradeRequest).
    static const QString kUpgradePrefix;
    static const QString kUncheckedUpgradePrefix;
    // Before an upgrade over RS-232: whether the unit on the line is in its bootloader. A lone
    // escape byte goes out, never a text frame; the response is what came back within
    // the window (UpgradeTimings::bootloaderPromptWindowMs), up to and with the bootloader's
    // prompt when one came, and may be empty; its reply end is "prompt" when the prompt came,
    // else "window".
    static const QString kBootloaderProbe;

public slots:
    // Returns the number of the stored exchange: 1 for the first, then one more for each.
    int transaction(const QString &portName, int waitTimeout, const QString &request);

signals:
    // Emitted on the worker thread as an exchange begins, before any other signal of it, so
    // that a receiver can tell which exchange the following signals belong to.
    void exchangeStarted(int exchange);
    // The unit's status changed, as unitStatus() gives it; emitted on the thread that saw it.
    void unitStatusChanged(const QVariantMap &status);

protected:
    void run() override;

private:
    // One stored request, as transaction() received it (the port already looked up).
    struct Exchange {
        int number = 0;
        QString portName;
        int waitTimeout = 0;
        QString request;
        std::shared_ptr<InProcessUnit> unit; // set while offline: the port is not used
        bool upgradeBehindAnother = false;   // asked for while another upgrade ran or waited
    };
    enum class Next { Exchange, Look, Quit };
    Next takeNextExchange(Exchange &exchange, LineSettings &settings, qint64 sinceLookMs);
    void lookAtPorts();
    void publishStatus();
    void setExchangeRunning(bool running);
    void unitGone();
    // The unit's USB port in the watched list, which the caller has just looked at.
    QString watchedUnitPort() const;
    void applyLine(const QString &baudRate, const QString &parity, const QString &dataBits,
                   const QString &stopBits, bool isUSB);
    bool openForExchange(const Exchange &exchange, const LineSettings &settings);
    void sendCommand(const Exchange &exchange, const LineSettings &settings);
    void probeForBootloader(const Exchange &exchange, const LineSettings &settings);
    void upgradeFirmware(const Exchange &exchange, const UpgradeRequest &upgrade,
                         const LineSettings &settings);
    void noteUpgrade(bool running, const QString &text);
    void refuseSecondUpgrade();
    void exchangeInProcess(const Exchange &exchange, bool upgrade);
    struct Collected {
        QByteArray reply;
        QByteArray lateText;
        QString end;
    };
    Collected collectReply(const ProtocolTimings &timings, const QString &request, ReplyEnd end);
    void handOnLateText();
    void emitUnitText(const QByteArray &text);
    void settleFor(qint64 ms);
    void letTheUnitSettle();
    void writeToPort(const QByteArray &bytes);
    void reportPortError();

    QQueue<Exchange> requests;
    int lastExchange = 0;
    mutable QMutex mutex;
    QWaitCondition cond;
    bool quit = false;
    QSerialPort::BaudRate baudRate = QSerialPort::Baud9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort *port = nullptr; // exists while run() does, on the worker thread
    bool isUSB = true;
    bool fullReplyWindow = false;
    QString serialLinePort;
    const quint16 unitVendorId = kUnitVendorId;
    const quint16 unitProductId = kUnitProductId;
    const quint16 bootVendorIdB = kBootVendorIdB;
    const quint16 bootProductIdB = kBootProductIdB;
    const quint16 bootVendorIdA = kBootVendorIdA;
    const quint16 bootProductIdA = kBootProductIdA;

    PortDiscovery discovery;
    std::shared_ptr<InProcessUnit> offlineUnit; // guarded by mutex
    SerialSignals outcomes;
    mutable QMutex statusMutex;
    QVariantMap status;           // guarded by statusMutex
    bool upgradeRunning = false;  // guarded by statusMutex
    QString upgradeProgress;      // guarded by statusMutex
    QString upgradeOutcome;       // guarded by statusMutex
    int upgradesAsked = 0;        // guarded by mutex: stored and not yet over
    bool exchangeRunning = false; // guarded by statusMutex
    bool unitLost = false;        // guarded by statusMutex: the running exchange lost the port
    bool portErrorReported = false;
    // No request goes out before this: the unit may still be busy with the last one
    // (unitBusyMs), or the pause after the closing escape may still run.
    QDeadlineTimer unitSettled;
    // The command words whose last reply began with the unit's echo of the request.
    QSet<QString> echoingCommands;
};
