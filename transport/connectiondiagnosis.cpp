/*
 * Decides what stands between the user and the unit, working from observed facts alone. diagnose()
 * first settles which port is the unit's and puts the finding about the unit itself at the head of
 * the list. The level of that finding then decides whether the port's access rights and holders
 * are examined. The Linux checks on the udev rule, ModemManager and brltty follow even when no
 * unit was found.
 */
#include "connectiondiagnosis.h"

#include "unitinterface.h"
#include "unitpresence.h"

// The facts reader searches the rule folders for this same name, so it has to match the name under
// which the rule is installed.
const QString ConnectionDiagnosis::kUdevRuleName = QStringLiteral("60-pelinor3.rules");

namespace {

using Level = ConnectionFinding::Level;

ConnectionFinding finding(Level level, const QString &code, const QVariantMap &parameters = {},
                          const QString &fix = {}, const QVariantMap &fixParameters = {}) {
    return ConnectionFinding{level, code, parameters, fix, fixParameters};
}

// Pads to four lower-case digits, so 0x3eb becomes "03eb", the usual way to write a USB
// identifier.
QString hex4(quint16 value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

bool hasPort(const QList<PortDescription> &ports, const QString &location) {
    for (const PortDescription &port : ports)
        if (port.systemLocation == location)
            return true;
    return false;
}

// Where the unit is: found, or why not and what to do.
ConnectionFinding unitFinding(const ConnectionFacts &facts, const QString &port) {
    if (facts.usb) {
        const UnitSighting sighting = sightUnit(facts.ports, true, QString());
        // Tested before the port, because unitPort() gives a location for the bootloader too and
        // the unit would otherwise be reported as found and ready.
        if (sighting.state == UnitSighting::State::Bootloader)
            return finding(Level::Note, "unit_in_bootloader", {{"port", port}}, "leave_bootloader");
        if (!port.isEmpty())
            return finding(Level::Ok, "unit_found", {{"port", port}});
        return finding(Level::Problem, "unit_not_found",
                       {{"ids", hex4(kUnitVendorId) + ":" + hex4(kUnitProductId)}}, "plug_unit");
    }
    if (port.isEmpty())
        return finding(Level::Problem, "no_port_chosen", {}, "choose_port");
    // Either sign is enough: a configured path that the port list does not name still counts as
    // present when its device node exists.
    if (!hasPort(facts.ports, port) && !facts.nodeExists)
        return finding(Level::Problem, "port_missing", {{"port", port}}, "choose_port");
    return finding(Level::Ok, "port_configured", {{"port", port}});
}

// Why this user may not open the port, and the step that lets them.
ConnectionFinding accessFinding(const ConnectionFacts &facts, const QString &port) {
    const QVariantMap parameters{{"port", port},
                                 {"user", facts.user},
                                 {"owner", facts.nodeOwner},
                                 {"group", facts.nodeGroup},
                                 {"mode", ConnectionDiagnosis::modeText(facts.nodeMode)},
                                 {"groups", facts.sessionGroups.join(", ")}};
    if (facts.nodeReadWrite)
        return finding(Level::Ok, "access_ok", parameters);
    // 060 is octal for the group's read and write bits, and both are needed: mode 0660 leaves 060
    // and passes, mode 0640 leaves 040 and does not.
    const bool groupMayReadWrite = (facts.nodeMode & 060) == 060;
    if (groupMayReadWrite && facts.sessionGroups.contains(facts.nodeGroup))
        // Access control lists or a security module refuse what the mode allows.
        return finding(Level::Problem, "access_denied", parameters, "grant_access",
                       {{"port", port}, {"user", facts.user}});
    // The user database lists the group but this process runs without it. A session keeps the
    // groups it got at login, so the step is a new login; joining again would change nothing. This
    // test must come before join_group.
    if (groupMayReadWrite && facts.accountGroups.contains(facts.nodeGroup))
        return finding(Level::Problem, "access_denied", parameters, "log_in_again",
                       {{"group", facts.nodeGroup}});
    if (groupMayReadWrite)
        return finding(Level::Problem, "access_denied", parameters, "join_group",
                       {{"group", facts.nodeGroup}, {"user", facts.user}});
    // The group itself may not both read and write, so membership would not help and the access
    // has to be given to the user.
    return finding(Level::Problem, "access_denied", parameters, "grant_access",
                   {{"port", port}, {"user", facts.user}});
}

// Gives one finding for each holder, in the order the reader stored them: open files first, then
// lock files. A program that has the port open and also keeps a lock file is two holders and so
// gets two findings.
QList<ConnectionFinding> holderFindings(const ConnectionFacts &facts, const QString &port) {
    QList<ConnectionFinding> found;
    for (const ConnectionFacts::Holder &holder : facts.holders) {
        const QString program = holder.program.isEmpty() ? QStringLiteral("?") : holder.program;
        const QVariantMap who{{"program", program}, {"pid", holder.pid}};
        if (holder.lockFile.isEmpty())
            found << finding(Level::Problem, "port_held",
                             {{"port", port}, {"program", program}, {"pid", holder.pid}},
                             "close_program", who);
        else if (holder.running)
            found << finding(Level::Problem, "port_locked",
                             {{"port", port},
                              {"program", program},
                              {"pid", holder.pid},
                              {"lock", holder.lockFile}},
                             "close_program", who);
        else
            found << finding(Level::Problem, "stale_lock",
                             {{"lock", holder.lockFile}, {"pid", holder.pid}}, "remove_lock",
                             {{"lock", holder.lockFile}});
    }
    // This says only that no holder was seen. When some processes could not be read, the note
    // below follows it and limits what it means.
    if (found.isEmpty())
        found << finding(Level::Ok, "port_free", {{"port", port}});
    if (facts.unreadableProcesses > 0)
        found << finding(Level::Note, "holders_unknown", {{"count", facts.unreadableProcesses}},
                         "look_as_root", {{"port", port}});
    return found;
}

QList<ConnectionFinding> linuxFindings(const ConnectionFacts &facts) {
    QList<ConnectionFinding> found;
    const bool ruleInstalled = !facts.udevRulePath.isEmpty();
    if (ruleInstalled)
        found << finding(Level::Ok, "rule_installed", {{"path", facts.udevRulePath}});
    else
        found << finding(Level::Problem, "rule_missing",
                         {{"rule", ConnectionDiagnosis::kUdevRuleName}}, "install_rule");
    // A running ModemManager is harmless to the unit only when a rule is installed and that rule
    // tells it to keep off; a missing rule or one without that setting both end in the same
    // problem.
    if (!facts.modemManagerRunning)
        found << finding(Level::Ok, "modemmanager_not_running");
    else if (ruleInstalled && facts.udevRuleIgnoresModemManager)
        found << finding(Level::Ok, "modemmanager_ignores_unit");
    else
        found << finding(Level::Problem, "modemmanager_may_probe", {}, "stop_modemmanager");
    if (facts.brlttyInstalled)
        found << finding(Level::Problem, "brltty_installed", {}, "remove_brltty");
    else
        found << finding(Level::Ok, "brltty_absent");
    return found;
}

} // namespace

// The facts reader calls this as well, so the node whose owner, mode and holders were read is the
// one that diagnose() reports on. An empty result means that there is no port to examine.
QString ConnectionDiagnosis::unitPort(const QList<PortDescription> &ports, bool usb,
                                      const QString &configuredPort) {
    if (!usb)
        return configuredPort;
    return sightUnit(ports, true, QString()).location;
}

QList<ConnectionFinding> ConnectionDiagnosis::diagnose(const ConnectionFacts &facts) {
    const QString port = unitPort(facts.ports, facts.usb, facts.configuredPort);
    // The head of the list steers the rest: a Problem here ends the port checks, while the Note
    // for a bootloader lets them run, since its port must be opened too.
    QList<ConnectionFinding> found{unitFinding(facts, port)};
    // A node that went between the listing and the look at it has nothing more to tell.
    const bool nodeThere = found.first().level != Level::Problem && facts.nodeExists;
    if (nodeThere && facts.posixSystem)
        found << accessFinding(facts, port);
    // Other processes' open files are only seen under /proc.
    if (nodeThere && facts.linuxSystem)
        found << holderFindings(facts, port);
    if (facts.linuxSystem)
        found << linuxFindings(facts);
    return found;
}

QString ConnectionDiagnosis::modeText(uint mode) {
    QString text(QStringLiteral("c"));
    const char letters[] = "rwx";
    // Goes from the owner's read bit (8) down to the others' execute bit (0); (8 - bit) % 3 picks
    // r, w or x. For 0660 bits 8, 7, 5 and 4 are set, which gives "rw-rw----" after the leading c.
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    return text;
}
