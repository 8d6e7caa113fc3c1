/*
 * Tests the image check and the bootloader download without a port or real waiting. The check's
 * tests feed whole file contents to ImageCheck and compare the format and the exact refusal text.
 * The download hands out one step at a time; ScriptedBootloader carries it out against a simulated
 * clock and hands the outcome back, until a step says success or failure. Since both the replies
 * and the time are scripted, a test can place a reply a millisecond before or after a deadline and
 * then compare the lines sent.
 */
#include "intelhex.h"
#include "srecord.h"
#include "unitsupport.h"
#include "upgrade/bootloaderdownload.h"
#include "upgrade/firmwareimage.h"
#include "upgrade/imagecheck.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using Step = BootloaderDownload::Step;
using Outcome = BootloaderDownload::Outcome;

const QString kImage = QStringLiteral(TR850_SIMULATOR_IMAGE);
const QString kSRecordImage = QStringLiteral(TR850_SIMULATOR_SREC_IMAGE);
const QByteArray kAck(1, 0x06);
const QByteArray kEndRecord = ":00000001FF";

// An unreadable file gives an empty array, which initTestCase() catches by its line counts.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray shippedImage() {
    return contentOf(kImage);
}
QByteArray shippedSRecordImage() {
    return contentOf(kSRecordImage);
}

QList<QByteArray> shippedLines() {
    return linesOf(shippedImage());
}
QList<QByteArray> shippedSRecordLines() {
    return linesOf(shippedSRecordImage());
}

// Every line gets a break, the last one too, so an empty entry in the list becomes an empty line
// in the file.
QByteArray joined(const QList<QByteArray> &lines, const QByteArray &lineBreak = "\r\n") {
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + lineBreak;
    return text;
}

QByteArray record(int type, const QByteArray &data) {
    return IntelHex::record(type, 0, data);
}

// When a reply's bytes arrive, after the sending they answer.
struct Arrival {
    // Counted from the moment the line is written, on the simulated clock.
    int afterMs;
    QByteArray bytes;
};
using Replies = QMap<int, QList<Arrival>>; // by sending, counted over the whole download

// The port and the clock that a download runs against: each line sending brings back the
// bytes the script gives it (an acknowledgement 1 ms later unless it says otherwise), each
// arrival taken by a read of its own; time passes only by the pauses and the reads' waits.
// The bootloader greets and prompts at once, over RS-232.
class ScriptedBootloader {
public:
    // The key counts sendings, not image lines: when the first line is repeated, its second
    // sending has key 1 and the next line starts at key 2. A sending without an entry is
    // acknowledged after 1 ms.
    Replies replies;
    // Compared with the whole write, its closing CR included.
    QByteArray failingWrite; // a write of these bytes does not reach the unit

    // Holds repetitions as well, in the order sent; its size is also the number of the next
    // sending.
    QList<QByteArray> lines; // the line sendings, without their CR
    QStringList progress;
    QString final;

