#include "testsupport.h"

#include "main_window.h"
#include "qwebpagecustom.h"
#include "shellsettings.h"
#include "windowplacement.h"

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
    QSettings(ShellSettings::kOrganisation, ShellSettings::kApplication)
        .setValue(QStringLiteral("showTutorialOnStart"), false);
}

std::unique_ptr<MainWindow> openMainWindow(std::shared_ptr<const PortEnumerator> ports) {
    auto window = std::make_unique<MainWindow>(
        nullptr, QUrl(QStringLiteral("qrc:/general_basic.html")), std::move(ports));
    // The offscreen screen is smaller than the pages' own size, to which the window would fit
    // itself: the pages are tested, clicked and photographed at their own size.
    window->resize(WindowPlacement::kPreferredMainSize);
    window->show();
    if (!waitForLoad(window.get()))
        return nullptr;
    return window;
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
