/*
 * Runs the connection diagnosis on invented system states, then tries the reader that gathers such
 * states from a real system. Each table row alters one healthy Linux state, and the resulting
 * findings are compared, in order, as short text lines. The table test also collects the text keys
 * of the findings and fixes it met, and the test after it looks them up in the language files, so
 * it depends on running second; Qt Test runs slots in the order they are declared. The reader is
 * tested on a temporary folder with a live child process and on the machine itself.
 */
#include "connectiondiagnosis.h"
#include "connectionfactsreader.h"
#include "unitinterface.h"
#include "unitsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

PortDescription port(const QString &location, quint16 vendor, quint16 product) {
    PortDescription description;
    description.systemLocation = location;
    // The last part of the path, so "/dev/ttyACM0" gives "ttyACM0".
    description.portName = QFileInfo(location).fileName();
    description.vendorId = vendor;
    description.productId = product;
    return description;
}

const QString kUnitNode = QStringLiteral("/dev/ttyACM0");

// A Linux system on which everything is in order: the unit plugged in, its node open to the
// user through the group, the package's rule installed, ModemManager running but told to
// leave the unit alone.
ConnectionFacts healthyLinux() {
    ConnectionFacts facts;
    facts.posixSystem = true;
    facts.linuxSystem = true;
    // The unit has to stay last in this list: the rows unplug it with removeLast() and turn it
    // into a bootloader by assigning to last().
    facts.ports = {port("/dev/ttyS0", 0, 0), port(kUnitNode, kUnitVendorId, kUnitProductId)};
    facts.nodeExists = true;
    facts.nodeOwner = "root";
    facts.nodeGroup = "dialout";
    // Octal: reading and writing for the owner root and the group dialout, nothing for others.
    facts.nodeMode = 0660;
    // Set by hand and not derived from mode and groups, so a row that takes access away must clear
    // it itself. One row uses this to describe a group member who is refused all the same.
    facts.nodeReadWrite = true;
    facts.user = "ana";
    // The groups of the running session and those recorded for the account are separate facts.
    // They differ when a user was added to a group after logging in.
    facts.sessionGroups = QStringList{"ana", "dialout", "plugdev"};
    facts.accountGroups = facts.sessionGroups;
    facts.udevRulePath = "/lib/udev/rules.d/60-pelinor3.rules";
    facts.udevRuleIgnoresModemManager = true;
    facts.modemManagerRunning = true;
    return facts;
}

QString parametersText(const QVariantMap &parameters) {
    QStringList pairs;
    // A QVariantMap is ordered by key, so the text does not depend on the order of insertion:
    // "(group=dialout,user=ana)". Without parameters there are no brackets either.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        pairs << it.key() + "=" + it.value().toString();
    return pairs.isEmpty() ? QString() : "(" + pairs.join(",") + ")";
}

// "code", or "code > fix(parameters)" for a finding with a fix; "?" marks a note.
QStringList summary(const QList<ConnectionFinding> &findings) {
    QStringList lines;
    for (const ConnectionFinding &finding : findings) {
        // Just the Note level leaves a mark. The other levels look alike in this text, so a test
        // that cares about one must compare the level itself.
        QString line = (finding.level == ConnectionFinding::Level::Note ? "?" : "") + finding.code;
        if (!finding.fix.isEmpty())
            line += " > " + finding.fix + parametersText(finding.fixParameters);
        lines << line;
    }
    return lines;
}

// The pointer leads into the list passed in, so that list must outlive it. Null means that no
// finding has the code.
const ConnectionFinding *findingOf(const QList<ConnectionFinding> &findings, const QString &code) {
    for (const ConnectionFinding &finding : findings)
        if (finding.code == code)
            return &finding;
    return nullptr;
}

using Change = std::function<void(ConnectionFacts &)>;

} // namespace

// Needed to carry a function in a test table's column, and placed outside the unnamed namespace
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Change)

