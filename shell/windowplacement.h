#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the two windows open, from the screens' free areas alone: the main window fits its
// screen (a 1366 × 768 laptop included), at the size the user left it when that still fits;
// the console opens beside it, or where the user left it when that is still on a screen.
namespace WindowPlacement {

// The size the pages are laid out for, on a screen that has room for it.
constexpr QSize kPreferredMainSize{1100, 820};
// The console's width when there is room for it; the least size at which its log, command
// line and tools are still of use, and which it keeps however little room there is.
constexpr int kPreferredConsoleWidthPx = 600;
constexpr QSize kLeastConsoleSize{420, 300};
// Room left for the title bar and the frame, which the window system adds around a window
// only once it is shown.
constexpr int kFrameAllowancePx = 40;
// How much of a window's title bar must lie on a screen for the user to reach it and drag
// the window back.
constexpr int kTitleBarOnScreenPx = 100;

// The main window's geometry on a screen whose free area is `available`; `remembered` is
// the size stored at the last close, invalid when none was.
QRect mainWindow(const QRect &available, const QSize &remembered);

// The console's geometry, its frame included. Where it was left (`remembered`, invalid when
// never) while its title bar is still on one of the screens' free areas (`screens`), moved
// wholly onto that screen. Otherwise beside the main window (`mainFrame`, its frame
// included, on the screen whose free area is `available`), as high as it is: on the side
// with more room, as wide as that room allows up to the preferred width; with no room for
// the least width on either side, at the least width against that side's screen edge, where
// it covers the least of the main window.
QRect console(const QRect &mainFrame, const QRect &available, const QList<QRect> &screens,
              const QRect &remembered);

} // namespace WindowPlacement
