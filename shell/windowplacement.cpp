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

// The free area that holds most of the window's title bar, or an invalid one when none holds
// enough of it to reach.
QRect screenHoldingTitleBar(const QRect &frame, const QList<QRect> &screens) {
    const QRect titleBar(frame.left(), frame.top(), frame.width(), kFrameAllowancePx);
    QRect best;
    int bestWidth = 0;
    for (const QRect &screen : screens) {
        const QRect shown = titleBar.intersected(screen);
        if (shown.height() > 0 && shown.width() >= kTitleBarOnScreenPx &&
            shown.width() > bestWidth) {
            best = screen;
            bestWidth = shown.width();
        }
    }
    return best;
}

QRect besideMain(const QRect &mainFrame, const QRect &available) {
    const int roomRight = qMax(0, available.right() - mainFrame.right());
    const int roomLeft = qMax(0, mainFrame.left() - available.left());
    const bool right = roomRight >= roomLeft;
    const int room = right ? roomRight : roomLeft;
    const int width = room >= kLeastConsoleSize.width() ? qMin(room, kPreferredConsoleWidthPx)
                                                        : kLeastConsoleSize.width();
    const int height = qMax(mainFrame.height(), kLeastConsoleSize.height());
    // Beside the main window when there is room; otherwise against the screen's edge, which
    // keptOn below moves it to.
    const int left = right ? mainFrame.right() + 1 : mainFrame.left() - width;
    return keptOn(QRect(left, mainFrame.top(), width, height), available);
}

} // namespace

QRect mainWindow(const QRect &available, const QSize &remembered) {
    const QSize wanted =
        remembered.isValid() && !remembered.isEmpty() ? remembered : kPreferredMainSize;
    const QSize room(available.width(), available.height() - kFrameAllowancePx);
    return QRect(available.topLeft(), wanted.boundedTo(room));
}

QRect console(const QRect &mainFrame, const QRect &available, const QList<QRect> &screens,
              const QRect &remembered) {
    if (remembered.isValid()) {
        const QRect screen = screenHoldingTitleBar(remembered, screens);
        if (screen.isValid())
            return keptOn(
                QRect(remembered.topLeft(), remembered.size().expandedTo(kLeastConsoleSize)),
                screen);
    }
    return besideMain(mainFrame, available);
}

} // namespace WindowPlacement
