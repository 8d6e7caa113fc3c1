// Firmware download against a bootloader that answers each line only after that line's wire
// time at 38400 baud (10 bits a byte), with the real protocol waits and the shipped simulator
// image. Prints two figures:
// - download time over summed wire time, from the first line after the erase to the last
//   line's acknowledgement: what the worker adds to each line (a polling or sleeping wait
//   for the acknowledgement shows here). The bootloader's thread may itself wake late from
//   its wait; that lateness is printed too, and the ratio without it. The same download by
//   a bare client comes first, as the floor that the system itself sets on this machine;
// - the program's CPU seconds per wall second over the whole run, power-cycle wait, pauses
//   and restart included (the bootloader's own thread is not counted).
#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitinterface.h"
#include "upgrade/bootloaderdownload.h"
#include "upgrade/firmwareimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kBitsPerSecond = 38400;
constexpr int kBitsPerByte = 10;
constexpr int kPeerPollMs = 100; // how often the bootloader's thread looks whether to stop

qint64 nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepUntilNs(qint64 due) {
    const timespec t{time_t(due / 1000000000), long(due % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The bootloader on its own thread and pseudo-terminal, so that its timing does not depend
// on the program's event loop: the simulated unit's bootloader decides what to answer, and
// an acknowledgement goes out once the line would have crossed the wire.
class PacedBootloader {
public:
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        path = QString::fromLocal8Bit(ptsname(master));
        keepAlive = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios settings{};
        tcgetattr(keepAlive, &settings);
        cfmakeraw(&settings);
        tcsetattr(keepAlive, TCSANOW, &settings);
        BootloaderProtocol::Settings bootSettings;
        bootSettings.greeting = Reply();
        bootSettings.eraseMs = 0;
        protocol.setSettings(bootSettings);
        protocol.powerOn();
        thread = std::thread([this] { serve(); });
        return true;
    }
    void close() {
        stop = true;
        if (thread.joinable())
            thread.join();
        ::close(keepAlive);
        ::close(master);
    }

    QString path;
    // Filled by the bootloader's thread; read once it has stopped.
    double cpuSeconds = 0;
    qint64 downloadNs = 0;
    qint64 wireNs = 0;
    qint64 lateNs = 0; // how much later than due the acknowledgements went out
    int lines = 0;

private:
    void serve() {
        prctl(PR_SET_TIMERSLACK, 1UL);
        qint64 firstTimedLineNs = 0;
        qint64 lastAckNs = 0;
        QByteArray pending;
        while (!stop && !protocol.restartRequested()) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, kPeerPollMs) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            const qint64 receivedNs = nowNs();
            const QByteArray bytes(buffer, int(n));
            const int linesBefore = protocol.lines().size();
            const Reply reply = protocol.feed(bytes);
            const bool isLine = protocol.lines().size() > linesBefore;
            qint64 wire = 0;
            if (isLine) {
                const qint64 bits = qint64(protocol.lines().last().size() + 1) * kBitsPerByte;
                wire = qint64(double(bits) / kBitsPerSecond * 1e9);
                // The first line carries the erase; the download is timed from the next.
                if (protocol.lines().size() == 2)
                    firstTimedLineNs = receivedNs;
                if (protocol.lines().size() >= 2)
                    wireNs += wire;
            }
            for (const ReplyChunk &chunk : reply) {
                const bool acknowledges = chunk.bytes.contains('\x06');
                if (acknowledges)
                    sleepUntilNs(receivedNs + wire);
                ::write(master, chunk.bytes.constData(), size_t(chunk.bytes.size()));
                if (acknowledges) {
                    lastAckNs = nowNs();
                    if (protocol.lines().size() >= 2)
                        lateNs += lastAckNs - (receivedNs + wire);
                }
            }
        }
        lines = protocol.lines().size();
        downloadNs = lastAckNs - firstTimedLineNs;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
    }

    int master = -1;
    int keepAlive = -1;
    BootloaderProtocol protocol;
    std::thread thread;
    std::atomic<bool> stop{false};
};

