#pragma once

#include "inprocessunit.h"
#include "linesettings.h"
#include "portwatch.h"
#include "serialsignals.h"
#include "upgrade/upgraderequest.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>
#include <QWaitCondition>
#include <memory>

class InProcessLink;
class SerialLink;
class UnitLink;

// The one object that talks to the unit. Pages call it on the GUI thread; its own thread runs
// one exchange at a time, in the order the requests came, each through the link it was asked
// for on: the serial port (SerialLink), which only that thread touches, or, while working
// offline, the unit inside the tool (InProcessLink). Every outcome travels as a signal of
// events() carrying one text.
//
// Between exchanges the thread keeps the port watch (PortWatch) fresh, with a look every
// kPortWatchIntervalMs that costs a listing only when the system's ports may have changed,
// and tells where the unit is through unitStatusChanged, from this thread alone. The
// exchanges find the unit's USB port in the watched list, so the GUI thread lists no ports
// for them.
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
    using LineSettings = ::LineSettings;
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

    // Each of these stores one exchange and returns its number: 1 for the first, then one
    // more for each. In USB mode the exchange goes to the unit's USB port, whatever port is
    // named, and signalSetPortName tells which before the call returns.
    //
    // A firmware upgrade.
    int upgrade(const QString &portName, const UpgradeRequest &request);
    // The bootloader probe (kBootloaderProbe).
    int probeForBootloader(const QString &portName);

public slots:
    // A request as the pages word it: an upgrade by its prefix (UpgradeRequest::parse), the
    // probe by kBootloaderProbe, any other text a command for the unit.
    int transaction(const QString &portName, const QString &request);

signals:
    // Emitted on the worker thread as an exchange begins, before any other signal of it, so
    // that a receiver can tell which exchange the following signals belong to.
    void exchangeStarted(int exchange);
    // The unit's status changed, as unitStatus() gives it; emitted on the worker thread.
    void unitStatusChanged(const QVariantMap &status);

protected:
    void run() override;

private:
    // One stored request, the port already looked up and the link it goes through chosen.
    struct Exchange {
        enum class Kind { Command, Upgrade, Probe };
        int number = 0;
        Kind kind = Kind::Command;
        QString portName;
        QString request; // a command's text
        UpgradeRequest upgrade;
        std::shared_ptr<UnitLink> link;
        bool upgradeBehindAnother = false; // asked for while another upgrade ran or waited
    };
    int submit(const QString &portName, Exchange exchange);
    enum class Next { Exchange, Look, Quit };
    Next takeNextExchange(Exchange &exchange, LineSettings &settings, qint64 sinceLookMs);
    void lookAtPorts();
    void setExchangeRunning(bool running);
    void wakeToTell();
    void upgradeFirmware(const Exchange &exchange, const LineSettings &settings);
    void noteUpgrade(bool running, const QString &text);
    void refuseSecondUpgrade();

    SerialSignals outcomes;
    PortWatch watch;
    std::shared_ptr<SerialLink> serialLink;
    // The link the last exchange went through, to let go of when the next takes another.
    std::weak_ptr<UnitLink> lastLink; // the worker's thread only

    QQueue<Exchange> requests;
    int lastExchange = 0;
    mutable QMutex mutex;
    QWaitCondition cond;
    bool quit = false;
    bool statusToTell = false; // guarded by mutex: a change seen off the worker's thread
    LineSettings line;         // guarded by mutex
    std::shared_ptr<InProcessLink> offlineLink; // guarded by mutex
    int upgradesAsked = 0;                      // guarded by mutex: stored and not yet over

    mutable QMutex upgradeMutex;
    bool upgradeRunning = false; // guarded by upgradeMutex
    QString upgradeProgress;     // guarded by upgradeMutex
    QString upgradeOutcome;      // guarded by upgradeMutex
};
