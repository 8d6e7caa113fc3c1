#pragma once

#include <QRect>
#include <QSize>

// Where the two windows open, from the screens' free areas alone: the main window fits its
// screen (a 1366 × 768 laptop included), at the size the user left it when that still fits;
// the console opens inside the main window, on its screen.
namespace WindowPlacement {

// The size the pages are laid out for, on a screen that has room for it.
constexpr QSize kPreferredMainSize{1100, 820};
constexpr int kConsoleWidthPx = 512;
// Room left for the title bar and the frame, which the window system adds around a window
// only once it is shown.
constexpr int kFrameAllowancePx = 40;

// The main window's geometry on a screen whose free area is `available`; `remembered` is
// the size stored at the last close, invalid when none was.
QRect mainWindow(const QRect &available, const QSize &remembered);

// The console's geometry, its frame included: along the right edge of the main window
// (`mainFrame`, its frame included too) and below its title bar, kept on the free area of
// the main window's screen.
QRect console(const QRect &mainFrame, const QRect &available);

} // namespace WindowPlacement
