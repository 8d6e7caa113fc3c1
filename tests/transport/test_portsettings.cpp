#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitsupport.h"

#include <QSignalSpy>

namespace {

PortDescription port(const QString &location, const QString &name, quint16 vendor, quint16 product,
                     bool busy = false) {
    PortDescription description;
    description.systemLocation = location;
    description.portName = name;
    description.vendorId = vendor;
    description.productId = product;
    description.busy = busy;
    return description;
}

// Zero identifiers make this a port that a USB lookup has to pass over.
const PortDescription kModem = port("/dev/ttyS0", "ttyS0", 0, 0);
const PortDescription kUnit = port("/dev/ttyACM0", "ttyACM0", 0x1A6A, 0x2001);
// Same identifiers as kUnit, so only the location, the name and the busy flag tell the two apart.
const PortDescription kBusyUnit = port("/dev/ttyACM1", "ttyACM1", 0x1A6A, 0x2001, true);
// Shares the vendor with kUnit but not the product, so a lookup that compared the vendor alone
// would pick it wrongly.
const PortDescription kBoot = port("/dev/ttyACM2", "ttyACM2", 0x1A6A, 0x2020);

QString settingsText(const MasterThread::LineSettings &settings) {
    // Indexed by the numeric value of QSerialPort::Parity, where none is 0, even is 2 and odd is
    // 3; value 1 does not exist, hence the filler. Space and mark parity lie past the end of the
    // array, so settings passed in here must use one of the three named ones.
    const char *parities[] = {"none", "?", "even", "odd"};
    return QStringLiteral("%1 %2 %3 %4")
        .arg(settings.baudRate)
        .arg(settings.dataBits)
        .arg(parities[settings.parity])
        .arg(settings.stopBits == QSerialPort::TwoStop ? 2 : 1);
}

// Speed and stop bits as the port driver got them (a pseudo-terminal keeps only these two).
QString driverText(const LineState &state) {
    return QStringLiteral("%1 %2").arg(state.baudRate).arg(state.stopBits);
}

} // namespace

// Lets QList<PortDescription> serve as a test data column, as findsPortByUsbIdentifiers_data
// needs.
Q_DECLARE_METATYPE(PortDescription)

// Line settings as the port driver ends up with them, and port discovery on invented ports.
class TestPortSettings : public QObject {
    Q_OBJECT

    std::shared_ptr<SimulatedPortEnumerator> ports;
    std::unique_ptr<MasterThread> worker;

    // The ports keep the order of the list, which the order and first-match tests rely on. The
    // shared pointer lets a test go on adding and removing ports after the thread has been given
    // the enumerator.
    std::shared_ptr<SimulatedPortEnumerator> listing(const QList<PortDescription> &list) {
        auto enumerator = std::make_shared<SimulatedPortEnumerator>();
        for (const PortDescription &description : list)
            enumerator->addPort(description);
        return enumerator;
    }

    // Runs one exchange with the unit and returns the speed and stop bits the driver was given.
    QString driverSettingsAfterExchange(SimulatedUnit &unit, MasterThread &thread) {
        QSignalSpy done(thread.events(), &SerialSignals::response);
        thread.transaction(unit.portPath(), "STATO");
        if (!done.wait(5000))
            return QStringLiteral("no response");
        return driverText(unit.lineState());
    }

private slots:
    void initTestCase() { useShortProtocolTimings(200, 20); }

