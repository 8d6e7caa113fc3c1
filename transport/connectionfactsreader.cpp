/*
 * Gathers the facts for the diagnosis in one pass over the system. read() takes the unit's node
 * from the same function the diagnosis uses, then lets each helper fill its own part of one
 * ConnectionFacts. A source that is missing or unreadable raises no error: its fields keep their
 * defaults, or a number stands in for a name. The paths of processes, rules, locks and packages
 * come from Places, while users, groups and the node are asked of the system itself.
 */
#include "connectionfactsreader.h"

#include "connectiondiagnosis.h"
#include "unitinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file that cannot be opened reads the same as an empty one, so callers need no error path.
QByteArray fileText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef Q_OS_UNIX
// A group without an entry in the database shows as its number, so the diagnosis still has
// something to name and compare.
QString groupName(gid_t gid) {
    const struct group *entry = getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Drops repeated names and keeps the first place of each, as the effective group often stands
// among the supplementary ones too.
QStringList groupNames(const QList<gid_t> &gids) {
    QStringList names;
    for (gid_t gid : gids) {
        const QString name = groupName(gid);
        if (!names.contains(name))
            names << name;
    }
    return names;
}
#endif

} // namespace

ConnectionFacts ConnectionFactsReader::read(const QList<PortDescription> &ports, bool usb,
                                            const QString &configuredPort) const {
    ConnectionFacts facts;
    facts.ports = ports;
    facts.usb = usb;
    facts.configuredPort = configuredPort;
#ifdef Q_OS_UNIX
    facts.posixSystem = true;
#endif
#ifdef Q_OS_LINUX
    facts.linuxSystem = true;
#endif
    const QString node = ConnectionDiagnosis::unitPort(ports, usb, configuredPort);
    if (facts.posixSystem) {
        readUser(facts);
        if (!node.isEmpty())
            readNode(facts, node);
    }
    if (facts.linuxSystem) {
        readUdevRule(facts);
        // Called even without a node, because the search for ModemManager does not depend on the
        // unit being there.
        readProcesses(facts, node);
        if (!node.isEmpty())
            readLocks(facts, node);
        facts.brlttyInstalled = brlttyInstalled();
    }
    return facts;
}

void ConnectionFactsReader::readNode(ConnectionFacts &facts, const QString &node) const {
#ifdef Q_OS_UNIX
    struct stat status;
    const QByteArray path = QFile::encodeName(node);
    // stat() follows links, so owner, group and mode are those of the device and not of a link to
    // it. On failure nodeExists stays false, which keeps the diagnosis from judging access.
    if (stat(path.constData(), &status) != 0)
        return;
    facts.nodeExists = true;
    const struct passwd *owner = getpwuid(status.st_uid);
    facts.nodeOwner =
        owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid);
    facts.nodeGroup = groupName(status.st_gid);
    // Keeps the nine permission bits and drops the file type: 020660 becomes 0660.
    facts.nodeMode = status.st_mode & 0777;
    // Asks the system instead of working it out from the mode, so access control lists count as
    // well.
    facts.nodeReadWrite = access(path.constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(facts)
    Q_UNUSED(node)
#endif
}

void ConnectionFactsReader::readUser(ConnectionFacts &facts) const {
#ifdef Q_OS_UNIX
    const struct passwd *account = getpwuid(getuid());
    facts.user = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(getuid());
    // The effective group is added by hand, since getgroups() need not include it.
    QList<gid_t> session{getegid()};
    // With a size of 0 getgroups() only returns the number of groups. Should the second call fail
    // it returns -1, and the loop adds nothing.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        QVector<gid_t> gids(count);
        const int got = getgroups(count, gids.data());
        for (int i = 0; i < got; ++i)
            session << gids[i];
    }
    facts.sessionGroups = groupNames(session);
    if (account) {
        int listed = 64;
        QVector<gid_t> gids(listed);
        // When 64 places are too few the call returns a negative value and sets listed to the
        // number needed, for example 70; the second call then has room for them all.
        if (getgrouplist(account->pw_name, account->pw_gid, gids.data(), &listed) < 0) {
            gids.resize(listed);
            getgrouplist(account->pw_name, account->pw_gid, gids.data(), &listed);
        }
        // Only the first listed entries were filled in. The rest are still 0 and would read as
        // membership of group 0.
        facts.accountGroups = groupNames(QList<gid_t>(gids.begin(), gids.begin() + listed));
    }
#else
    Q_UNUSED(facts)
#endif
}

