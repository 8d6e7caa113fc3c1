#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

// What the tool needs to know of one serial port present on the system.
struct PortDescription {
    QString systemLocation; // the device path; identifies the port everywhere
    QString portName;       // the short name the user sees
    QString description;    // what the system says the port is, e.g. the adapter's product
    quint16 vendorId = 0;   // USB identifiers, 0 for a port without them
    quint16 productId = 0;
    QString manufacturer; // as the system names the device's maker, may be empty
    bool busy = false;
};

// The port as the pages see it: { location, name, description, vendorId, productId }, the USB
// identifiers 0 for a port without them.
QVariantMap portRecord(const PortDescription &port);

// Lists the serial ports present now. Implementations are called from the GUI thread and
// the serial worker thread alike and must be safe for that.
class PortEnumerator {
public:
    virtual ~PortEnumerator() = default;
    virtual QList<PortDescription> ports() const = 0;
    // A cheap token that changes whenever the list may have changed, so that a watch looks
    // at the list only then; empty when there is none, and the list must be looked at.
    virtual QByteArray changeMark() const { return QByteArray(); }
};

// The system's ports, as the serial port library finds them.
class SystemPortEnumerator : public PortEnumerator {
public:
    QList<PortDescription> ports() const override;
    // The time of the last change of the device folder: a serial port's node comes and goes
    // there. Listing the ports costs tens of milliseconds, this one look at a folder nothing.
    QByteArray changeMark() const override;
};