    // Each row gives the arguments of up to two configurePort calls, an empty list meaning no
    // call, and the expected settings as speed, data bits, parity and stop bits.
    void appliesLineSettingsAtTheNextExchange_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::newRow("defaults") << none << none << "9600 8 none 1";
        QTest::newRow("1200 odd 7 two")
            << QStringList{"Baud1200", "OddParity", "Data7", "TwoStop"} << none << "1200 7 odd 2";
        QTest::newRow("115200 even 5")
            << QStringList{"Baud115200", "EvenParity", "Data5", "OneStop"} << none
            << "115200 5 even 1";
        QTest::newRow("2400 6") << QStringList{"Baud2400", "NoParity", "Data6", "OneStop"} << none
                                << "2400 6 none 1";
        QTest::newRow("4800") << QStringList{"Baud4800", "NoParity", "Data8", "OneStop"} << none
                              << "4800 8 none 1";
        QTest::newRow("38400") << QStringList{"Baud38400", "NoParity", "Data8", "OneStop"} << none
                               << "38400 8 none 1";
        QTest::newRow("57600") << QStringList{"Baud57600", "NoParity", "Data8", "OneStop"} << none
                               << "57600 8 none 1";
        // All four values differ from the first call or from the defaults, so a setting left over
        // from the first call would show.
        QTest::newRow("second call wins")
            << QStringList{"Baud1200", "OddParity", "Data7", "TwoStop"}
            << QStringList{"Baud19200", "EvenParity", "Data8", "OneStop"} << "19200 8 even 1";
        // Unknown texts leave each setting as it was.
        for (const char *speed : {"baud9600", "Baud 9600", "", "Baud1800", "Baud14400", "Baud56000",
                                  "Baud76800", "Baud128000", "Baud256000"}) {
            // The first call sets 19200 7 odd 2. The second then offers a bad speed along with a
            // parity in the wrong case, nine data bits and one and a half stop bits, and all four
            // earlier values must survive. The speeds include near misses in case and spacing as
            // well as well-formed names of rates that are not accepted.
            QTest::newRow(qPrintable(QString("unknown speed '%1'").arg(speed)))
                << QStringList{"Baud19200", "OddParity", "Data7", "TwoStop"}
                << QStringList{speed, "oddparity", "Data9", "OneAndHalfStop"} << "19200 7 odd 2";
        }
    }
    void appliesLineSettingsAtTheNextExchange() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, expected);
        SimulatedUnit unit;
        QVERIFY(unit.start());
        MasterThread thread(listing({}));
        QSignalSpy portNames(thread.events(), &SerialSignals::signalSetPortName);
        for (const QStringList &call : {first, second}) {
            if (!call.isEmpty())
                thread.configurePort(call[0], call[1], call[2], call[3], false);
        }
        // Outside USB mode configurePort must not announce a port name. The row without a first
        // call has configured nothing yet, so it sets 9600 8 none 1 here.
        if (!first.isEmpty())
            QCOMPARE(portNames.count(), 0);
        else
            thread.configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        QCOMPARE(settingsText(thread.lineSettings()), expected);
        // Takes the first and last fields of the expected text, since the driver side reports only
        // those: "1200 7 odd 2" becomes "1200 2".
        QCOMPARE(driverSettingsAfterExchange(unit, thread),
                 expected.section(' ', 0, 0) + ' ' + expected.section(' ', 3, 3));
    }

    void usbModeForcesTheUnitSettingsAndFindsItsPort() {
        SimulatedUnit unit;
        QVERIFY(unit.start());
        auto enumerator = listing({kModem, unit.portDescription()});
        MasterThread thread(enumerator);
        QSignalSpy portNames(thread.events(), &SerialSignals::signalSetPortName);
        thread.configurePort("Baud1200", "OddParity", "Data7", "TwoStop", true);
        QCOMPARE(portNames.count(), 1);
        QCOMPARE(portNames.at(0).at(0).toString(), unit.portPath());
        // In USB mode the page's port name is replaced by the lookup.
        QSignalSpy done(thread.events(), &SerialSignals::response);
        thread.transaction("/dev/ttyS0", "STATO");
        QVERIFY(done.wait(5000));
        QCOMPARE(settingsText(thread.lineSettings()), QString("9600 8 none 1"));
        QCOMPARE(driverText(unit.lineState()), QString("9600 1"));
        QCOMPARE(unit.commands(), QStringList{"STATO"});
    }

    void usbLookupReportsEmptyWhenNoUnitIsListed() {
        // The boot loader has the unit's vendor but product 0x2020, so it must not count as a
        // unit. The signal is still sent once, with an empty name.
        MasterThread thread(listing({kModem, kBoot}));
        QSignalSpy portNames(thread.events(), &SerialSignals::signalSetPortName);
        thread.configurePort("Baud9600", "NoParity", "Data8", "OneStop", true);
        QCOMPARE(portNames.count(), 1);
        QCOMPARE(portNames.at(0).at(0).toString(), QString());
    }

    void listsEveryPortInOrder() {
        QCOMPARE(MasterThread(listing({})).availablePorts(), QVariantList());
        // ttyACM1 stays ahead of ttyACM0, so the list is not sorted, and a busy port is not left
        // out.
        QCOMPARE(MasterThread(listing({kModem, kBusyUnit, kUnit})).availablePorts(),
                 QVariantList({"/dev/ttyS0", "/dev/ttyACM1", "/dev/ttyACM0"}));
    }

    // Each port with what the system tells of it, for the port dialog to show.
    void listsEveryPortWithItsDescriptionAndIdentifiers() {
        PortDescription adapter = kUnit;
        adapter.description = "TR850 USB";
        const QVariantList list = MasterThread(listing({kModem, adapter})).portList();
        // The modem has no description set, yet its entry keeps the key with an empty text.
        QCOMPARE(list, QVariantList({QVariantMap{{"location", "/dev/ttyS0"},
                                                 {"name", "ttyS0"},
                                                 {"description", ""},
                                                 {"vendorId", 0},
                                                 {"productId", 0}},
                                     QVariantMap{{"location", "/dev/ttyACM0"},
                                                 {"name", "ttyACM0"},
                                                 {"description", "TR850 USB"},
                                                 {"vendorId", 0x1A6A},
                                                 {"productId", 0x2001}}}));
        QCOMPARE(MasterThread(listing({})).portList(), QVariantList());
    }

    // Only an exact, case-sensitive system location finds a name; everything else gives an empty
    // string.
    void findsPortNameBySystemLocation_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::newRow("listed") << "/dev/ttyACM0"
                                << "ttyACM0";
        QTest::newRow("port name instead") << "ttyACM0"
                                           << "";
        QTest::newRow("other case") << "/dev/TTYACM0"
                                    << "";
        QTest::newRow("absent") << "/dev/ttyUSB9"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void findsPortNameBySystemLocation() {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QCOMPARE(MasterThread(listing({kModem, kUnit})).getPortNameBySystemLocation(query), name);
        QCOMPARE(MasterThread(listing({})).getPortNameBySystemLocation(query), QString());
    }

    void findsPortByUsbIdentifiers_data() {
        QTest::addColumn<QList<PortDescription>>("list");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("location");
        QTest::newRow("none listed") << QList<PortDescription>{} << 0x1A6A << 0x2001 << "";
        // Both units match, and the one listed first wins.
        QTest::newRow("first of two units") << QList<PortDescription>{kModem, kUnit, kBusyUnit}
                                            << 0x1A6A << 0x2001 << "/dev/ttyACM0";
        // Being busy does not exclude a port from the lookup.
        QTest::newRow("busy unit")
            << QList<PortDescription>{kBusyUnit} << 0x1A6A << 0x2001 << "/dev/ttyACM1";
        QTest::newRow("boot loader")
            << QList<PortDescription>{kUnit, kBoot} << 0x1A6A << 0x2020 << "/dev/ttyACM2";
        QTest::newRow("no identifiers") << QList<PortDescription>{kModem} << 0x1A6A << 0x2001 << "";
        // Only the low 16 bits of each identifier count: 0x11A6A is cut to 0x1A6A and 0x12001 to
        // 0x2001, which is kUnit.
        QTest::newRow("16-bit compare")
            << QList<PortDescription>{kUnit} << 0x11A6A << 0x12001 << "/dev/ttyACM0";
    }
    void findsPortByUsbIdentifiers() {
        QFETCH(QList<PortDescription>, list);
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, location);
        QCOMPARE(MasterThread(listing(list)).getPortByVendorIdProductId(vendor, product), location);
    }

    void stopsLoggingAtTheMatch() {
        // Must be created before the lookup so that it catches the lines logged there.
        LogCapture log;
        MasterThread(listing({kModem, kUnit, kBusyUnit}))
            .getPortByVendorIdProductId(0x1A6A, 0x2001);
        QVERIFY(log.contains("\"/dev/ttyS0\" 0 0 false"));
        // Identifiers are logged in decimal: 0x1A6A is 6762 and 0x2001 is 8193. The last field is
        // the busy flag.
        QVERIFY(log.contains("\"/dev/ttyACM0\" 6762 8193 false"));
        // This port would match too, but it stands after the first match and is never reached.
        QVERIFY(!log.contains("/dev/ttyACM1"));
    }

    // Names come from the ports as last listed or looked up by USB identifiers; a location that
    // listing lacks is looked for in a fresh one.
    void namesComeFromTheLastListing() {
        auto enumerator = listing({kModem, kUnit});
        MasterThread thread(enumerator);
        QCOMPARE(thread.availablePorts(), QVariantList({"/dev/ttyS0", "/dev/ttyACM0"}));
        const auto replaceUnit = [&](const QString &name) {
            enumerator->removePort("/dev/ttyACM0");
            enumerator->addPort(port("/dev/ttyACM0", name, 0x1A6A, 0x2001));
        };
        replaceUnit("renamed");
        // The location is still in the last listing, so the old name is returned and the rename
        // goes unseen.
        QCOMPARE(thread.getPortNameBySystemLocation("/dev/ttyACM0"), QString("ttyACM0"));

        enumerator->addPort(port("/dev/ttyUSB0", "ttyUSB0", 0, 0));
        // This location is missing from the last listing, which forces a fresh one. That also
        // brings in the renamed unit, as the next check shows.
        QCOMPARE(thread.getPortNameBySystemLocation("/dev/ttyUSB0"), QString("ttyUSB0"));
        QCOMPARE(thread.getPortNameBySystemLocation("/dev/ttyACM0"), QString("renamed"));

        replaceUnit("again");
        // The identifier lookup lists the ports anew, so the name that follows is current without
        // a call to availablePorts.
        QCOMPARE(thread.getPortByVendorIdProductId(0x1A6A, 0x2001), QString("/dev/ttyACM0"));
        QCOMPARE(thread.getPortNameBySystemLocation("/dev/ttyACM0"), QString("again"));

        replaceUnit("once more");
        // The call matters as much as its count, since it refreshes the names for the check below.
        // The three ports are ttyS0, ttyUSB0 and ttyACM0.
        QCOMPARE(thread.availablePorts().size(), 3);
        QCOMPARE(thread.getPortNameBySystemLocation("/dev/ttyACM0"), QString("once more"));
    }

    void followsPortsThatComeAndGo() {
        auto enumerator = listing({kModem});
        MasterThread thread(enumerator);
        // A failed lookup must not stick: the same call finds the unit once it has been added.
        QCOMPARE(thread.getPortByVendorIdProductId(0x1A6A, 0x2001), QString());
        enumerator->addPort(kUnit);
        QCOMPARE(thread.getPortByVendorIdProductId(0x1A6A, 0x2001), QString("/dev/ttyACM0"));
        enumerator->removePort("/dev/ttyACM0");
        QCOMPARE(thread.availablePorts(), QVariantList({"/dev/ttyS0"}));
    }
};

TR850_UNIT_TEST_MAIN(TestPortSettings)
#include "test_portsettings.moc"