// The first folder's file of the name is the one udev reads.
void ConnectionFactsReader::readUdevRule(ConnectionFacts &facts) const {
    for (const QString &folder : places.udevRuleFolders) {
        const QString path = folder + '/' + ConnectionDiagnosis::kUdevRuleName;
        if (!QFileInfo::exists(path))
            continue;
        facts.udevRulePath = path;
        const QByteArray rule = fileText(path);
        const QByteArray unit = QStringLiteral("ATTRS{idVendor}==\"%1\"")
                                    .arg(kUnitVendorId, 4, 16, QLatin1Char('0'))
                                    .toLatin1();
        // Both texts must be in the file: the setting that makes ModemManager ignore a device and
        // a match on this unit's vendor.
        facts.udevRuleIgnoresModemManager =
            rule.contains("ENV{ID_MM_DEVICE_IGNORE}=\"1\"") && rule.contains(unit);
        // Stops at the first file found, even if it lacks the setting, because it hides the files
        // of that name in later folders.
        return;
    }
}

// The kernel ends the name with a newline, hence the trimming. The result is empty when the
// process has ended meanwhile.
QString ConnectionFactsReader::programOf(qint64 pid) const {
    return QString::fromLocal8Bit(fileText(places.proc + '/' + QString::number(pid) + "/comm"))
        .trimmed();
}

// ModemManager among the processes, and the other processes that have the node open.
void ConnectionFactsReader::readProcesses(ConnectionFacts &facts, const QString &node) const {
    // The links under fd name the real device, so a node given through a link has to be resolved
    // before the comparison.
    const QString target = node.isEmpty() ? QString() : QFileInfo(node).canonicalFilePath();
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList pids = QDir(places.proc).entryList({}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // Skips entries of /proc that are not processes, and the tool itself, whose own open port
        // is no obstacle.
        if (!number || pid == self)
            continue;
        const QString program = programOf(pid);
        if (program == QLatin1String("ModemManager"))
            facts.modemManagerRunning = true;
        if (target.isEmpty())
            continue;
        const QDir fds(places.proc + '/' + name + "/fd");
        if (!fds.isReadable()) {
            // A folder that exists but cannot be read usually belongs to another user's process
            // and is counted; one that is gone belonged to a process that has just ended and is
            // not.
            if (QFileInfo::exists(fds.path()))
                ++facts.unreadableProcesses;
            continue;
        }
        for (const QString &fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == target) {
                facts.holders << ConnectionFacts::Holder{pid, program, QString(), true};
                // One match is enough: a process with several descriptors on the port is still one
                // holder.
                break;
            }
        }
    }
}

// Lock files in the manner of UUCP: "LCK.." and the node's name, holding the holder's
// process number (and, from Qt, its program's name on the second line).
void ConnectionFactsReader::readLocks(ConnectionFacts &facts, const QString &node) const {
    const QString name = QStringLiteral("LCK..") + QFileInfo(node).fileName();
    const qint64 self = QCoreApplication::applicationPid();
    QSet<QString> seen;
    for (const QString &folder : places.lockFolders) {
        const QFileInfo lock(folder + '/' + name);
        // /var/lock is often a link to /run/lock; comparing resolved paths keeps one lock file
        // from being reported twice.
        if (!lock.exists() || seen.contains(lock.canonicalFilePath()))
            continue;
        seen << lock.canonicalFilePath();
        const QList<QByteArray> lines = fileText(lock.filePath()).split('\n');
        // Text that is not a number gives 0, which the test for running below treats as a process
        // that has ended.
        const qint64 pid = lines.value(0).trimmed().toLongLong();
        if (pid == self)
            continue;
        ConnectionFacts::Holder holder;
        holder.pid = pid;
        holder.lockFile = lock.filePath();
        holder.running = pid > 0 && QFileInfo::exists(places.proc + '/' + QString::number(pid));
        holder.program = holder.running ? programOf(pid) : QString();
        // The name the kernel gives comes first; the lock file's second line serves for ended or
        // unreadable processes and may be missing, which leaves the name empty.
        if (holder.program.isEmpty())
            holder.program = QString::fromLocal8Bit(lines.value(1).trimmed());
        facts.holders << holder;
    }
}

// The program on its usual path, or the package in dpkg's record of installed packages.
bool ConnectionFactsReader::brlttyInstalled() const {
    for (const QString &program : places.brlttyPrograms)
        if (QFileInfo::exists(program))
            return true;
    const QString status = QString::fromUtf8(fileText(places.dpkgStatus));
    for (const QString &stanza : status.split(QStringLiteral("\n\n"))) {
        // The newline in the prefix keeps out packages whose names merely begin with brltty. The
        // status is checked because dpkg keeps the entry of a removed package while its
        // configuration files remain.
        if (stanza.startsWith(QLatin1String("Package: brltty\n")))
            return stanza.contains(QLatin1String("\nStatus: install ok installed"));
    }
    return false;
}
