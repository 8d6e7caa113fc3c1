/*
 * Turns what Qt reports of the serial ports into plain descriptions, and gives a token from the
 * device folder by which a caller can skip a needless listing.
 */
#include "portenumerator.h"

#include <QSerialPortInfo>

#include <sys/stat.h>

QVariantMap portRecord(const PortDescription &port) {
    return {{QStringLiteral("location"), port.systemLocation},
            {QStringLiteral("name"), port.portName},
            {QStringLiteral("description"), port.description},
            {QStringLiteral("vendorId"), int(port.vendorId)},
            {QStringLiteral("productId"), int(port.productId)}};
}

QList<PortDescription> SystemPortEnumerator::ports() const {
    QList<PortDescription> result;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortDescription port;
        port.systemLocation = info.systemLocation();
        port.portName = info.portName();
        port.description = info.description();
        // Zero stands for a missing identifier, so callers need no separate flag.
        port.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        port.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        port.manufacturer = info.manufacturer();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        port.busy = info.isBusy();
        QT_WARNING_POP
        result << port;
    }
    return result;
}

QByteArray SystemPortEnumerator::changeMark() const {
#ifdef Q_OS_LINUX
    struct stat folder;
    if (::stat("/dev", &folder) != 0)
        return QByteArray();
    // Seconds, nanoseconds and inode are joined with dots, so 12, 5 and 3 give "12.5.3", and
    // digits cannot run together into an equal mark. When stat fails the mark is empty, which
    // makes PortDiscovery::look() list every time.
    return QByteArray::number(qlonglong(folder.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(folder.st_mtim.tv_nsec)) + '.' +
           QByteArray::number(qulonglong(folder.st_ino));
#else
    return QByteArray();
#endif
}
