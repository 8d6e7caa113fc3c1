#include "windowplacement.h"

#include <QtGlobal>

namespace WindowPlacement {

namespace {

// The part of `rect` that lies on `area`, moved onto it when it lies off it.
QRect keptOn(QRect rect, const QRect &area) {
    rect.setWidth(qMin(rect.width(), area.width()));
    rect.setHeight(qMin(rect.height(), area.height()));
    rect.moveLeft(qBound(area.left(), rect.left(), area.right() - rect.width() + 1));
    rect.moveTop(qBound(area.top(), rect.top(), area.bottom() - rect.height() + 1));
    return rect;
}

} // namespace

QRect mainWindow(const QRect &available, const QSize &remembered) {
    const QSize wanted =
        remembered.isValid() && !remembered.isEmpty() ? remembered : kPreferredMainSize;
    const QSize room(available.width(), available.height() - kFrameAllowancePx);
    return QRect(available.topLeft(), wanted.boundedTo(room));
}

QRect console(const QRect &mainFrame, const QRect &available) {
    // The console's own title bar goes below the main window's.
    const int width = qMin(kConsoleWidthPx, mainFrame.width());
    const QRect inside(mainFrame.right() - width + 1, mainFrame.top() + kFrameAllowancePx, width,
                       mainFrame.height() - kFrameAllowancePx);
    return keptOn(inside, available);
}

} // namespace WindowPlacement