// The connection diagnosis: invented system states and what it finds in them, then the facts
// read from a real system.
class TestConnectionDiagnosis : public QObject {
    Q_OBJECT

    QSet<QString> textKeys; // of every finding and fix the table met

private slots:
    void findsProblemsAndTheirFixes_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");
        // The closing findings of a Linux state with nothing wrong around the port. The lists are
        // compared in order, so these come after the findings on the port itself.
        const QStringList linuxAllWell{"rule_installed", "modemmanager_ignores_unit",
                                       "brltty_absent"};
        QTest::newRow("all in order")
            << Change([](ConnectionFacts &) {})
            << QStringList{"unit_found", "access_ok", "port_free"} + linuxAllWell;
        // With no unit there is no port to judge, so the access and port_free findings drop out
        // while those on the rule and the services stay.
        QTest::newRow("unit unplugged") << Change([](ConnectionFacts &f) {
            f.ports.removeLast();
            f.nodeExists = false;
        }) << QStringList{"unit_not_found > plug_unit"} + linuxAllWell;
        // The bootloader's USB identity is the unit, present but not running its firmware.
        for (const auto &boot :
             {std::make_pair("A", port(kUnitNode, kBootVendorIdA, kBootProductIdA)),
              std::make_pair("B", port(kUnitNode, kBootVendorIdB, kBootProductIdB))})
            QTest::newRow(qPrintable(QString("unit in bootloader %1").arg(boot.first)))
                << Change([boot](ConnectionFacts &f) { f.ports.last() = boot.second; })
                << QStringList{"?unit_in_bootloader > leave_bootloader", "access_ok", "port_free"} +
                       linuxAllWell;
        // The port list still names the unit, so it counts as found, but without a node nothing is
        // said about access or holders.
        QTest::newRow("unit listed, its node gone since")
            << Change([](ConnectionFacts &f) { f.nodeExists = false; })
            << QStringList{"unit_found"} + linuxAllWell;
        // The group is missing from the session and from the account, so the fix is to join it.
        // Its parameters come from the node's group and the user's name.
        QTest::newRow("not in the group, no rule, ModemManager loose")
            << Change([](ConnectionFacts &f) {
                   f.nodeReadWrite = false;
                   f.sessionGroups = f.accountGroups = QStringList{"ana"};
                   f.udevRulePath.clear();
                   f.udevRuleIgnoresModemManager = false;
               })
            << QStringList{"unit_found",
                           "access_denied > join_group(group=dialout,user=ana)",
                           "port_free",
                           "rule_missing > install_rule",
                           "modemmanager_may_probe > stop_modemmanager",
                           "brltty_absent"};
        // The account keeps dialout from the healthy state and just the session lacks it, so
        // joining again would change nothing and a new login is the fix.
        QTest::newRow("added to the group after logging in")
            << Change([](ConnectionFacts &f) {
                   f.nodeReadWrite = false;
                   f.sessionGroups = QStringList{"ana"};
               })
            << QStringList{"unit_found", "access_denied > log_in_again(group=dialout)",
                           "port_free"} +
                   linuxAllWell;
        // Session and account both have the group, so membership cannot be the cause and the fix
        // grants access to the port directly.
        QTest::newRow("in the group and still refused")
            << Change([](ConnectionFacts &f) { f.nodeReadWrite = false; })
            << QStringList{"unit_found", "access_denied > grant_access(port=/dev/ttyACM0,user=ana)",
                           "port_free"} +
                   linuxAllWell;
        // Mode 0600 gives the group no rights, so joining it would not help, although the user is
        // not a member.
        QTest::newRow("node for its owner only")
            << Change([](ConnectionFacts &f) {
                   f.nodeReadWrite = false;
                   f.nodeGroup = "root";
                   f.nodeMode = 0600;
               })
            << QStringList{"unit_found", "access_denied > grant_access(port=/dev/ttyACM0,user=ana)",
                           "port_free"} +
                   linuxAllWell;
        QTest::newRow("rule without the ModemManager line")
            << Change([](ConnectionFacts &f) { f.udevRuleIgnoresModemManager = false; })
            << QStringList{"unit_found",
                           "access_ok",
                           "port_free",
                           "rule_installed",
                           "modemmanager_may_probe > stop_modemmanager",
                           "brltty_absent"};
        // With ModemManager not running the missing rule is still reported, but there is no
        // warning that it may probe the unit.
        QTest::newRow("no ModemManager, no rule, brltty")
            << Change([](ConnectionFacts &f) {
                   f.modemManagerRunning = false;
                   f.udevRulePath.clear();
                   f.brlttyInstalled = true;
               })
            << QStringList{"unit_found",
                           "access_ok",
                           "port_free",
                           "rule_missing > install_rule",
                           "modemmanager_not_running",
                           "brltty_installed > remove_brltty"};
        // A holder has a process number, a program, a lock file and whether it runs. The one
        // without a lock file holds the port open, the running one with a lock file has locked it,
        // and the ended one left a stale lock, whose fix names the file and not a process.
        // Together they take the place of port_free.
        QTest::newRow("held, locked, a stale lock, processes unseen")
            << Change([](ConnectionFacts &f) {
                   f.holders = {{4242, "minicom", QString(), true},
                                {77, "screen", "/run/lock/LCK..ttyACM0", true},
                                {99, QString(), "/var/lock/LCK..ttyACM0", false}};
                   f.unreadableProcesses = 3;
               })
            << QStringList{"unit_found",
                           "access_ok",
                           "port_held > close_program(pid=4242,program=minicom)",
                           "port_locked > close_program(pid=77,program=screen)",
                           "stale_lock > remove_lock(lock=/var/lock/LCK..ttyACM0)",
                           "?holders_unknown > look_as_root(port=/dev/ttyACM0)"} +
                   linuxAllWell;
        // With usb off the configured port is the one judged, and the unit's own entry in the port
        // list plays no part.
        QTest::newRow("serial line on a present port") << Change([](ConnectionFacts &f) {
            f.usb = false;
            f.configuredPort = "/dev/ttyS0";
        }) << QStringList{"port_configured", "access_ok", "port_free"} + linuxAllWell;
        QTest::newRow("serial line on a port that is gone") << Change([](ConnectionFacts &f) {
            f.usb = false;
            f.configuredPort = "/dev/ttyUSB3";
            f.nodeExists = false;
        }) << QStringList{"port_missing > choose_port"} + linuxAllWell;
        QTest::newRow("serial line without a port")
            << Change([](ConnectionFacts &f) { f.usb = false; })
            << QStringList{"no_port_chosen > choose_port"} + linuxAllWell;
        // The holder and brltty are set on purpose: off Linux they must not lead to a finding, and
        // neither may port_free appear. Access to the node is still judged.
        QTest::newRow("a Unix without udev or /proc") << Change([](ConnectionFacts &f) {
            f.linuxSystem = false;
            f.brlttyInstalled = true;
            f.holders = {{4242, "minicom", QString(), true}};
        }) << QStringList{"unit_found", "access_ok"};
        // Access is refused here as well, yet no access finding may follow, since there is no node
        // whose rights could be changed.
        QTest::newRow("no device nodes") << Change([](ConnectionFacts &f) {
            f.linuxSystem = f.posixSystem = false;
            f.nodeReadWrite = false;
        }) << QStringList{"unit_found"};
    }

    void findsProblemsAndTheirFixes() {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        ConnectionFacts facts = healthyLinux();
        change(facts);
        const QList<ConnectionFinding> findings = ConnectionDiagnosis::diagnose(facts);
        QCOMPARE(summary(findings), expected);
        for (const ConnectionFinding &finding : findings) {
            // Builds the keys under which the pages keep their sentences, such as
            // "diag_unit_not_found" and "diag_fix_plug_unit".
            textKeys << "diag_" + finding.code;
            if (!finding.fix.isEmpty())
                textKeys << "diag_fix_" + finding.fix;
        }
    }

    // The pages turn each code into a sentence: every one needs its text in every language.
    void everyFindingHasItsTexts() {
        // Guards against passing on an empty set, so this test fails when it is run without the
        // table test before it.
        QVERIFY(textKeys.size() > 20);
        for (const char *language : {"en", "it", "de"}) {
            QFile file(qEnvironmentVariable("TR850_TEXTS_DIR") + "/" + language + ".json");
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            // A file that is not valid JSON, or has no "translation" object, yields an empty
            // object, and the first key looked up then fails.
            const QJsonObject texts =
                QJsonDocument::fromJson(file.readAll()).object().value("translation").toObject();
            for (const QString &key : textKeys)
                QVERIFY2(!texts.value(key).toString().isEmpty(),
                         qPrintable(QString(language) + ": " + key));
        }
    }

    // What the technician reads beside the fix: the node's owner, group and mode, the groups.
    void namesWhatItSawOfTheNode() {
        ConnectionFacts facts = healthyLinux();
        facts.nodeReadWrite = false;
        // Shown below as crw--w----: c for a character device, 6 is rw- for the owner, 2 is -w-
        // for the group and 0 is --- for others.
        facts.nodeMode = 0620;
        const QList<ConnectionFinding> findings = ConnectionDiagnosis::diagnose(facts);
        const ConnectionFinding *denied = findingOf(findings, "access_denied");
        QVERIFY(denied);
        QCOMPARE(denied->level, ConnectionFinding::Level::Problem);
        QCOMPARE(parametersText(denied->parameters),
                 "(group=dialout,groups=ana, dialout, plugdev,mode=crw--w----,owner=root,"
                 "port=/dev/ttyACM0,user=ana)");
        QCOMPARE(parametersText(findingOf(findings, "unit_found")->parameters),
                 "(port=/dev/ttyACM0)");
        // The node still exists in these facts; taking the unit off the port list is enough for
        // the first finding to name the USB ids instead of a port.
        facts.ports.removeLast();
        QCOMPARE(parametersText(ConnectionDiagnosis::diagnose(facts).first().parameters),
                 "(ids=1a6a:2001)");
    }

    // The reader on places of the test's own: a process that holds the "port" open and a lock
    // file naming it, a lock left by an ended process, the rule as the build writes it, and a
    // package record with brltty.
    void readsHoldersLocksRulesAndPackages() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString node = root.filePath("ttyFAKE0");
        QFile nodeFile(node);
        QVERIFY(nodeFile.open(QIODevice::WriteOnly));
        // Closed before the reader runs, or this test process would itself count as a holder of
        // the port.
        nodeFile.close();
        QProcess holder;
        // As its standard input the file stays open in the child for as long as it sleeps, which
        // makes the child a holder.
        holder.setStandardInputFile(node);
        holder.start("sleep", {"30"});
        QVERIFY(holder.waitForStarted());

        for (const char *folder : {"locks", "stale", "etc", "lib"})
            QVERIFY(QDir(root.path()).mkdir(folder));
        auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        QVERIFY(write(root.filePath("locks/LCK..ttyFAKE0"),
                      QByteArray::number(holder.processId()) + "\nsleep\nhost\n"));
        // A process number above the kernel's limit belongs to no process.
        QVERIFY(write(root.filePath("stale/LCK..ttyFAKE0"), "  4194305\n"));
        QFile builtRule(qEnvironmentVariable("UDEV_RULE_FILE"));
        QVERIFY2(builtRule.open(QIODevice::ReadOnly), qPrintable(builtRule.fileName()));
        QVERIFY(write(root.filePath("lib/60-pelinor3.rules"), builtRule.readAll()));
        // The record holds two packages whose names start alike, and the one looked for comes
        // second.
        QVERIFY(write(root.filePath("status"),
                      "Package: brltty-x11\nStatus: install ok installed\n\n"
                      "Package: brltty\nStatus: install ok installed\nVersion: 6.5\n"));

        ConnectionFactsReader::Places places;
        // The order is the precedence: a rule in etc hides one of the same name in lib, which the
        // end of this test relies on.
        places.udevRuleFolders = QStringList{root.filePath("etc"), root.filePath("lib")};
        places.lockFolders = QStringList{root.filePath("locks"), root.filePath("stale")};
        places.dpkgStatus = root.filePath("status");
        // No such file is created, so brltty can be found through the package record alone.
        places.brlttyPrograms = QStringList{root.filePath("brltty")};
        // No ports are passed and USB is off, so the node counts as the configured serial port.
        ConnectionFacts facts = ConnectionFactsReader(places).read({}, false, node);
        // Has to be read before the process ends, because QProcess then reports 0. The kill comes
        // after the reader has looked, so the child still counted as running, and before the
        // checks, which leave the function when one fails.
        const qint64 pid = holder.processId();
        holder.kill();
        holder.waitForFinished();

        QVERIFY(facts.nodeExists);
        QVERIFY(facts.nodeReadWrite);
        QCOMPARE(facts.udevRulePath, root.filePath("lib/60-pelinor3.rules"));
        QVERIFY(facts.udevRuleIgnoresModemManager);
        QVERIFY(facts.brlttyInstalled);
        QStringList holders;
        // One line per holder: number, program, folder of the lock file and 1 or 0 for running. A
        // holder without a lock file shows "." as its folder.
        for (const ConnectionFacts::Holder &h : facts.holders)
            holders << QStringLiteral("%1 %2 %3 %4")
                           .arg(h.pid)
                           .arg(h.program, QFileInfo(h.lockFile).dir().dirName())
                           .arg(h.running);
        // The child appears twice, once for the open file and once for its lock. The ended process
        // has no program name, which leaves two spaces in its line.
        QCOMPARE(holders, QStringList({QStringLiteral("%1 sleep . 1").arg(pid),
                                       QStringLiteral("%1 sleep locks 1").arg(pid),
                                       QStringLiteral("4194305  stale 0")}));

        // The same rule in the administrator's folder replaces the package's, here without
        // the line for ModemManager.
        QVERIFY(write(root.filePath("etc/60-pelinor3.rules"), "# emptied\n"));
        facts = ConnectionFactsReader(places).read({}, false, node);
        QCOMPARE(facts.udevRulePath, root.filePath("etc/60-pelinor3.rules"));
        QVERIFY(!facts.udevRuleIgnoresModemManager);
    }

    // On this machine, as it is: the reader reads what there is and the diagnosis says
    // something about the unit's port.
    void readsThisSystem() {
        const QList<PortDescription> ports = SystemPortEnumerator().ports();
        // Both ways of connecting are tried: over USB without a configured port, and as a serial
        // line on /dev/tty. What is found depends on the machine, so the checks ask just for
        // results that hold on any.
        for (bool usb : {true, false}) {
            const ConnectionFacts facts =
                ConnectionFactsReader().read(ports, usb, usb ? QString() : "/dev/tty");
            const QList<ConnectionFinding> findings = ConnectionDiagnosis::diagnose(facts);
            QVERIFY(!findings.isEmpty());
#ifdef Q_OS_LINUX
            QVERIFY(!facts.user.isEmpty());
            // One of the two must be there, because on Linux the diagnosis reports on brltty
            // whether it is installed or not.
            QVERIFY(findingOf(findings, "brltty_installed") ||
                    findingOf(findings, "brltty_absent"));
#endif
        }
    }
};

TR850_UNIT_TEST_MAIN(TestConnectionDiagnosis)
#include "test_connectiondiagnosis.moc"
