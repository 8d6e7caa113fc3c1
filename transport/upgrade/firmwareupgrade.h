#pragma once

#include "bootloaderdownload.h"
#include "portdiscovery.h"
#include "upgraderequest.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <functional>

// The serial worker's side of a firmware upgrade: opens and checks the image, then does the port
// I/O, the port lookups and the waits that BootloaderDownload asks for, on the worker thread, and
// passes on what it reports. Waiting is done by sleeping or by waiting on the port, never by
// spinning.
class FirmwareUpgrade {
public:
    struct UsbIdentity {
        quint16 vendorId;
        quint16 productId;
    };
    struct Identities {
        UsbIdentity unit;  // the unit in normal operation
        UsbIdentity bootA; // the bootloader, looked up first
        UsbIdentity bootB; // the bootloader, looked up when the first is absent
    };
    struct Reports {
        std::function<void(const QString &)> progress;
        std::function<void(const QString &)> response;
        std::function<void(const QString &)> error;
        // Asked between steps: true when the program is closing.
        std::function<bool()> stopRequested;
        // Why the run failed ({ code, parameters }, see LinkFailure), just before the error;
        // optional.
        std::function<void(const QVariantMap &)> failure;
    };

    FirmwareUpgrade(QSerialPort &port, const PortDiscovery &discovery, const Identities &identities,
                    Reports reports);

    // One whole upgrade: ends with exactly one response or error. `portName` is the port of
    // the last transaction, which is also the RS-232 line when `usb` is false.
    void run(const UpgradeRequest &request, const QString &portName, bool usb);

private:
    BootloaderDownload::Outcome perform(const BootloaderDownload::Step &step);
    void tellFailure(const LinkFailure &failure);
    void configureLink();
    QString findBootloader() const;
    QString lookUp(const UsbIdentity &identity) const;
    bool open(const QString &location, BootloaderDownload::Outcome &outcome);
    QByteArray read(int maxBytes, int waitMs);
    void discard();
    bool write(const QByteArray &bytes);
    void restorePort(const QString &savedPortName);

    QSerialPort &port;
    const PortDiscovery &discovery;
    Identities identities;
    Reports reports;
    QElapsedTimer clock;
    int writeDrainLimitMs = 0;
};
