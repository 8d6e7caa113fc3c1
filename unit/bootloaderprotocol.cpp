/*
 * Simulates the bootloader as a state machine fed with raw bytes: feed() gathers them into lines
 * and hands each to command() at the prompt or to downloadLine() during a download. An accepted
 * record goes into a map of data by address, from which imageVersion() later reads the version.
 * The replies are chunks with delays, so the class itself never waits. Once a restart is
 * requested, input is ignored until powerOn() resets the session.
 */
#include "bootloaderprotocol.h"

#include "intelhex.h"
#include "srecord.h"

namespace {

const char kEscape = 0x1B;
const char kCarriageReturn = '\r';
const QByteArray kAcknowledge(1, 0x06);
const QByteArray kRefusal = "n";
const QByteArray kEraseReport = "E";
const QByteArray kVersionMarker = "FWVER=";

} // namespace

// Resets all that belongs to one session; the settings and the line script stay as they were set.
Reply BootloaderProtocol::powerOn() {
    state = State::Starting;
    pending.clear();
    received.clear();
    erased = false;
    endRecordTaken = false;
    addressBase = 0;
    memory.clear();
    return settings.greeting;
}

// A line may arrive split over several calls: its start waits in `pending` until the CR comes. One
// call may also complete several lines, whose replies are then joined in order.
Reply BootloaderProtocol::feed(const QByteArray &bytes) {
    Reply reply;
    for (const char byte : bytes) {
        // Bytes that follow "RST" in the same call are dropped.
        if (state == State::Restarting)
            break;
        // Before the escape byte all input is discarded, so nothing sent too early ends up in the
        // first command.
        if (state == State::Starting) {
            if (byte == kEscape) {
                state = State::Prompt;
                reply += settings.prompt;
            }
            continue;
        }
        if (byte != kCarriageReturn) {
            pending += byte;
            continue;
        }
        const QByteArray line = pending;
        pending.clear();
        reply += state == State::Prompt ? command(line) : downloadLine(line);
    }
    return reply;
}

// Commands have to match exactly. Another line, an empty one included, just brings the prompt
// again, while the two known commands get no answer.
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
    // Taken before the line is appended, so the first line of the download is sending 0.
    const int sending = received.size();
    received << line;
    // A scripted answer replaces the whole handling: the line is neither checked nor stored, and
    // the erase stays due for a later line.
    if (script) {
        if (const std::optional<Reply> scripted = script(sending, line))
            return *scripted;
    }
    // An empty line carries no record: there is nothing to write.
    if (!line.isEmpty() && !takes(line))
        return Reply{ReplyChunk{0, kRefusal}};
    if (isIntelHexRecord(line))
        storeIntelHex(line);
    else if (isSRecord(line))
        storeSRecord(line);
    // The erase goes with the first line that is not refused, and happens once per power-on. With
    // the default settings that line gets "E" at 0 ms and its acknowledgement at 300 ms.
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
    // The colon plus whole hex pairs makes an odd length. Each digit is tested below because
    // fromHex() skips invalid characters instead of failing.
    if (!line.startsWith(':') || line.size() % 2 != 1)
        return false;
    const QByteArray hex = line.mid(1);
    for (const char c : hex) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    // The 5 bytes besides the data are the count, two of address, the type and the checksum.
    // ":00000001FF" decodes to just these, and its sum 0x100 wraps to 0.
    if (bytes.size() < 5 || quint8(bytes.at(0)) != bytes.size() - 5 || quint8(bytes.at(3)) > 5)
        return false;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    return sum == 0;
}

bool BootloaderProtocol::takes(const QByteArray &line) const {
    switch (settings.formats) {
    case Formats::Both:
        return isIntelHexRecord(line) || isSRecord(line);
    case Formats::IntelHexOnly:
        return isIntelHexRecord(line);
    case Formats::SRecordsOnly:
        return isSRecord(line);
    }
    return false;
}

// "S", the type, then hex pairs: count, address (2, 3 or 4 bytes by the type), data,
// checksum; the count covers the address, the data and the checksum, and the checksum is the
// ones' complement of the sum of the other bytes.
bool BootloaderProtocol::isSRecord(const QByteArray &line) {
    // Four characters guarantee one decoded byte, so reading the count at index 0 further down
    // stays in range.
    if (line.size() < 4 || line.at(0) != 'S' || !isdigit(static_cast<unsigned char>(line.at(1))))
        return false;
    const int width = SRecord::addressBytes(line.at(1) - '0');
    const QByteArray hex = line.mid(2);
    if (width == 0 || hex.size() % 2 != 0)
        return false;
    for (const char c : hex) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (quint8(bytes.at(0)) != bytes.size() - 1 || bytes.size() < width + 2)
        return false;
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    return sum == 0xFF;
}

// Expects a record that isSRecord() accepted, since it indexes the bytes without checking. Types
// that are neither data nor termination store nothing.
void BootloaderProtocol::storeSRecord(const QByteArray &record) {
    const int type = record.at(1) - '0';
    const int width = SRecord::addressBytes(type);
    const QByteArray bytes = QByteArray::fromHex(record.mid(2));
    quint32 address = 0;
    for (int i = 1; i <= width; ++i)
        address = (address << 8) | quint8(bytes.at(i));
    // The 2 taken off are the count and the checksum: an S1 of 7 bytes holds 7 - 2 - 2 = 3 data
    // bytes. A repeated line replaces the entry at its address rather than adding one.
    if (type >= 1 && type <= 3)
        memory.insert(address, bytes.mid(1 + width, bytes.size() - 2 - width));
    else if (type >= 7)
        endRecordTaken = true;
}

// Expects a record that isIntelHexRecord() accepted. An extended address record sets a base that
// holds for the data records after it, so the order of the lines matters here.
void BootloaderProtocol::storeIntelHex(const QByteArray &record) {
    const QByteArray bytes = QByteArray::fromHex(record.mid(1));
    const quint32 offset = (quint8(bytes.at(1)) << 8) | quint8(bytes.at(2));
    const QByteArray data = bytes.mid(4, quint8(bytes.at(0)));
    // The extended address records carry a 16-bit value.
    const quint32 upper = data.size() >= 2 ? (quint8(data.at(0)) << 8) | quint8(data.at(1)) : 0;
    switch (quint8(bytes.at(3))) {
    case IntelHex::kData:
        memory.insert(addressBase + offset, data);
        break;
    case IntelHex::kExtendedSegment:
        // A segment counts in units of 16 bytes: 0x1000 gives the base 0x10000. The linear form is
        // the upper half of the address: 0x0801 gives 0x08010000.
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

// The map yields its parts in address order, whatever order they arrived in. Joining them first
// lets a marker that is split between two records be found; gaps between addresses are not filled.
QString BootloaderProtocol::imageVersion() const {
    QByteArray data;
    for (const QByteArray &part : memory)
        data += part;
    const int marker = data.indexOf(kVersionMarker);
    if (marker < 0)
        return QString();
    const int start = marker + kVersionMarker.size();
    const int end = data.indexOf('\0', start);
    // Without a zero byte the length -1 takes everything to the end of the data.
    return QString::fromLatin1(data.mid(start, end < 0 ? -1 : end - start));
}