    void run(FirmwareImage &image) {
        BootloaderDownload download(BootloaderDownload::Link::Serial, image, "ttyS0",
                                    UpgradeTimings());
        // Each outcome goes straight back into next(), which picks the following step from it. The
        // loop has no limit of its own and ends only at a Succeed or Fail step, whose text becomes
        // the result.
        for (Step step = download.start();; step = download.next(perform(step))) {
            if (step.kind == Step::Kind::Succeed || step.kind == Step::Kind::Fail) {
                final = step.text;
                return;
            }
        }
    }

private:
    Outcome perform(const Step &step) {
        Outcome outcome;
        switch (step.kind) {
        case Step::Kind::Report:
            progress << step.text;
            break;
        case Step::Kind::Pause:
            // The clock runs in microseconds, so a pause of 20 ms adds 20000. Widening before the
            // multiplication keeps a long pause from overflowing int.
            nowUs += qint64(step.ms) * 1000;
            break;
        case Step::Kind::OpenPort:
            outcome.opened = true;
            break;
        case Step::Kind::Write:
            outcome.written = step.bytes != failingWrite;
            // A failed write is not passed on, so it brings no reply and is missing from the
            // recorded lines.
            if (outcome.written)
                take(step.bytes);
            break;
        case Step::Kind::Read:
            outcome.chunk = read(step.ms);
            break;
        case Step::Kind::Discard:
            // Drops only what has arrived by now. A reply still under way stays queued and can
            // turn up in a later line's window, which the late-reply rows depend on.
            while (!pending.isEmpty() && pending.first().first <= nowUs)
                pending.removeFirst();
            break;
        default:
            break;
        }
        // Stamped after the step, so the download sees the time that a pause or a read used up.
        outcome.nowUs = nowUs;
        return outcome;
    }
    void take(const QByteArray &bytes) {
        // Plays the unit's side of the dialogue: the escape byte brings the prompt at once, the
        // download command switches to taking lines, and from then on each write but the restart
        // command counts as a line.
        if (bytes == "\x1b") {
            arrive(0, ">");
        } else if (bytes == "HEXDWL\r") {
            downloading = true;
        } else if (downloading && bytes != "RST\r") {
            // Taken before the append, so the first sending is number 0.
            const int sending = lines.size();
            // Without its CR the line can be compared directly with the image's lines.
            lines << bytes.chopped(1);
            for (const Arrival &arrival : replies.value(sending, {{1, kAck}}))
                arrive(arrival.afterMs, arrival.bytes);
        }
    }
    void arrive(int afterMs, const QByteArray &bytes) {
        const qint64 at = nowUs + qint64(afterMs) * 1000;
        int i = 0;
        // Keeps the queue sorted by arrival time. The "or equal" puts a new entry behind those due
        // at the same moment, so two replies scripted for 1 ms are read in the order written.
        while (i < pending.size() && pending.at(i).first <= at)
            ++i;
        pending.insert(i, {at, bytes});
    }
    QByteArray read(int waitMs) {
        // The first read of a run returns the greeting, whatever is queued, and takes no time.
        if (!greeted) {
            greeted = true;
            return "sync";
        }
        // With nothing due yet, the clock jumps instead of waiting. For a read of 500 ms, a reply
        // due in 10 ms moves it by 10 and is returned; a reply due in 550 ms moves it by 500,
        // returns nothing and stays queued. A reply due exactly at the deadline still counts as in
        // time.
        if (pending.isEmpty() || pending.first().first > nowUs) {
            const qint64 until = nowUs + qint64(waitMs) * 1000;
            if (pending.isEmpty() || pending.first().first > until) {
                nowUs = until;
                return QByteArray();
            }
            nowUs = pending.first().first;
        }
        // Hands over one arrival per read, even when several are due, so a script decides which
        // bytes are seen together.
        return pending.takeFirst().second;
    }

    qint64 nowUs = 0;
    bool greeted = false;
    bool downloading = false;
    // Arrival time in microseconds and the bytes, earliest first; read() and the discard step look
    // only at the front.
    QList<QPair<qint64, QByteArray>> pending;
};

} // namespace

// Lets the reply script be a column of a test table. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Replies)

