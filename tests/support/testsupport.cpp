#include "testsupport.h"

#include "main_window.h"
#include "protocoltimings.h"
#include "qwebpagecustom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

IsolatedEnvironment::IsolatedEnvironment() {
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + "/config");
}

LogCapture *LogCapture::active = nullptr;

LogCapture::LogCapture() {
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous);
    active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (LogCapture *capture = active) {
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

FileDialogAnswer::FileDialogAnswer(std::function<void(QFileDialog *)> answer) {
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [this, answer = std::move(answer)] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        answer(dialog);
    });
    poll.start();
}

bool waitForLoad(QWebView *view, int timeoutMs) {
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(timeoutMs) && finished.last().value(0).toBool();
}

// A script's value that is a jQuery object or a DOM node stays in the page: the engine would
// copy it, with the whole document it reaches, into nested maps (seconds per call). The
// script runs in the global scope, as if evaluated directly.
QVariant evaluate(QWebView *view, const QString &script) {
    return view->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("(function (v) {"
                       "  return v !== null && typeof v === 'object' && (v.jquery || v.nodeType)"
                       "      ? undefined : v;"
                       "})((0, eval)(%1))")
            .arg(toScriptStringLiteral(script)));
}

QStringList bundlePages() {
    return QDir(QStringLiteral(":/"))
        .entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

void skipTutorialOnStart() {
    QSettings(MainWindow::kSettingsOrganisation, MainWindow::kSettingsApplication)
        .setValue(QStringLiteral("showTutorialOnStart"), false);
}

std::unique_ptr<MainWindow> openMainWindow(std::shared_ptr<const PortEnumerator> ports) {
    auto window = std::make_unique<MainWindow>(
        nullptr, QUrl(QStringLiteral("qrc:/general_basic.html")), std::move(ports));
    window->show();
    if (!waitForLoad(window.get()))
        return nullptr;
    return window;
}

void useShortProtocolTimings(int replyWindowMs, int discardPauseMs) {
    ProtocolTimings timings = protocolTimings();
    timings.replyWindowMs = replyWindowMs;
    timings.discardPauseMs = discardPauseMs;
    setProtocolTimingsForTesting(timings);
}

UpgradeTimings shortUpgradeTimings() {
    UpgradeTimings timings;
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

namespace {
// Encodes screenshots one at a time on a thread of its own, so the GUI thread goes on.
QThreadPool &screenshotWriter() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}
} // namespace

void saveScreenshot(QWebView *view, const QString &name) {
    const QString dir = qEnvironmentVariable("TR850_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    const QImage image = view->grab().toImage();
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    screenshotWriter().start([image, path] { image.save(path); });
}

void waitForScreenshots() {
    screenshotWriter().waitForDone();
}
