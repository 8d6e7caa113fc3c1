/*
 * Plays a device's end of a serial line over a pseudo-terminal. open() creates the pair, and what
 * arrives from the other end leaves through received(). write() appends to one queue, outgoing,
 * which empties as fast as the terminal takes it or, when paced, in portions measured out by a
 * timer. Both ways end in writeSome(), and drained() tells that the queue has run empty. The pace
 * is worked out from the terminal's own settings, so it follows what the other end sets there.
 */
#include "ptyendpoint.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns a termios speed code into bits per second. A speed not listed gives 0, which
// lineBytesPerMs() passes on as 0 and write() takes as "do not pace".
int speedOf(speed_t speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

constexpr int kPaceTickMs = 10;
constexpr int kPaceCatchUpMs = 1000;

} // namespace

PtyEndpoint::PtyEndpoint(QObject *parent) : QObject(parent) {
    pacer.setInterval(kPaceTickMs);
    connect(&pacer, &QTimer::timeout, this, &PtyEndpoint::paceTick);
}

PtyEndpoint::~PtyEndpoint() {
    hangUp();
}

bool PtyEndpoint::open(QString *errorText) {
    // Non-blocking, because writeSome() and readAvailable() loop until the terminal reports EAGAIN
    // and would otherwise stall the event loop; O_NOCTTY keeps the terminal from becoming the
    // process's controlling one.
    masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (masterFd < 0 || grantpt(masterFd) != 0 || unlockpt(masterFd) != 0) {
        if (errorText)
            *errorText = QStringLiteral("Cannot create a pseudo-terminal: %1")
                             .arg(QString::fromLocal8Bit(strerror(errno)));
        // Comes after the message is built, since closing the descriptor may overwrite errno.
        hangUp();
        return false;
    }
    path = QString::fromLocal8Bit(ptsname(masterFd));
    keepAliveFd = ::open(ptsname(masterFd), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (keepAliveFd >= 0) {
        // Raw from the start: no echo, no line-end translation, escape bytes pass through.
        termios settings;
        tcgetattr(keepAliveFd, &settings);
        cfmakeraw(&settings);
        tcsetattr(keepAliveFd, TCSANOW, &settings);
    }
    readNotifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::readAvailable);
    writeNotifier = new QSocketNotifier(masterFd, QSocketNotifier::Write, this);
    // Enabled by writeSome() only while unpaced bytes are left over: a terminal with room counts
    // as writable all the time and would keep waking the event loop.
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::writePending);
    return true;
}

void PtyEndpoint::hangUp() {
    pacer.stop();
    delete readNotifier;
    delete writeNotifier;
    // Cleared before dropPending(), which would otherwise use the deleted write notifier.
    readNotifier = writeNotifier = nullptr;
    dropPending();
    if (keepAliveFd >= 0)
        ::close(keepAliveFd);
    if (masterFd >= 0)
        ::close(masterFd);
    // -1 is what isOpen() and write() test for. The path stays, so portPath() still names the
    // terminal that was closed.
    keepAliveFd = masterFd = -1;
}

void PtyEndpoint::write(const QByteArray &bytes) {
    if (masterFd < 0)
        return;
    outgoing += bytes;
    if (!linePaced || lineBytesPerMs() <= 0) {
        writePending();
    } else if (!pacer.isActive()) {
        // Starts from nothing, so that idle time before this write earns no credit; the first
        // bytes leave at the first tick. While the pacer already runs, new bytes just join the
        // queue.
        paceCredit = 0;
        paceClock.start();
        pacer.start();
    }
}

void PtyEndpoint::dropPending() {
    pacer.stop();
    if (writeNotifier)
        writeNotifier->setEnabled(false);
    if (outgoing.isEmpty())
        return;
    // Emptied before the signal, so that a receiver asking pendingBytes() gets 0. An empty queue
    // returns above without a signal.
    outgoing.clear();
    emit drained();
}

