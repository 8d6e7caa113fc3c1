// Checking a firmware image before an upgrade: opens and checks a 4 MB Intel HEX image (16-byte
// data records with CR LF, as images come) and prints the best and the median of 15 runs in
// milliseconds, beside the target. The check runs while the technician waits, before the
// power-cycle request.
#include "intelhex.h"
#include "upgrade/firmwareimage.h"
#include "upgrade/imagecheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kImageBytes = 4 * 1024 * 1024;
constexpr int kRuns = 15;
constexpr double kTargetMs = 100;

QByteArray line(int type, quint32 address, const QByteArray &data) {
    return IntelHex::record(type, quint16(address), data) + "\r\n";
}

QByteArray image() {
    QByteArray text;
    quint32 address = 0;
    quint32 seed = 0x850;
    while (text.size() < kImageBytes) {
        if ((address & 0xFFFF) == 0) {
            const QByteArray upper{char(address >> 24), char(address >> 16)};
            text += line(IntelHex::kExtendedLinear, 0, upper);
        }
        QByteArray data(16, 0);
        for (char &byte : data) {
            seed = seed * 1103515245 + 12345;
            byte = char(seed >> 24);
        }
        text += line(IntelHex::kData, address, data);
        address += 16;
    }
    return text + line(IntelHex::kEndOfFile, 0, QByteArray());
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("image.mhx");
    QFile file(path);
    const QByteArray content = image();
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(content) != content.size()) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return 1;
    }
    file.close();

    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        FirmwareImage firmware;
        const QString error = firmware.open(path);
        const QString refusal =
            error.isEmpty() ? ImageCheck::check(firmware.content()).refusal : error;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!refusal.isEmpty()) {
            QTextStream(stderr) << "the image was refused: " << refusal << '\n';
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    QTextStream(stdout) << "image check of " << content.size() << " bytes: best " << ms.front()
                        << " ms, median " << ms[ms.size() / 2] << " ms (target " << kTargetMs
                        << " ms)\n";
    return ms[ms.size() / 2] <= kTargetMs ? 0 : 2;
}
