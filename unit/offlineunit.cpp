/*
 * Stands in for a connected unit: it passes each request to a simulated firmware and keeps a list
 * of what was asked. The constructor can first reshape the firmware's configuration to a given
 * hardware description. After that, requests and readers share the firmware and the list under one
 * mutex, so they may come from different threads.
 */
#include "offlineunit.h"

#include "unitinterface.h"

#include <QMutexLocker>
#include <algorithm>

const char *const OfflineUnit::kPortLocation = "offline";

namespace {

// The records of `list` named by `keys`, in that order: the unit's own where it has one, else
// a blank one that the commands then fill.
template <typename T, typename Key, typename Blank>
QList<T> shaped(const QList<T> &list, const QStringList &keys, Key key, Blank blank) {
    QList<T> result;
    // The keys decide both the content and the order: a record whose key is not named is dropped,
    // and a key named twice gives two records.
    for (const QString &wanted : keys) {
        auto held = std::find_if(list.begin(), list.end(),
                                 [&](const T &record) { return key(record) == wanted; });
        result << (held != list.end() ? *held : blank(wanted));
    }
    return result;
}

// Alarm keys have two parts divided by a blank: "3 A" gives "3" here and "A" from second().
QString first(const QString &key) {
    return key.section(QLatin1Char(' '), 0, 0);
}
QString second(const QString &key) {
    return key.section(QLatin1Char(' '), 1, 1);
}

// Works on its own copy. Each list is cut or extended to the keys the hardware names for it; new
// records are filled by position, so their values have to follow the field order of the structs.
UnitConfiguration withHardware(UnitConfiguration c, const QVariantMap &hardware) {
    const auto keys = [&](const char *list) {
        // A list that the hardware does not mention yields no keys, which empties that part of the
        // configuration.
        return hardware.value(QLatin1String(list)).toStringList();
    };
    c.ais = shaped(
        c.ais, keys("ais"), [](const UnitAnalogInput &x) { return x.n; },
        [](const QString &n) { return UnitAnalogInput{n, "AI" + n, 0, 1000, "0", "V", "0"}; });
    c.termostati = shaped(
        c.termostati, keys("termostato"), [](const UnitThermostat &x) { return x.n; },
        [](const QString &n) {
            return UnitThermostat{n, "T" + n, "0", "0", "0", "0", n, "0", "0", "20.0"};
        });
    c.dis = shaped(
        c.dis, keys("dis"), [](const UnitDigitalInput &x) { return x.n; },
        [](const QString &n) {
            return UnitDigitalInput{n, "DI" + n, "0", "Off", "On", "0", "", "", "", "", ""};
        });
    c.dos = shaped(
        c.dos, keys("dos"), [](const UnitDigitalOutput &x) { return x.n; },
        [](const QString &n) {
            return UnitDigitalOutput{n, "DO" + n, "0", "Off", "On", "0", "0", "0"};
        });
    // The number alone does not identify an alarm here, so the key also takes in its second field;
    // the keys in the hardware map need the same form, with one blank.
    c.allarmiAi = shaped(
        c.allarmiAi, keys("allarmiAi"), [](const UnitAnalogAlarm &x) { return x.n + ' ' + x.AB; },
        [](const QString &key) {
            return UnitAnalogAlarm{first(key), second(key), "0", "H", "0", "0", "1", "ALARM"};
        });
    c.allarmiDi = shaped(
        c.allarmiDi, keys("allarmiDi"), [](const UnitDigitalAlarm &x) { return x.n + ' ' + x.HL; },
        [](const QString &key) {
            return UnitDigitalAlarm{first(key), second(key), "0", "ALARM"};
        });
    // These have no keys in the hardware map, so they start empty and nothing of the firmware's
    // own entries remains.
    c.utenti.clear();
    c.squilli.clear();
    c.espansioni.clear();
    c.eseguiComando = UnitExecuteCommand{};
    return c;
}

} // namespace

OfflineUnit::OfflineUnit(UnitLanguage language, const QVariantMap &hardware)
    : firmwareLanguage(language), firmware(language, LineBreaks::Lf) {
    // An empty map means that no hardware was given: the firmware then keeps its own configuration
    // instead of losing all its records.
    if (!hardware.isEmpty())
        firmware.configuration() = withHardware(firmware.configuration(), hardware);
}

QByteArray OfflineUnit::answer(const QString &request) {
    // Held over both steps, so the order of the recorded requests is the order in which the
    // firmware handled them.
    QMutexLocker lock(&mutex);
    received << request;
    return joined(firmware.handle(request));
}

// Listed with the unit's USB identifiers: whatever looks for the unit finds this one alone.
PortDescription OfflineUnit::port() const {
    PortDescription port;
    port.systemLocation = QLatin1String(kPortLocation);
    port.portName = QLatin1String(kPortLocation);
    port.description = QStringLiteral("TR850 (offline)");
    port.vendorId = kUnitVendorId;
    port.productId = kUnitProductId;
    return port;
}

// Returns a copy made under the lock, which later requests do not change.
UnitConfiguration OfflineUnit::configuration() const {
    QMutexLocker lock(&mutex);
    return firmware.configuration();
}

// Also a copy: the requests so far, oldest first, repeated ones included.
QStringList OfflineUnit::commands() const {
    QMutexLocker lock(&mutex);
    return received;
}