void PtyEndpoint::setLinePaced(bool paced) {
    linePaced = paced;
}

void PtyEndpoint::writePending() {
    writeSome(outgoing.size());
}

// Hands the terminal what the line could have carried since the last tick.
void PtyEndpoint::paceTick() {
    // Read at each tick, so a speed changed in the middle of a reply counts from the next tick on.
    const double bytesPerMs = lineBytesPerMs();
    // After a late tick the line catches up on what it would have carried meanwhile, but a
    // tool that does not read does not let it run further ahead.
    paceCredit =
        qMin(paceCredit + double(paceClock.restart()) * bytesPerMs, kPaceCatchUpMs * bytesPerMs);
    const int before = outgoing.size();
    // Only whole bytes go out and the fraction is carried over. At 0.96 bytes per ms, a 10 ms tick
    // earns 9.6: 9 bytes leave and 0.6 stays, so the next tick has 10.2 and sends 10.
    writeSome(int(paceCredit));
    paceCredit -= before - outgoing.size();
    if (outgoing.isEmpty())
        pacer.stop();
}

// A byte costs a start bit, its data bits, a parity bit if there is one, and the stop bits: 8N1
// makes 10, so 9600 baud gives 0.96 bytes per ms. With the terminal closed the baud rate is 0, and
// so is the result.
double PtyEndpoint::lineBytesPerMs() const {
    const LineState line = lineState();
    const int bitsPerByte =
        1 + line.dataBits + (line.parity == QLatin1String("none") ? 0 : 1) + line.stopBits;
    return line.baudRate > 0 ? double(line.baudRate) / bitsPerByte / 1000 : 0;
}

// Writes what the terminal takes now, up to `limit` bytes; the rest waits until the tool has
// read some.
void PtyEndpoint::writeSome(int limit) {
    // Remembered so that drained() marks the change from some bytes to none, and is not sent for a
    // call that found the queue empty.
    const bool hadPending = !outgoing.isEmpty();
    int left = qMin(limit, outgoing.size());
    // A partial write goes round again with the remainder, and so does an interrupted one. A full
    // terminal ends the loop with the rest still queued; any other failure discards the queue.
    while (masterFd >= 0 && left > 0 && !outgoing.isEmpty()) {
        const ssize_t n = ::write(masterFd, outgoing.constData(), size_t(left));
        if (n > 0) {
            outgoing.remove(0, int(n));
            left -= int(n);
        } else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            break;
        else
            outgoing.clear();
    }
    // Paced bytes wait for the pacer, not for the terminal.
    if (writeNotifier)
        writeNotifier->setEnabled(!outgoing.isEmpty() && !pacer.isActive());
    if (hadPending && outgoing.isEmpty())
        emit drained();
}

void PtyEndpoint::readAvailable() {
    char buffer[4096];
    QByteArray bytes;
    // Reads until nothing is left, so that bytes which came together go out in a single received()
    // even when they exceed the buffer.
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

// Asks through our own descriptor for the tool's end, since both ends share one set of settings.
// When it is closed or the query fails, the zeros of a fresh LineState come back.
LineState PtyEndpoint::lineState() const {
    LineState state;
    termios settings;
    if (keepAliveFd < 0 || tcgetattr(keepAliveFd, &settings) != 0)
        return state;
    state.baudRate = speedOf(cfgetospeed(&settings));
    switch (settings.c_cflag & CSIZE) {
    case CS5:
        state.dataBits = 5;
        break;
    case CS6:
        state.dataBits = 6;
        break;
    case CS7:
        state.dataBits = 7;
        break;
    default:
        state.dataBits = 8;
        break;
    }
    if (!(settings.c_cflag & PARENB))
        state.parity = QStringLiteral("none");
    else
        state.parity = (settings.c_cflag & PARODD) ? QStringLiteral("odd") : QStringLiteral("even");
    state.stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
    return state;
}
