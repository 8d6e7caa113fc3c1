/*
 * Times a list of commands sent one after another over a serial port, on a thread made for the
 * call. The result starts at -1 and is set after the last command, so each early return reports
 * failure. The caller reads it once the thread has ended.
 */
#include "bareclient.h"

#include "replycollector.h"
#include "unitinterface.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QThread>

namespace {
// Bounds each single wait; a reply's total is checked between waits, so it can last nearly twice
// this.
constexpr int kFloorReplyLimitMs = 60000;
} // namespace

double bareClientMs(const QString &portPath, const QStringList &commands) {
    double result = -1;
    QThread *client = QThread::create([&] {
        QSerialPort port(portPath);
        port.setBaudRate(QSerialPort::Baud9600);
        if (!port.open(QIODevice::ReadWrite))
            return;
        QElapsedTimer clock;
        clock.start();
        for (const QString &command : commands) {
            port.write(QByteArray(1, kEscapeByte) + kFrameWord + command.toUtf8() + kFrameLineEnd);
            port.waitForBytesWritten(kFloorReplyLimitMs);
            QByteArray reply;
            bool complete = false;
            QElapsedTimer replyClock;
            replyClock.start();
            while (!complete && replyClock.elapsed() < kFloorReplyLimitMs) {
                if (!port.waitForReadyRead(kFloorReplyLimitMs))
                    continue;
                reply += port.readAll();
                const QList<QByteArray> words = ReplyCollector::commandWords(command);
                // Splits the whole reply again after each read, because a line may arrive in
                // pieces.
                for (const QByteArray &line : reply.split('\n'))
                    complete = complete || ReplyCollector::isCompletionLine(line.trimmed(), words);
            }
            if (!complete)
                return;
            port.write(QByteArray(1, kEscapeByte));
            port.waitForBytesWritten(kFloorReplyLimitMs);
        }
        result = clock.nsecsElapsed() / 1e6;
    });
    QSignalSpy finished(client, &QThread::finished);
    client->start();
    // An already recorded signal must skip this wait, which would otherwise sit out its full ten
    // minutes.
    if (finished.isEmpty())
        finished.wait(10 * kFloorReplyLimitMs);
    client->wait();
    delete client;
    return result;
}
