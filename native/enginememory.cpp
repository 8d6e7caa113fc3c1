#include "enginememory.h"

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
// Emptying the caches makes the next load parse the libraries again (tens of milliseconds);
// every third load keeps that cost small and the memory within a few pages' worth.
constexpr int kLoadsPerRelease = 3;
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
