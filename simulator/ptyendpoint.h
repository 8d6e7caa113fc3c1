#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// Line settings as the tool left them on the terminal, read back from the driver.
struct LineState {
    int baudRate = 0;
    int dataBits = 0;
    QString parity; // "none", "odd" or "even"
    int stopBits = 0;
};

// The unit's end of a pseudo-terminal pair. The tool opens the other end, whose path
// portPath() gives, as if it were the unit's serial port.
class PtyEndpoint : public QObject {
    Q_OBJECT

public:
    explicit PtyEndpoint(QObject *parent = nullptr);
    ~PtyEndpoint() override;

    bool open(QString *errorText);
    // The unit vanishes: the tool's end sees the device go away.
    void hangUp();
    bool isOpen() const { return masterFd >= 0; }
    QString portPath() const { return path; }
    void write(const QByteArray &bytes);
    LineState lineState() const;
    // Paced, bytes leave no faster than a serial line at the settings the tool left on the
    // terminal could carry them (at 9600 baud, 8N1: 960 bytes a second); a terminal alone
    // passes them at memory speed.
    void setLinePaced(bool paced);
    // Bytes written but not yet taken by the terminal.
    int pendingBytes() const { return outgoing.size(); }
    // Forgets the bytes the terminal has not taken yet.
    void dropPending();

signals:
    void received(const QByteArray &bytes);
    // The terminal has taken every byte written so far (or they were dropped).
    void drained();

private:
    void readAvailable();
    void writePending();
    void writeSome(int limit);
    void paceTick();
    double lineBytesPerMs() const;

    int masterFd = -1;
    int keepAliveFd = -1; // our own hold on the tool's end, so the pair never reports hang-up
    QString path;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray outgoing;
    bool linePaced = false;
    QTimer pacer;
    QElapsedTimer paceClock;
    double paceCredit = 0; // bytes the line could have carried and has not yet
};
