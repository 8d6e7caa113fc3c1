#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// One piece of the unit's answer, sent `atMs` after the command frame was received.
struct ReplyChunk {
    int atMs = 0;
    QByteArray bytes;
};
using Reply = QList<ReplyChunk>;
// A reply's bytes, all of its chunks one after the other.
QByteArray joined(const Reply &reply);
using CommandHandler = std::function<Reply(const QString &commandLine)>;

// The unit's side of an exchange, apart from any port: picks command frames (escape byte,
// "command", the command line, CR LF) out of the incoming bytes and answers each one
// through the command handler. A lone escape byte (the tool's end of exchange) is taken
// and told to the escape handler, if there is one; any other byte outside a frame is
// ignored. Handlers are called in the order of the bytes.
class UnitProtocol {
public:
    explicit UnitProtocol(CommandHandler handler);

    // The replies due for the frames these bytes complete, in order.
    QList<Reply> feed(const QByteArray &bytes);

    // Whether the bytes taken so far end in an escape byte that may yet begin a frame.
    bool holdsEscape() const;
    // Takes that escape byte as a lone one, as when no frame followed it.
    void takeHeldEscape();
    void setEscapeHandler(std::function<void()> handler) { escapeHandler = std::move(handler); }
    QStringList commands() const { return received; }
    int closingEscapes() const { return escapesTaken; }

    static constexpr int kMaxFrameBytes = 64 * 1024;

private:
    bool takeFrame(QList<Reply> &replies);

    CommandHandler handler;
    std::function<void()> escapeHandler;
    QByteArray pending;
    QStringList received;
    int escapesTaken = 0;
};
