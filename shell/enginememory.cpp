#include "enginememory.h"

#include <QStandardPaths>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {
// The bundle's files take less than 1 MB encoded and about 2 MB decoded.
constexpr int kDeadObjectCacheMinBytes = 0;
constexpr int kDeadObjectCacheMaxBytes = 4 * 1024 * 1024;
constexpr int kObjectCacheBytes = 8 * 1024 * 1024;
constexpr int kPagesInCache = 0;
// Emptying the caches also drops the compiled scripts, so the loads that follow parse and
// compile the libraries again (about 20 ms more per load on average here); every fifth load
// keeps the memory within a few pages' worth. The engine's own collector alone lets about
// 80 MB of old pages pile up.
constexpr int kLoadsPerRelease = 5;
} // namespace

void EngineMemory::configure() {
    QWebSettings::setMaximumPagesInCache(kPagesInCache);
    QWebSettings::setObjectCacheCapacities(kDeadObjectCacheMinBytes, kDeadObjectCacheMaxBytes,
                                           kObjectCacheBytes);
}

void EngineMemory::releaseEveryFewLoads(QWebPage *page) {
    QObject::connect(page->mainFrame(), &QWebFrame::loadFinished, page,
                     [page, loads = 0]() mutable {
                         if (++loads % kLoadsPerRelease != 0)
                             return;
                         // Not from inside the engine's own load handling.
                         QTimer::singleShot(0, page, &QWebSettings::clearMemoryCaches);
                     });
}

QString EngineMemory::localStorageFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/pages");
}

void EngineMemory::keepLocalStorage() {
    QWebSettings *settings = QWebSettings::globalSettings();
    settings->setAttribute(QWebSettings::LocalStorageEnabled, true);
    settings->setLocalStoragePath(localStorageFolder());
}