// The same download by a bare client: blocking reads and writes on the terminal, no Qt, no
// progress, no log. What it adds to the wire time is the system's own share (the wake-ups and
// the pseudo-terminal's hand-over), the floor under the program's figure.
void downloadBare(const QString &path, const QString &imagePath) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    auto send = [fd](const QByteArray &bytes) {
        ::write(fd, bytes.constData(), size_t(bytes.size()));
    };
    auto awaitByte = [fd](char wanted) {
        char byte = 0;
        while (byte != wanted) {
            if (::read(fd, &byte, 1) < 0 && errno != EINTR)
                return;
        }
    };
    send(QByteArray(1, kEscapeByte));
    awaitByte('>');
    send("HEXDWL\r");
    FirmwareImage image;
    image.open(imagePath);
    while (!image.atEnd()) {
        send(image.nextLine() + '\r');
        awaitByte('\x06');
    }
    send("RST\r");
    ::close(fd);
}

void printDownload(QTextStream &out, const char *who, const PacedBootloader &bootloader) {
    const double wire = double(bootloader.wireNs);
    out << who << ": " << bootloader.lines << " lines, download "
        << double(bootloader.downloadNs) / 1e9 << " s, wire " << wire / 1e9
        << " s: download/wire = " << double(bootloader.downloadNs) / wire
        << "; without the bootloader's own lateness (" << double(bootloader.lateNs) / 1e9
        << " s) = " << double(bootloader.downloadNs - bootloader.lateNs) / wire << '\n';
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString image =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TR850_SIMULATOR_IMAGE);
    if (!QFile::exists(image)) {
        QTextStream(stderr) << "No image at " << image << '\n';
        return 1;
    }
    QTextStream out(stdout);

    PacedBootloader floor;
    if (!floor.open()) {
        QTextStream(stderr) << "Cannot create a pseudo-terminal\n";
        return 1;
    }
    downloadBare(floor.path, image);
    floor.close();
    printDownload(out, "bare client", floor);

    PacedBootloader bootloader;
    if (!bootloader.open()) {
        QTextStream(stderr) << "Cannot create a pseudo-terminal\n";
        return 1;
    }
    auto ports = std::make_shared<SimulatedPortEnumerator>();
    MasterThread worker(ports);
    // The bootloader's port appears a moment after the power cycle is asked for.
    QObject::connect(worker.events(), &SerialSignals::progress, &app, [&](const QString &text) {
        if (text != BootloaderDownload::powerCycleRequest())
            return;
        QTimer::singleShot(300, &app, [&] {
            PortDescription port;
            port.systemLocation = bootloader.path;
            port.vendorId = kBootVendorIdA;
            port.productId = kBootProductIdA;
            ports->addPort(port);
        });
    });

    QElapsedTimer wall;
    double cpuAtStart = 0;
    QString outcome;
    auto finish = [&](const QString &text) {
        outcome = text;
        app.quit();
    };
    QObject::connect(worker.events(), &SerialSignals::response, &app, finish);
    QObject::connect(worker.events(), &SerialSignals::error, &app, finish);
    QTimer::singleShot(0, &app, [&] {
        cpuAtStart = cpuSeconds(RUSAGE_SELF);
        wall.start();
        worker.transaction(QString(), MasterThread::kUpgradePrefix + image);
    });
    app.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double processCpu = cpuSeconds(RUSAGE_SELF) - cpuAtStart;
    bootloader.close();

    printDownload(out, "program", bootloader);
    const double cpu = processCpu - bootloader.cpuSeconds;
    out << "program's whole run (" << outcome << "): " << seconds << " s wall, " << cpu
        << " s CPU: CPU/wall = " << cpu / seconds << Qt::endl;
    return outcome == QLatin1String("Rebooting") ? 0 : 1;
}