// The firmware image check and the download's decisions, apart from any port.
class TestBootloaderDownload : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Gives the path, or an empty string when writing failed. Each call overwrites the same file.
    QString write(const QByteArray &content) {
        const QString path = folder.filePath("image.mhx");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // The tables below take first() and index 499 of these lists, so an image that is missing
        // or has another length must stop the run here.
        QCOMPARE(shippedLines().size(), 1001);
        QCOMPARE(shippedSRecordLines().size(), 1003);
    }

    void checksIntelHexImages_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        const QList<QByteArray> lines = shippedLines();
        const QByteArray data = lines.first();

        QTest::newRow("the shipped image, CR LF") << shippedImage() << "";
        QTest::newRow("the shipped image, LF") << joined(lines, "\n") << "";
        QTest::newRow("the shipped image, CR") << joined(lines, "\r") << "";
        // Cuts the last CR LF, so the end record is the file's last byte.
        QTest::newRow("no break after the end record") << joined(lines).chopped(2) << "";
        QTest::newRow("empty lines kept") << joined({data, "", kEndRecord, ""}) << "";
        QTest::newRow("lower-case hex") << joined({data.toLower(), kEndRecord}) << "";
        QTest::newRow("address records")
            << joined({record(IntelHex::kExtendedLinear, QByteArray("\x00\x01", 2)),
                       record(IntelHex::kExtendedSegment, QByteArray("\x10\x00", 2)), data,
                       kEndRecord})
            << "";

        QTest::newRow("only an end record") << joined({kEndRecord}) << "no data record";
        QTest::newRow("truncated at a line end") << joined(lines.mid(0, 500)) << "no end record";
        QTest::newRow("missing end record") << joined(lines.mid(0, 1000)) << "no end record";
        QTest::newRow("truncated inside a line")
            << joined(lines).left(joined(lines.mid(0, 499)).size() + 20) << "line 500: length";
        QList<QByteArray> damaged = lines;
        // Offset 10 lies behind the colon, count, address and type, so a data digit changes. It
        // becomes another hex digit and the length stays the same, which leaves the checksum as
        // the only fault.
        damaged[499][10] = damaged[499][10] == '0' ? '1' : '0';
        QTest::newRow("bad checksum") << joined(damaged) << "line 500: checksum";
        // One byte more than the record's count announces.
        QTest::newRow("count disagreeing with the line")
            << joined({data, data + "00", kEndRecord}) << "line 2: length";
        QTest::newRow("odd number of digits")
            << joined({data, data + "0", kEndRecord}) << "line 2: length";
        // Even a record without data needs 11 characters: the colon and ten digits for count,
        // address, type and checksum.
        QTest::newRow("too short for a record")
            << joined({data, ":0000", kEndRecord}) << "line 2: length";
        // Replacing one character keeps the length right, so the refusal is about the digit.
        // Offset 9 is the first data digit.
        QTest::newRow("non-hex character")
            << joined({data, QByteArray(data).replace(9, 1, "G"), kEndRecord})
            << "line 2: not a hex digit";
        QTest::newRow("blank inside a record")
            << joined({data, QByteArray(data).replace(9, 1, " "), kEndRecord})
            << "line 2: not a hex digit";
        QTest::newRow("unknown record type")
            << joined({data, record(0x06, ""), kEndRecord}) << "line 2: record type";
        QTest::newRow("not a record after records")
            << joined({data, "x" + data.mid(1), kEndRecord}) << "line 2: not a record";
        QTest::newRow("an S-record among Intel HEX records")
            << joined({data, SRecord::record(1, 0, "ab"), kEndRecord}) << "line 2: not a record";
        // The format is still told as Intel HEX, since the test function compares it for refused
        // rows too; only the record itself is turned down.
        QTest::newRow("blanks before the first record")
            << joined({"  " + data, kEndRecord}) << "line 1: not a record";
        QTest::newRow("a blank line among the records")
            << joined({data, " ", kEndRecord}) << "line 2: not a record";
        QTest::newRow("record after the end record")
            << joined({data, kEndRecord, data}) << "line 3: after the end record of line 2";
        // A count byte goes up to 255, which makes 1 + 2 + 4 + 2 + 510 + 2 = 521 characters, the
        // longest line accepted.
        QTest::newRow("the longest record")
            << joined({record(IntelHex::kData, QByteArray(255, 'x')), kEndRecord}) << "";
        // At 522 characters the refusal names the limit, not the disagreement with the count.
        QTest::newRow("one character too long")
            << joined({data, record(IntelHex::kData, QByteArray(255, 'x')) + "0", kEndRecord})
            << "line 2: longer than 521 characters";
        // Its characters after the colon are all hex digits, so the length alone is what gets it
        // refused.
        QTest::newRow("a 20 MB line")
            << (":" + QByteArray(20 * 1024 * 1024, '0') + "\r\n" + kEndRecord)
            << "line 1: longer than 521 characters";
    }
    void checksIntelHexImages() {
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        const ImageCheck::Verdict verdict = ImageCheck::check(content);
        QCOMPARE(ImageCheck::formatName(verdict.format), QString("intel-hex"));
        QCOMPARE(verdict.refusal, refusal);
    }

    void checksSRecordImages_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        const QList<QByteArray> lines = shippedSRecordLines();
        const QByteArray header = SRecord::record(0, 0, "tr850");
        const QByteArray s1 = SRecord::record(1, 0x1234, "data");
        const QByteArray s9 = SRecord::record(9, 0, "");
        // A count record carries the number of data records in its address field: type 5 has 16
        // bits for it, type 6 has 24.
        const auto count = [](int type, int records) {
            return SRecord::record(type, quint32(records), "");
        };

        QTest::newRow("the shipped image, CR LF") << shippedSRecordImage() << "";
        QTest::newRow("the shipped image, LF") << joined(lines, "\n") << "";
        QTest::newRow("without header or count") << joined({s1, s9}) << "";
        QTest::newRow("24-bit addresses")
            << joined({SRecord::record(2, 0x123456, "data"), SRecord::record(8, 0, "")}) << "";
        QTest::newRow("32-bit addresses")
            << joined({SRecord::record(3, 0x12345678, "data"), SRecord::record(7, 0, ""), ""})
            << "";
        QTest::newRow("a 24-bit count") << joined({s1, s1, count(6, 2), s9}) << "";
        // Only the digits are to be lower case, so the leading S is put back.
        QTest::newRow("lower-case hex") << joined({s1.toLower().replace(0, 1, "S"), s9}) << "";
        // The count covers four address bytes, 250 data bytes and the checksum: 255, the most that
        // one byte holds. The line has 2 + 2 + 510 = 514 characters.
        QTest::newRow("the longest record")
            << joined({SRecord::record(3, 0, QByteArray(250, 'x')), s9}) << "";
        QTest::newRow("the termination's address given")
            << joined({s1, SRecord::record(9, 0x1234, "")}) << "";

        // A header does not count as a data record.
        QTest::newRow("header and termination alone") << joined({header, s9}) << "no data record";
        QTest::newRow("no termination")
            << joined(lines.mid(0, lines.size() - 1)) << "no termination record";
        QTest::newRow("truncated at a line end")
            << joined(lines.mid(0, 500)) << "no termination record";
        QTest::newRow("truncated inside a line")
            << joined(lines).left(joined(lines.mid(0, 499)).size() + 20) << "line 500: length";
        QList<QByteArray> damaged = lines;
        // Offset 12 is past the address even in an S3 record, whose address takes offsets 4 to 11.
        // The count therefore stays right and only the checksum fails.
        damaged[499][12] = damaged[499][12] == '0' ? '1' : '0';
        QTest::newRow("bad checksum") << joined(damaged) << "line 500: checksum";
        // The checksum of an S-record does not cover its type, so the type is all that is wrong
        // here.
        QTest::newRow("reserved record type S4")
            << joined({s1, "S4" + s1.mid(2), s9}) << "line 2: record type";
        QTest::newRow("a letter for the record type")
            << joined({s1, "SA" + s1.mid(2), s9}) << "line 2: record type";
        QTest::newRow("nothing after the S") << joined({s1, "S", s9}) << "line 2: record type";
        QTest::newRow("count disagreeing with the line")
            << joined({s1, s1 + "00", s9}) << "line 2: length";
        QTest::newRow("odd number of digits") << joined({s1, s1 + "0", s9}) << "line 2: length";
        // A count of 3 covers an S3's checksum and two of its four address bytes.
        QTest::newRow("count too small for the address")
            << joined({s1, "S303000000FC", s9}) << "line 2: length";
        QTest::newRow("no count") << joined({s1, "S1", s9}) << "line 2: length";
        QTest::newRow("non-hex character")
            << joined({s1, QByteArray(s1).replace(6, 1, "G"), s9}) << "line 2: not a hex digit";
        QTest::newRow("an Intel HEX record among S-records")
            << joined({s1, kEndRecord, s9}) << "line 2: not a record";
        QTest::newRow("record after the termination")
            << joined({s1, s9, s1}) << "line 3: after the termination record of line 2";
        QTest::newRow("a second termination")
            << joined({s1, s9, s9}) << "line 3: after the termination record of line 2";
        // Two data records stand before a count of 1; the refusal gives both numbers.
        QTest::newRow("a count that misses a record")
            << joined({s1, s1, count(5, 1), s9})
            << "line 3: record count 1, but the data records before it are 2";
        // 515 characters, one over the limit.
        QTest::newRow("one character too long")
            << joined({s1, SRecord::record(3, 0, QByteArray(250, 'x')) + "0", s9})
            << "line 2: longer than 514 characters";
    }
    void checksSRecordImages() {
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        const ImageCheck::Verdict verdict = ImageCheck::check(content);
        QCOMPARE(ImageCheck::formatName(verdict.format), QString("s-record"));
        QCOMPARE(verdict.refusal, refusal);
    }

    // The first line that holds more than blanks tells the format; a file of no format the
    // tool knows is left unchecked, not refused.
    void tellsTheFormat_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("refusal");
        // An unknown format with an empty refusal means left unchecked. Files that are empty or
        // hold only blanks are unknown as well, yet refused.
        QTest::newRow("empty file") << QByteArray() << "unknown"
                                    << "empty file";
        QTest::newRow("empty lines only") << QByteArray("\r\n\r\n") << "unknown"
                                          << "only blank lines";
        QTest::newRow("blanks only") << QByteArray(" \t\r\n  \n\f\v") << "unknown"
                                     << "only blank lines";
        QTest::newRow("text") << QByteArray("TR850 firmware\r\n") << "unknown"
                              << "";
        // The first line decides: the S1 on the second line does not make this an S-record file.
        QTest::newRow("a word starting with S")
            << QByteArray("Some firmware\r\nS1\r\n") << "unknown"
            << "";
        // The length is given because the bytes include zeros, at which a plain C string would
        // end. The literal is split so that the E is not read as part of the hex escape.
        QTest::newRow("binary bytes") << QByteArray("\x7f"
                                                    "ELF\x02\x01\x01\0\0",
                                                    9)
                                      << "unknown"
                                      << "";
        // The mark's three bytes are not blanks, so the first line does not begin with a colon and
        // the file counts as unknown.
        QTest::newRow("a byte-order mark before Intel HEX")
            << ("\xef\xbb\xbf" + joined({shippedLines().first(), kEndRecord})) << "unknown"
            << "";
        QTest::newRow("Intel HEX after empty lines")
            << joined({"", shippedLines().first(), kEndRecord}) << "intel-hex"
            << "";
        QTest::newRow("S-records after empty lines")
            << joined({"", SRecord::record(1, 0, "ab"), SRecord::record(9, 0, "")}) << "s-record"
            << "";
        // Leading blanks are passed over when the format is told, but not when the record is
        // checked.
        QTest::newRow("blanks before an S-record")
            << joined({"\t" + SRecord::record(1, 0, "ab"), SRecord::record(9, 0, "")}) << "s-record"
            << "line 1: not a record";
    }
    void tellsTheFormat() {
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, refusal);
        const ImageCheck::Verdict verdict = ImageCheck::check(content);
        QCOMPARE(ImageCheck::formatName(verdict.format), format);
        QCOMPARE(verdict.refusal, refusal);
    }

    void refusesALargerFileUnread() {
        QFile file(folder.filePath("large.mhx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the size to one byte over the limit without content having to be written.
        QVERIFY(file.resize(FirmwareImage::kMaxImageBytes + 1));
        file.close();
        FirmwareImage image;
        QCOMPARE(image.open(file.fileName()),
                 QString("Image refused: larger than %1 bytes").arg(FirmwareImage::kMaxImageBytes));
    }

    // Every reply belongs to the line whose sending it answers; the three lines A, B and the
    // end record go out at 500 ms windows.
    void keepsEachReplyWithItsLine_data() {
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<QList<int>>("sent"); // the lines sent, by index
        const int windowMs = kSerialLineReplyWindowMs;

        QTest::newRow("each acknowledged") << Replies() << QList<int>{0, 1, 2};
        // The first sending's acknowledgement comes after its window; the repetition's own
        // comes too. Neither is taken for B, which was refused.
        QTest::newRow("late acknowledgement after a resend")
            << Replies{{0, {{windowMs + 50, kAck}}}, {1, {{10, kAck}}}, {2, {{1, "n"}}}}
            << QList<int>{0, 0, 1, 1, 2};
        // Each read is judged on its own, its acknowledgement first.
        QTest::newRow("acknowledgement and refusal in one read")
            << Replies{{1, {{1, kAck + "n"}}}} << QList<int>{0, 1, 2};
        QTest::newRow("refusal, then acknowledgement in one read")
            << Replies{{1, {{1, "n" + kAck}}}} << QList<int>{0, 1, 2};
        QTest::newRow("acknowledgement with a text holding an n")
            << Replies{{1, {{1, kAck + "\r\nsync\r\n"}}}} << QList<int>{0, 1, 2};
        // Nothing is carried over: the refusal that follows in a read of its own is dropped
        // before the next line.
        QTest::newRow("acknowledgement, then a refusal in the next read")
            << Replies{{1, {{1, kAck}, {1, "n"}}}} << QList<int>{0, 1, 2};
        // The first read holds only the refusal, so line B is sent again; the acknowledgement in
        // the read after it does not undo that.
        QTest::newRow("refusal, then an acknowledgement in the next read")
            << Replies{{1, {{1, "n"}, {1, kAck}}}} << QList<int>{0, 1, 1, 2};
        // Without an acknowledgement in the same read, the n in "sync" counts as a refusal. The
        // line is repeated although its acknowledgement was due 4 ms later.
        QTest::newRow("text holding an n, then the acknowledgement")
            << Replies{{1, {{1, "sync"}, {5, kAck}}}} << QList<int>{0, 1, 1, 2};
        // A line break is neither an acknowledgement nor a refusal, so the wait goes on until the
        // n at 5 ms.
        QTest::newRow("refusal after other bytes")
            << Replies{{1, {{1, "\r\n"}, {5, "n"}}}} << QList<int>{0, 1, 1, 2};
        // A refusal that comes only once the next line has gone is taken for that line's:
        // it costs a repetition, never a line left out.
        QTest::newRow("stray refusal after the next line was sent")
            << Replies{{0, {{1, kAck}, {windowMs - 1, "n"}}}, {1, {{windowMs, kAck}}}}
            << QList<int>{0, 1, 1, 2};
    }
    void keepsEachReplyWithItsLine() {
        QFETCH(Replies, replies);
        QFETCH(QList<int>, sent);
        const QList<QByteArray> lines{shippedLines().at(0), shippedLines().at(1), kEndRecord};
        FirmwareImage image;
        QCOMPARE(image.open(write(joined(lines))), QString());
        ScriptedBootloader bootloader;
        bootloader.replies = replies;
        // Keeps the run's debug lines out of the test output; warnings and worse still get
        // through.
        LogCapture quiet;
        bootloader.run(image);
        QList<QByteArray> expected;
        // Turns the indexes into lines: 0, 1, 1, 2 stands for A, B, B and the end record.
        for (const int index : sent)
            expected << lines.at(index);
        QCOMPARE(bootloader.lines, expected);
        QCOMPARE(bootloader.final, QString("Rebooting"));
    }

    // A write that does not reach the unit ends the run with what the unit is left in.
    void endsAtAWriteThatFails_data() {
        // linesSent counts the lines that reached the unit, so the one whose write failed is not
        // among them.
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<int>("linesSent");
        QTest::addColumn<QString>("error");
        QTest::newRow("escape byte")
            << QByteArray("\x1b") << 0
            << "The escape byte did not reach the unit: it is in its bootloader, with its "
               "firmware untouched. Power-cycle it and run the upgrade again.";
        QTest::newRow("download command")
            << QByteArray("HEXDWL\r") << 0
            << "The download command did not reach the unit: it is in its bootloader, with its "
               "firmware untouched. Power-cycle it and run the upgrade again.";
        QTest::newRow("a line") << shippedLines().at(1) + '\r' << 2
                                << "Line 3 of the image did not reach the unit: its firmware is "
                                   "only partly written and it is still in its bootloader. "
                                   "Power-cycle it and run the upgrade again.";
        // All four lines are through by now, the empty one and the end record included.
        QTest::newRow("restart command")
            << QByteArray("RST\r") << 4
            << "The restart command did not reach the unit: it is still in its bootloader. "
               "Power-cycle it and run the upgrade again.";
    }
    void endsAtAWriteThatFails() {
        QFETCH(QByteArray, failing);
        QFETCH(int, linesSent);
        QFETCH(QString, error);
        // An empty line before the second record: the number is the file's line.
        FirmwareImage image;
        QCOMPARE(
            image.open(write(joined({shippedLines().at(0), "", shippedLines().at(1), kEndRecord}))),
            QString());
        ScriptedBootloader bootloader;
        bootloader.failingWrite = failing;
        LogCapture quiet;
        bootloader.run(image);
        QCOMPARE(bootloader.final, error);
        QCOMPARE(bootloader.lines.size(), linesSent);
        // A run that fails before the last line must not report the end of the download. For the
        // restart command, which comes after the lines, this check lets either case pass.
        QVERIFY(!bootloader.progress.contains("End______1") || failing == "RST\r");
    }
};

TR850_UNIT_TEST_MAIN(TestBootloaderDownload)
#include "test_bootloaderdownload.moc"
