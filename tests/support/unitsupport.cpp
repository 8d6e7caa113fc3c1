/*
 * Puts a test process into a known state: folders of its own through environment variables, Qt's
 * message handler, and the protocol timings in force. The timing helpers copy the current timings,
 * change their own fields and store the copy back, so calls for different fields add up. Log
 * messages reach the capture object through one static pointer and are kept under its mutex.
 */
#include "unitsupport.h"

#include <QSettings>
#include <QTimer>

IsolatedEnvironment::IsolatedEnvironment() {
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // The same folder as XDG_CONFIG_HOME above. It applies to the settings objects created after
    // this call, not to earlier ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/config");
}

LogCapture *LogCapture::active = nullptr;

LogCapture::LogCapture() {
    // Set before the handler goes in, because handle() is static and finds its object only through
    // this pointer.
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous);
    active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (LogCapture *capture = active) {
        // One lock covers both appends, so a line and its category share an index. It ends with
        // this block, before the message is passed on to the previous handler.
        QMutexLocker lock(&capture->mutex);
        capture->captured << text;
        capture->capturedCategories << QString::fromLatin1(context.category);
    }
    // Warnings and worse still reach the test output.
    if (type != QtDebugMsg && active && active->previous)
        active->previous(type, context, text);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList LogCapture::categories() const {
    QMutexLocker lock(&mutex);
    return capturedCategories;
}

bool LogCapture::contains(const QString &text) const {
    QMutexLocker lock(&mutex);
    for (const QString &line : captured) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QStringList LogCapture::scriptErrors() const {
    QStringList errors;
    // lines() returns a copy made under the lock, so the loop itself runs unlocked.
    for (const QString &line : lines()) {
        if (line.startsWith(QLatin1String("[ \"")))
            errors << line;
    }
    return errors;
}

void LogCapture::clear() {
    QMutexLocker lock(&mutex);
    captured.clear();
    capturedCategories.clear();
}

void useShortProtocolTimings(int replyWindowMs, int discardPauseMs) {
    ProtocolTimings timings = protocolTimings();
    timings.replyWindowMs = replyWindowMs;
    timings.discardPauseMs = discardPauseMs;
    setProtocolTimingsForTesting(timings);
}

void useShortPortWatch(int watchIntervalMs) {
    ProtocolTimings timings = protocolTimings();
    timings.portWatchIntervalMs = watchIntervalMs;
    setProtocolTimingsForTesting(timings);
}

UpgradeTimings shortUpgradeTimings() {
    // A field not set below keeps its default.
    UpgradeTimings timings;
    timings.bootloaderPromptWindowMs = 150;
    timings.bootAbsencePollPauseMs = 5;
    timings.bootAbsenceLimitMs = 1500;
    timings.bootPortPollPauseMs = 1;
    timings.bootPortOpenPauseMs = 20;
    timings.serialOpenPauseMs = 1;
    timings.greetingPollPauseMs = 2;
    timings.promptPollPauseMs = 2;
    timings.beforeEscapePauseMs = 1;
    timings.beforeDownloadPauseMs = 1;
    timings.usbLineReplyWindowMs = 400;
    timings.serialLineReplyWindowMs = 150;
    timings.lateLineReplyGraceMs = 20;
    timings.erasePauseMs = 150;
    timings.beforeRestartPauseMs = 10;
    timings.afterRestartPauseMs = 10;
    return timings;
}

void useUpgradeTimings(const UpgradeTimings &upgrade) {
    ProtocolTimings timings = protocolTimings();
    timings.upgrade = upgrade;
    setProtocolTimingsForTesting(timings);
}

UnitBehaviour unitBehaviourForTests() {
    const QString name = qEnvironmentVariable("TR850_TEST_UNIT_PROFILE");
    if (name.isEmpty())
        return UnitBehaviour();
    bool known = false;
    const UnitBehaviour behaviour = UnitBehaviour::profile(name, &known);
    if (!known)
        qFatal("TR850_TEST_UNIT_PROFILE names no profile: %s", qPrintable(name));
    return behaviour;
}

QList<QByteArray> linesOf(const QByteArray &image) {
    QList<QByteArray> lines = image.split('\n');
    // A closing line break leaves one empty piece: "a\r\nb\r\n" splits into "a\r", "b\r" and "".
    // Only that piece goes, so empty lines inside the image stay and keep the line numbers right.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return lines;
}
