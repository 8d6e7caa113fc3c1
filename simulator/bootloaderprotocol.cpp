/*
 * Simulates the bootloader as a state machine driven by the bytes given to feed, which returns the
 * reply with its delays instead of sending it. Bytes gather in pending until a CR, then the line
 * goes to command at the prompt or to downloadLine during a download. Accepted records fill
 * memory, from which imageVersion later reads the version text. After "RST" input is ignored until
 * powerOn starts a new session.
 */
#include "bootloaderprotocol.h"

#include "intelhex.h"

namespace {

const char kEscape = 0x1B;
const char kCarriageReturn = '\r';
const QByteArray kAcknowledge(1, 0x06);
const QByteArray kRefusal = "n";
const QByteArray kEraseReport = "E";
const QByteArray kVersionMarker = "FWVER=";

} // namespace

Reply BootloaderProtocol::powerOn() {
    // Settings and the line script are left alone, so they stay in force over restarts.
    state = State::Starting;
    pending.clear();
    received.clear();
    erased = false;
    endRecordTaken = false;
    addressBase = 0;
    memory.clear();
    return settings.greeting;
}

Reply BootloaderProtocol::feed(const QByteArray &bytes) {
    Reply reply;
    for (const char byte : bytes) {
        if (state == State::Restarting)
            break;
        if (state == State::Starting) {
            if (byte == kEscape) {
                state = State::Prompt;
                reply += settings.prompt;
            }
            continue;
        }
        if (byte != kCarriageReturn) {
            // pending outlives the call, so a line may arrive split over several feeds.
            pending += byte;
            continue;
        }
        const QByteArray line = pending;
        pending.clear();
        reply += state == State::Prompt ? command(line) : downloadLine(line);
    }
    return reply;
}

Reply BootloaderProtocol::command(const QByteArray &line) {
    if (line == "HEXDWL")
        state = State::Download;
    else if (line == "RST")
        state = State::Restarting;
    else
        return settings.prompt;
    return Reply();
}

Reply BootloaderProtocol::downloadLine(const QByteArray &line) {
    if (line == "RST") {
        state = State::Restarting;
        return Reply();
    }
    const int sending = received.size();
    received << line;
    // A scripted answer ends the handling here: the line is counted in received, but it is neither
    // checked nor stored, and it doesn't trigger the erase.
    if (script) {
        if (const std::optional<Reply> scripted = script(sending, line))
            return *scripted;
    }
    // An empty line carries no record: there is nothing to write.
    if (!line.isEmpty() && !isIntelHexRecord(line))
        return Reply{ReplyChunk{0, kRefusal}};
    if (!line.isEmpty())
        store(line);
    if (!erased) {
        erased = true;
        if (settings.reportsErase)
            return Reply{ReplyChunk{0, kEraseReport}, ReplyChunk{settings.eraseMs, kAcknowledge}};
    }
    return Reply{ReplyChunk{0, kAcknowledge}};
}

// ":" then hex pairs: count, address (2), type, `count` data bytes, checksum; all the bytes
// add up to 0 modulo 256.
bool BootloaderProtocol::isIntelHexRecord(const QByteArray &line) {
    if (!line.startsWith(':') || line.size() % 2 != 1)
        return false;
    const QByteArray hex = line.mid(1);
    for (const char c : hex) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    // The 5 bytes besides the data are count, two of address, type and checksum. ":00000001FF" has
    // exactly these 5, so its count must be 0, and 0x01 + 0xFF wraps to 0 in the sum below.
    if (bytes.size() < 5 || quint8(bytes.at(0)) != bytes.size() - 5 || quint8(bytes.at(3)) > 5)
        return false;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    return sum == 0;
}

void BootloaderProtocol::store(const QByteArray &record) {
    const QByteArray bytes = QByteArray::fromHex(record.mid(1));
    const quint32 offset = (quint8(bytes.at(1)) << 8) | quint8(bytes.at(2));
    const QByteArray data = bytes.mid(4, quint8(bytes.at(0)));
    // The extended address records carry a 16-bit value.
    const quint32 upper = data.size() >= 2 ? (quint8(data.at(0)) << 8) | quint8(data.at(1)) : 0;
    switch (quint8(bytes.at(3))) {
    case IntelHex::kData:
        // Keyed by address, so a repeated record replaces the earlier one instead of adding its
        // data twice.
        memory.insert(addressBase + offset, data);
        break;
    case IntelHex::kExtendedSegment:
        // The base applies to the data records that follow: 0x1000 gives 0x10000 here, while the
        // linear form turns 0x0800 into 0x08000000.
        addressBase = upper << 4;
        break;
    case IntelHex::kExtendedLinear:
        addressBase = upper << 16;
        break;
    case IntelHex::kEndOfFile:
        endRecordTaken = true;
        break;
    default:
        break;
    }
}

QString BootloaderProtocol::imageVersion() const {
    QByteArray data;
    // Joining the records first lets the marker be found even when it is split between two of
    // them. Gaps between addresses are not filled.
    for (const QByteArray &part : memory)
        data += part;
    const int marker = data.indexOf(kVersionMarker);
    if (marker < 0)
        return QString();
    const int start = marker + kVersionMarker.size();
    const int end = data.indexOf('\0', start);
    return QString::fromLatin1(data.mid(start, end < 0 ? -1 : end - start));
}
