#include "intelhex.h"
#include "linkfailure.h"
#include "masterthread.h"
#include "simulatedportenumerator.h"
#include "simulatedunit.h"
#include "unitinterface.h"
#include "unitsupport.h"
#include "upgrade/bootloaderdownload.h"
#include "upgrade/firmwareimage.h"
#include "upgrade/imagecheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <climits>
#include <sys/stat.h>

namespace {

// Progress texts end in ______ and a fraction, for Download the part of the image read so far. The
// small images here are read ahead whole, so their Download texts carry 1 from the start.
const QString kPowerCycle = QStringLiteral("Please power off and power on the device______0");
const QString kErasing = QStringLiteral("Erasing______0");
const QString kDownload = QStringLiteral("Download______1");
const QString kEnd = QStringLiteral("End______1");
const QString kRebooting = QStringLiteral("response:Rebooting");
const QString kCommunicationError = QStringLiteral("error:Communication error");
const QString kSyncFailed = QStringLiteral("error:Sync failed");
const QString kStopped = QStringLiteral("error:Firmware upgrade stopped");
const QString kRestartNotWritten =
    QStringLiteral("error:The restart command did not reach the unit: it is still in its "
                   "bootloader. Power-cycle it and run the upgrade again.");
const QByteArray kAck(1, 0x06);
// Longer than the 100 ms reply window set in endsWithOneErrorWhenThePortVanishes, which counts on
// the first line being sent again during the erase.
constexpr int kEraseMs = 250;
constexpr int kPowerOffMs = 10;
constexpr int kUpgradeLimitMs = 15000; // how long a test waits for an upgrade to end

const QByteArray kEndRecord = ":00000001FF";

// The address field has 16 bits, so quint16 would wrap from 65536 on. The largest image here goes
// up to 2271 * 16 = 36336.
QByteArray hexRecord(int address, const QByteArray &data) {
    return IntelHex::record(IntelHex::kData, quint16(address), data);
}

// The n-th data record of four bytes of an image.
QByteArray dataRecord(int n) {
    // 1000 + n keeps the data at four digits, hence four bytes, up to n = 8999. Record 1 holds
    // "1001" at address 4.
    return hexRecord(n * 4, QByteArray::number(1000 + n));
}

QList<QByteArray> dataRecords(int count) {
    QList<QByteArray> records;
    for (int i = 0; i < count; ++i)
        records << dataRecord(i);
    return records;
}

// A whole image: `count` data records and the end record.
QList<QByteArray> hexImage(int count) {
    return dataRecords(count) << kEndRecord;
}

QByteArray shippedImage(const QString &path = TR850_SIMULATOR_IMAGE) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The image with one hex digit of its second line changed.
QByteArray damagedLine2(QByteArray image) {
    const int line2 = image.indexOf('\n') + 1;
    image[line2 + 9] = image.at(line2 + 9) == '0' ? '1' : '0';
    return image;
}

template <typename T> QList<T> times(int count, const T &item) {
    QList<T> list;
    for (int i = 0; i < count; ++i)
        list << item;
    return list;
}

Reply chunk(const QByteArray &bytes) {
    return Reply{ReplyChunk{0, bytes}};
}

// Shows the bootloader's USB ports only from the worker thread's n-th port lookup on, so
// that a test can place the bootloader's appearance at a chosen poll; counts those lookups.
class PollGate : public PortEnumerator {
public:
    // Lookups count from 1, so a revealAt of 1 hides nothing from the worker, while INT_MAX in
    // effect hides the bootloader for good.
    PollGate(std::shared_ptr<const PortEnumerator> all, int revealAt)
        : all(std::move(all)), revealAt(revealAt) {}

    int workerLookups() const { return lookups; }

    QList<PortDescription> ports() const override {
        QList<PortDescription> list = all->ports();
        // The GUI thread, where the application object lives, may ask too; its lookups are not
        // counted and do not show the bootloader's ports.
        const bool worker = QThread::currentThread() != QCoreApplication::instance()->thread();
        // The && keeps GUI lookups from raising the counter. The increment comes before the
        // comparison, so lookup number revealAt is the first to see all ports.
        if (worker && ++lookups >= revealAt)
            return list;
        QList<PortDescription> visible;
        for (const PortDescription &port : list) {
            if (port.productId == kUnitProductId)
                visible << port;
        }
        return visible;
    }

private:
    std::shared_ptr<const PortEnumerator> all;
    int revealAt;
    // Raised in the worker thread and read by the test in the GUI thread, hence atomic; mutable
    // because ports() is const.
    mutable std::atomic<int> lookups{0};
};

// One download: the image's lines, how the bootloader answers, and what must come of it.
struct Download {
    QList<QByteArray> image;
    BootIdentity identity = BootIdentity::A;
    bool reportsErase = true;
    // Sendings count from 0 and include repetitions. An entry with an empty Reply means silence,
    // while a sending without an entry gets the bootloader's own answer.
    QMap<int, Reply> script; // by sending, counted over the whole download
    QStringList progress;
    QString final;
    QList<QByteArray> sent; // the lines as the bootloader received them
};

// What a path given for the image names.
enum class Kind { File, Missing, Pipe, Folder };

// How the upgrade is asked for: checked, or unchecked with the digest of the bytes the file
// holds or of others.
enum class Form { Checked, Unchecked, UncheckedOtherBytes };

} // namespace

Q_DECLARE_METATYPE(Download)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(BootloaderProtocol::Formats)
Q_DECLARE_METATYPE(ReplyChunk)

// Every signal of a worker, in the order the GUI thread receives them.
class Recorder : public QObject {
    Q_OBJECT

public:
    explicit Recorder(MasterThread *worker) {
        record(worker->events(), &SerialSignals::sending, "sending");
        record(worker->events(), &SerialSignals::progress, "progress");
        record(worker->events(), &SerialSignals::response, "response");
        record(worker->events(), &SerialSignals::timeout, "timeout");
        record(worker->events(), &SerialSignals::error, "error");
        connect(worker->events(), &SerialSignals::failure, this,
                [this](const QVariantMap &failure) { failures << failure; });
        connect(worker->events(), &SerialSignals::replyEnd, this,
                [this](const QVariantMap &end) { replyEnds << end.value("end").toString(); });
    }

    QStringList events;
    // How each reply ended, apart from the texts.
    QStringList replyEnds;
    // Why the run failed, as the pages are told it, apart from the texts.
    QList<QVariantMap> failures;
    // Empty without a failure, otherwise the code of the latest one.
    QString failureCode() const {
        return failures.isEmpty() ? QString() : failures.last().value("code").toString();
    }

    // The events that end an exchange: responses, time-outs and errors.
    QStringList finalEvents() const {
        QStringList finals;
        for (const QString &event : events) {
            // Decides by exclusion: a further signal recorded under a new name would count as the
            // end of an exchange.
            if (!event.startsWith("sending:") && !event.startsWith("progress:"))
                finals << event;
        }
        return finals;
    }
    int finals() const { return finalEvents().size(); }
    QStringList progress() const {
        QStringList texts;
        for (const QString &event : events) {
            if (event.startsWith("progress:"))
                texts << event.mid(int(strlen("progress:")));
        }
        return texts;
    }
    QString last() const { return events.isEmpty() ? QString() : events.last(); }

    // Waits on the worker's signals: the simulated unit answers every line in this thread's
    // event loop, which a signal wait keeps running without the pauses of a polled one.
    bool waitForFinals(int count, int timeoutMs = kUpgradeLimitMs) {
        // Nothing is lost between counting and waiting, because the events arrive through this
        // thread's event loop, which does not run in between. Events recorded before the call
        // count too: count is the total since the recorder was made, not the number still to come.
        QSignalSpy recording(this, &Recorder::recorded);
        const QDeadlineTimer deadline(timeoutMs);
        while (finals() < count) {
            // Each wait gets what is left of the one deadline, so progress signals that wake it do
            // not start the time anew.
            if (!recording.wait(int(deadline.remainingTime())))
                return false;
        }
        return true;
    }

signals:
    void recorded();

private:
    template <typename Signal>
    void record(const SerialSignals *source, Signal signal, const char *name) {
        // The lambda keeps the pointer and not a copy of the name, so callers must pass a literal
        // or something else that outlives the recorder.
        connect(source, signal, this, [this, name](const QString &s) {
            events << QString(name) + ":" + s;
            emit recorded();
        });
    }
};

// The firmware upgrade of the worker against the simulated unit's bootloader, over real
// serial ports on pseudo-terminals.
class TestUpgrade : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Shared by the unit, which is listed here, and the worker, which looks ports up here directly
    // or through a PollGate.
    std::shared_ptr<SimulatedPortEnumerator> ports;
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MasterThread> worker;
    std::unique_ptr<Recorder> recorder;

    void startWorker(std::shared_ptr<const PortEnumerator> list) {
        worker = std::make_unique<MasterThread>(std::move(list));
        recorder = std::make_unique<Recorder>(worker.get());
        // The unit goes through the power cycle as soon as the worker asks for it.
        connect(worker->events(), &SerialSignals::progress, unit.get(), [this](const QString &s) {
            if (s == kPowerCycle)
                unit->powerCycle(kPowerOffMs);
        });
    }
    void setBootloader(const std::function<void(BootloaderProtocol::Settings &)> &change) {
        BootloaderProtocol::Settings settings;
        settings.eraseMs = kEraseMs;
        change(settings);
        unit->bootloader().setSettings(settings);
    }
    QString writeImage(const QByteArray &content, const QString &name = "image.mhx") {
        const QString path = folder.path() + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }
    QString writeImage(const QList<QByteArray> &lines) {
        QByteArray text;
        for (const QByteArray &line : lines)
            text += line + "\r\n";
        return writeImage(text);
    }
    void upgrade(const QString &path, const QString &portName = QString()) {
        UpgradeRequest request;
        request.path = path;
        worker->upgrade(portName, request);
    }
    void upgradeUnchecked(const QString &digest, const QString &path) {
        worker->transaction(QString(), MasterThread::kUncheckedUpgradePrefix + digest + ' ' + path);
    }
    // What the bootloader must have received for these lines, from the escape byte on.
    static QByteArray wire(const QList<QByteArray> &lines, bool restarted) {
        QByteArray bytes = "\x1bHEXDWL\r";
        for (const QByteArray &line : lines)
            bytes += line + '\r';
        return restarted ? bytes + "RST\r" : bytes;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        useShortProtocolTimings(400, 20);
    }
    void init() {
        // Set again for each test because two of them put their own timings in place and leave
        // them there.
        useUpgradeTimings(shortUpgradeTimings());
        ports = std::make_shared<SimulatedPortEnumerator>();
        unit = std::make_unique<SimulatedUnit>();
        QVERIFY(unit->start());
        unit->setCommandHandler(completionHandler(UnitLanguage::Italian));
        unit->listOn(ports);
        setBootloader([](BootloaderProtocol::Settings &) {});
        startWorker(ports);
    }
    void cleanup() {
        // The worker goes first: its signals go to the recorder and it works on the unit's ports,
        // so both must outlast it.
        worker.reset();
        recorder.reset();
        unit.reset();
    }

    void readsTheImageAsLines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QByteArray>>("lines");
        // A break ends a line rather than separating two: one at the end of the file adds no empty
        // line, while two in a row give one. LF, CR LF and a lone CR all count, even mixed in one
        // file.
        QTest::newRow("LF") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("no break at the end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR at the end") << QByteArray("a\nb\r") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
        QTest::newRow("empty line") << QByteArray("a\n\nb\n") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("empty line, CR") << QByteArray("a\r\rb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("beyond ASCII") << QByteArray("\xe8\xff\n") << QList<QByteArray>{"\xe8\xff"};
        // Opens without an error and is at its end at once. The refusal as "empty file" comes
        // later in the upgrade, see refusesAnImageBeforeAnythingReachesTheUnit.
        QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
    }
    void readsTheImageAsLines() {
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, lines);
        FirmwareImage image;
        QCOMPARE(image.open(writeImage(content)), QString());
        QList<QByteArray> read;
        while (!image.atEnd())
            read << image.nextLine();
        QCOMPARE(read, lines);
    }

    void opensThePathAsGiven_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("blanks in folder and name") << "fw dir/tr850 image.mhx" << Kind::File << "";
        QTest::newRow("missing file") << "no such image.mhx" << Kind::Missing << "Can't open file";
        QTest::newRow("empty path") << "" << Kind::Missing << "Can't open file";
        // Opening a named pipe would wait for a writer, with the worker blocked.
        QTest::newRow("named pipe")
            << "pipe.mhx" << Kind::Pipe << "Can't open file: %1 is not a regular file";
        QTest::newRow("folder") << "folder.mhx" << Kind::Folder
                                << "Can't open file: %1 is not a regular file";
    }
    void opensThePathAsGiven() {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        // The pipe and folder texts hold %1 for the path; in the others arg() finds no marker and
        // leaves the text as it is.
        QFETCH(QString, error);
        // An empty name stands for an empty path, not for the temporary folder itself.
        const QString path = name.isEmpty() ? QString() : folder.path() + '/' + name;
        if (kind == Kind::File) {
            QByteArray text;
            for (const QByteArray &line : hexImage(2))
                text += line + "\r\n";
            QCOMPARE(writeImage(text, name), path);
        } else if (kind == Kind::Pipe) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == Kind::Folder) {
            QVERIFY(QDir().mkpath(path));
        }
        upgrade(path);
        QVERIFY(recorder->waitForFinals(1));
        if (kind == Kind::File) {
            QCOMPARE(recorder->last(), kRebooting);
            return;
        }
        // Before any progress, and the unit is left alone.
        QCOMPARE(recorder->events, QStringList{"error:" + error.arg(path)});
        // An empty path and a missing file give the same text; the code is what tells them apart.
        QCOMPARE(recorder->failureCode(),
                 name.isEmpty() ? QString("upgrade_no_file") : QString("upgrade_file_not_opened"));
        QVERIFY(!unit->inBootloader());
    }

    // An image the bootloader could not take whole, or one the technician did not choose to
    // send as it is, is refused before the power-cycle request, with the line and the reason.
    void refusesAnImageBeforeAnythingReachesTheUnit_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        const QByteArray shipped = shippedImage();
        const QString checksum = "line 2: checksum";
        QTest::newRow("empty file") << QByteArray() << Form::Checked << "empty file"
                                    << "upgrade_image_refused"
                                    << "empty file";
        QTest::newRow("blank lines only")
            << QByteArray(" \r\n\t\r\n") << Form::Checked << "only blank lines"
            << "upgrade_image_refused"
            << "only blank lines";
        int cut = 0;
        for (int line = 0; line < 500; ++line)
            cut = shipped.indexOf('\n', cut) + 1;
        QTest::newRow("first 500 of 1001 lines")
            << shipped.left(cut) << Form::Checked << "no end record"
            << "upgrade_image_refused"
            << "no end record";
        QTest::newRow("without its end record")
            << QByteArray(shipped).replace(kEndRecord + "\r\n", "") << Form::Checked
            << "no end record"
            << "upgrade_image_refused"
            << "no end record";
        QTest::newRow("damaged record") << damagedLine2(shipped) << Form::Checked << checksum
                                        << "upgrade_image_refused" << checksum;
        QTest::newRow("damaged S-record")
            << damagedLine2(shippedImage(TR850_SIMULATOR_SREC_IMAGE)) << Form::Checked << checksum
            << "upgrade_image_refused" << checksum;
        QTest::newRow("S-records without their termination")
            << QByteArray(shippedImage(TR850_SIMULATOR_SREC_IMAGE)).replace("S9030000FC\r\n", "")
            << Form::Checked << "no termination record"
            << "upgrade_image_refused"
            << "no termination record";
        // A format the tool cannot check goes out only by the unchecked form.
        QTest::newRow("a format the tool cannot check, asked as checked")
            << QByteArray("TR850 A\r\nTR850 B\r\n") << Form::Checked
            << "neither Intel HEX nor Motorola S-records, so the tool cannot check it"
            << "upgrade_image_unchecked"
            << "";
        // The unchecked form still refuses what the check can judge.
        QTest::newRow("a damaged record, asked as unchecked")
            << damagedLine2(shipped) << Form::Unchecked << checksum << "upgrade_image_refused"
            << checksum;
        QTest::newRow("an empty file, asked as unchecked")
            << QByteArray() << Form::Unchecked << "empty file"
            << "upgrade_image_refused"
            << "empty file";
        // What was chosen to be sent unchecked is known by its digest.
        QTest::newRow("changed after it was chosen to be sent unchecked")
            << QByteArray("TR850 A\r\nTR850 B\r\n") << Form::UncheckedOtherBytes
            << "the file changed after it was chosen to be sent unchecked"
            << "upgrade_image_changed"
            << "";
    }
    void refusesAnImageBeforeAnythingReachesTheUnit() {
        QFETCH(QByteArray, content);
        QFETCH(Form, form);
        QFETCH(QString, error);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        const QString path = writeImage(content);
        const QByteArray shown = form == Form::UncheckedOtherBytes ? content + "x" : content;
        if (form == Form::Checked)
            upgrade(path);
        else
            upgradeUnchecked(ImageCheck::digest(shown), path);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->events, QStringList{"error:Image refused: " + error});
        QVariantMap parameters{{"path", path}};
        if (!reason.isEmpty())
            parameters.insert("reason", reason);
        QCOMPARE(recorder->failures.value(0), LinkFailure({code, parameters}).record());
        QVERIFY(!unit->inBootloader());
        QVERIFY(unit->bootReceivedBytes().isEmpty());
    }

    // An image of a format the tool cannot check, chosen to be sent unchecked, goes out line
    // by line as it is; the bootloader alone judges its lines.
    void sendsAnUncheckedImageAsItIs_data() {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("final");
        QTest::newRow("the bootloader takes its lines") << true << kRebooting;
        QTest::newRow("the bootloader refuses them") << false << kCommunicationError;
    }
    void sendsAnUncheckedImageAsItIs() {
        QFETCH(bool, accepted);
        QFETCH(QString, final);
        const QList<QByteArray> lines{"TR850 A", "", "TR850 B"};
        if (accepted)
            unit->bootloader().setLineScript(
                [](int, const QByteArray &) { return std::optional<Reply>(chunk(kAck)); });
        const QString path = writeImage(lines);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        upgradeUnchecked(ImageCheck::digest(file.readAll()), path);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), final);
        QCOMPARE(unit->bootloader().lines(),
                 accepted ? lines : times(BootloaderDownload::kLineSendings, lines.first()));
    }

    // Either format the simulated bootloader takes, by its switch: a bootloader that takes
    // the other one alone refuses every line, and the run does not end as a success.
    void downloadsEitherFormat_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<BootloaderProtocol::Formats>("formats");
        QTest::addColumn<QString>("final");
        using Formats = BootloaderProtocol::Formats;
        const QString hex = TR850_SIMULATOR_IMAGE;
        const QString srec = TR850_SIMULATOR_SREC_IMAGE;
        QTest::newRow("Intel HEX") << hex << Formats::Both << kRebooting;
        QTest::newRow("S-records") << srec << Formats::Both << kRebooting;
        QTest::newRow("S-records to a bootloader of Intel HEX alone")
            << srec << Formats::IntelHexOnly << kCommunicationError;
        QTest::newRow("Intel HEX to a bootloader of S-records alone")
            << hex << Formats::SRecordsOnly << kCommunicationError;
    }
    void downloadsEitherFormat() {
        QFETCH(QString, image);
        QFETCH(BootloaderProtocol::Formats, formats);
        QFETCH(QString, final);
        setBootloader([&](BootloaderProtocol::Settings &s) { s.formats = formats; });
        LogCapture quiet; // a thousand lines of diagnostics
        upgrade(image);
        QVERIFY(recorder->waitForFinals(1, 60000));
        QCOMPARE(recorder->last(), final);
        if (final != kRebooting) {
            QCOMPARE(unit->bootloader().lines().size(), BootloaderDownload::kLineSendings);
            return;
        }
        QCOMPARE(unit->bootloader().imageVersion(), QString("2.2.0"));
        QCOMPARE(unit->bootloader().lines(), linesOf(shippedImage(image)));
    }

    void downloadsLineByLine_data() {
        QTest::addColumn<Download>("download");
        const QList<QByteArray> lines = hexImage(2);
        const QByteArray l0 = lines.at(0), l1 = lines.at(1), l2 = lines.at(2);
        const Reply refusal = chunk("n");
        const Reply eraseThenAck{ReplyChunk{0, "E"}, ReplyChunk{kEraseMs, kAck}};

        Download d;
        d.image = lines;
        d.identity = BootIdentity::B;
        d.progress = QStringList{kPowerCycle, kErasing} + times(2, kDownload) + QStringList{kEnd};
        d.final = kRebooting;
        d.sent = lines;
        QTest::newRow("accepted throughout, second identity") << d;

        d = Download();
        d.image = lines;
        d.reportsErase = false;
        d.script = {{0, chunk(kAck + "E")}, {1, eraseThenAck}};
        // The erase report beside an acknowledgement goes unseen: no progress for line 1.
        d.progress = QStringList{kPowerCycle, kErasing, kDownload, kEnd};
        d.final = kRebooting;
        d.sent = lines;
        QTest::newRow("acknowledgement and erase in one chunk") << d;

        // A bootloader that prints a text beside each acknowledgement: the acknowledgement
        // decides, whatever letters the text holds.
        d = Download();
        d.image = lines;
        d.reportsErase = false;
        for (int sending = 0; sending < 3; ++sending)
            d.script[sending] = chunk(kAck + "\r\nsync ok\r\n");
        d.progress = QStringList{kPowerCycle, kEnd};
        d.final = kRebooting;
        d.sent = lines;
        QTest::newRow("each acknowledgement with a text holding an n") << d;

        d = Download();
        d.image = lines;
        d.reportsErase = false;
        d.final = kRebooting;
        d.script = {{0, chunk("nE")}, {1, eraseThenAck}};
        d.progress = QStringList{kPowerCycle, kErasing} + times(2, kDownload) + QStringList{kEnd};
        d.sent = {l0, l0, l1, l2};
        QTest::newRow("refusal and erase in one chunk") << d;

        d = Download();
        d.image = lines;
        for (int sending = 1; sending <= 11; ++sending)
            d.script[sending] = refusal;
        d.progress = QStringList{kPowerCycle, kErasing} + times(13, kDownload) + QStringList{kEnd};
        d.final = kRebooting;
        d.sent = QList<QByteArray>{l0} + times(12, l1) + QList<QByteArray>{l2};
        QTest::newRow("eleven refusals, then acceptance") << d;

        d.script[12] = refusal;
        d.progress = QStringList{kPowerCycle, kErasing} + times(12, kDownload);
        d.final = kCommunicationError;
        d.sent = QList<QByteArray>{l0} + times(12, l1);
        QTest::newRow("twelve refusals") << d;

        d.script.clear();
        for (int sending = 2; sending <= 13; ++sending)
            d.script[sending] = refusal;
        d.progress = QStringList{kPowerCycle, kErasing} + times(13, kDownload);
        d.final = kCommunicationError;
        d.sent = QList<QByteArray>{l0, l1} + times(12, l2);
        QTest::newRow("last line refused twelve times") << d;

        d.script = {{2, refusal}};
        d.progress = QStringList{kPowerCycle, kErasing} + times(3, kDownload) + QStringList{kEnd};
        d.final = kRebooting;
        d.sent = {l0, l1, l2, l2};
        QTest::newRow("last line refused once") << d;

        d.final = kRebooting;
        d.script = {{2, Reply()}};
        d.progress = QStringList{kPowerCycle, kErasing} + times(2, kDownload) + QStringList{kEnd};
        d.sent = lines;
        QTest::newRow("last line unanswered") << d;

        d.script = {{1, Reply()}};
        d.progress = QStringList{kPowerCycle, kErasing} + times(3, kDownload) + QStringList{kEnd};
        d.sent = {l0, l1, l1, l2};
        QTest::newRow("a line unanswered, then accepted") << d;

        d = Download();
        d.final = kRebooting;
        d.image = {l0, "", l1, l2};
        d.progress = QStringList{kPowerCycle, kErasing} + times(3, kDownload) + QStringList{kEnd};
        d.sent = d.image;
        QTest::newRow("empty line, sent as a lone CR") << d;
    }
    void downloadsLineByLine() {
        QFETCH(Download, download);
        unit->setBootIdentity(download.identity);
        setBootloader(
            [&](BootloaderProtocol::Settings &s) { s.reportsErase = download.reportsErase; });
        const QMap<int, Reply> script = download.script;
        unit->bootloader().setLineScript([script](int sending, const QByteArray &) {
            return script.contains(sending) ? std::optional<Reply>(script.value(sending))
                                            : std::nullopt;
        });
        upgrade(writeImage(download.image));
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), download.final);
        QCOMPARE(recorder->progress(), download.progress);
        QCOMPARE(recorder->finals(), 1);
        QCOMPARE(unit->bootloader().lines(), download.sent);
        // Every sending, repetitions included, is the line and one CR.
        QCOMPARE(unit->bootReceivedBytes(), wire(download.sent, download.final == kRebooting));
    }

    void reportsTheFractionOfTheImageRead() {
        // 100 000 bytes, read ahead 16 384 at a time; the first line goes before the erase.
        QByteArray text;
        // A record of 16 bytes takes 1 + 2 + 4 + 2 + 32 + 2 = 43 characters and a break, 44 in
        // all; 2272 of them make 99968. The record of four bytes adds 20 and the end record 12,
        // which gives the 100000 on which the expected fractions rest.
        for (int i = 0; i < 2272; ++i)
            text += hexRecord(i * 16, QByteArray(16, char('A' + i % 26))) + '\n';
        text += hexRecord(0, "1234") + '\n' + kEndRecord + '\n';
        QCOMPARE(text.size(), 100000);
        LogCapture quiet; // two thousand lines of diagnostics
        unit->bootloader().setLineScript([](int sending, const QByteArray &) {
            return sending == 0 ? Reply{ReplyChunk{0, "E"}, ReplyChunk{kEraseMs, kAck}}
                                : chunk(kAck);
        });
        upgrade(writeImage(text));
        // 2274 lines each have to be acknowledged, hence a longer limit than the usual one.
        QVERIFY(recorder->waitForFinals(1, 60000));
        QCOMPARE(recorder->last(), kRebooting);
        QStringList fractions;
        for (const QString &text : recorder->progress()) {
            // The lines sent out of the same read-ahead repeat its fraction, so each value is kept
            // once, in order of first appearance.
            const QString fraction = text.section("Download______", 1);
            if (text.startsWith("Download______") && !fractions.contains(fraction))
                fractions << fraction;
        }
        // 16384 / 100000 = 0.16384, then equal steps up to 6 * 16384 = 98304. The seventh read
        // brings the remaining 1696 bytes and with them 1.
        QCOMPARE(fractions, QStringList({"0.16384", "0.32768", "0.49152", "0.65536", "0.8192",
                                         "0.98304", "1"}));
    }

    // A bootloader port that is there before the power cycle belongs to an earlier one.
    void waitsForAnEarlierBootloaderPortToGo_data() {
        QTest::addColumn<bool>("cycled");
        QTest::addColumn<QString>("final");
        QTest::newRow("it goes with the power cycle") << true << kRebooting;
        QTest::newRow("it stays") << false << kSyncFailed;
    }
    void waitsForAnEarlierBootloaderPortToGo() {
        QFETCH(bool, cycled);
        QFETCH(QString, final);
        // The bootloader port that comes up here, before any upgrade is requested, plays the
        // earlier one.
        unit->powerCycle(0);
        QVERIFY(QTest::qWaitFor([&] { return unit->inBootloader(); }, kConditionLimitMs));
        // With 1 the gate hides nothing from the worker; it is here to count the lookups.
        const auto gate = std::make_shared<PollGate>(ports, 1);
        startWorker(gate);
        // Otherwise the worker's request would cycle the unit at once, and the earlier port would
        // go before the test has seen the worker wait for it.
        disconnect(worker->events(), &SerialSignals::progress, unit.get(), nullptr);
        QElapsedTimer clock;
        clock.start();
        upgrade(writeImage(hexImage(2)));
        // The worker has found the earlier port still there at many looks, and gone no further.
        constexpr int kLooks = 20;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The last two conditions end the wait early if the worker does go further; the
                // comparisons below then fail on what it did instead of the wait running out.
                return gate->workerLookups() >= kLooks || recorder->progress().size() > 1 ||
                       !unit->bootReceivedBytes().isEmpty();
            },
            kConditionLimitMs));
        QCOMPARE(recorder->progress(), QStringList{kPowerCycle});
        QVERIFY(unit->bootReceivedBytes().isEmpty());
        if (cycled)
            unit->powerCycle(kPowerOffMs);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), final);
        if (!cycled) {
            // The failure must come from waiting out the limit for the port to go, not from giving
            // up early.
            QVERIFY(clock.elapsed() >= shortUpgradeTimings().bootAbsenceLimitMs);
            QVERIFY(unit->bootReceivedBytes().isEmpty());
        }
    }

    // Each poll looks up the first identity, then the second: the two lookups before the
    // polls check for absence, so poll k (from 0) makes lookups 3 + 2k and 4 + 2k.
    void findsTheBootloaderWithinItsPolls_data() {
        QTest::addColumn<int>("revealAt");
        QTest::addColumn<QString>("final");
        // Poll 249, the last of 250, makes lookups 501 and 502. A port revealed at 501 is still
        // found; at 503 there is no lookup left to see it.
        QTest::newRow("at the last poll") << 3 + 2 * 249 << kRebooting;
        QTest::newRow("after the last poll") << 3 + 2 * 250 << kSyncFailed;
        QTest::newRow("never") << INT_MAX << kSyncFailed;
    }
    void findsTheBootloaderWithinItsPolls() {
        QFETCH(int, revealAt);
        QFETCH(QString, final);
        // The bootloader runs before the polls start; the gate alone decides when it shows.
        unit->powerCycle(0);
        QVERIFY(QTest::qWaitFor([&] { return unit->inBootloader(); }, kConditionLimitMs));
        // The gate also hides the running bootloader from the two absence lookups; with the port
        // in view there, the worker would wait for it to go instead of polling.
        startWorker(std::make_shared<PollGate>(ports, revealAt));
        disconnect(worker->events(), &SerialSignals::progress, unit.get(), nullptr);
        upgrade(writeImage(hexImage(2)));
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), final);
        if (final == kSyncFailed) {
            QCOMPARE(recorder->progress(), QStringList{kPowerCycle});
            QVERIFY(unit->bootReceivedBytes().isEmpty());
            QCOMPARE(recorder->failureCode(), QString("upgrade_sync_failed"));
        }
    }

    // Closing the program while the worker waits for the bootloader ends the run at once,
    // with one error; the unit has been sent nothing.
    void closingBeforeTheDownloadStopsTheUpgrade() {
        // The unit stays in its firmware, so there is no bootloader to find and the worker is
        // still waiting when it is destroyed.
        disconnect(worker->events(), &SerialSignals::progress, unit.get(), nullptr);
        upgrade(writeImage(hexImage(2)));
        QVERIFY(
            QTest::qWaitFor([&] { return !recorder->progress().isEmpty(); }, kConditionLimitMs));
        // Destroying the worker ends the run. Its last signals may still be queued for the
        // recorder, which outlives it, so the test waits for them afterwards.
        worker.reset();
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->events, QStringList({"progress:" + kPowerCycle, kStopped}));
        QCOMPARE(recorder->failureCode(), QString("upgrade_stopped"));
        QVERIFY(unit->bootReceivedBytes().isEmpty());
    }

    void catchesTheGreetingOverRs232_data() {
        QTest::addColumn<Reply>("greeting");
        QTest::addColumn<QString>("final");
        QTest::newRow("whole") << chunk("\r\nTR850 BOOT sync\r\n") << kRebooting;
        // The word has to arrive within one read: the halves "sy" and "nc" are not joined.
        QTest::newRow("split across reads")
            << Reply{ReplyChunk{0, "sy"}, ReplyChunk{80, "nc"}} << kSyncFailed;
        // The halves do not end the search: the worker goes on listening and finds the word even
        // between other characters.
        QTest::newRow("split, then whole")
            << Reply{ReplyChunk{0, "sy"}, ReplyChunk{80, "nc"}, ReplyChunk{160, "xsyncx"}}
            << kRebooting;
        QTest::newRow("none") << Reply() << kSyncFailed;
    }
    void catchesTheGreetingOverRs232() {
        QFETCH(Reply, greeting);
        QFETCH(QString, final);
        setBootloader([&](BootloaderProtocol::Settings &s) { s.greeting = greeting; });
        // Taken while a line arrives, because the configured settings are back after a run. The
        // script returns an empty optional, so the bootloader still answers by itself.
        LineState line;
        unit->bootloader().setLineScript([&](int, const QByteArray &) {
            line = unit->lineState();
            return std::optional<Reply>();
        });
        // 9600 differs from the 38400 expected below, so the comparison shows that the upgrade
        // sets its own speed.
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        const QList<QByteArray> lines = hexImage(2);
        upgrade(writeImage(lines), unit->portPath());
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->last(), final);
        if (final == kSyncFailed) {
            QVERIFY(unit->bootReceivedBytes().isEmpty());
            return;
        }
        // The bootloader's line settings, whatever the configured ones are.
        QCOMPARE(line.baudRate, 38400);
        QCOMPARE(line.dataBits, 8);
        QCOMPARE(line.parity, QString("none"));
        QCOMPARE(line.stopBits, 1);
        // The erase pause takes the whole RS-232 reply window: the first line goes again.
        QCOMPARE(unit->bootloader().lines(), QList<QByteArray>{lines.at(0)} + lines);
    }

    void waitsForThePrompt_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("lastPoll");
        // One poll takes up to 256 bytes, and the number logged for it counts down from 499.
        // Behind 255 bytes the prompt is the 256th and the first poll sees it; behind 256 bytes it
        // takes the second, 498.
        QTest::newRow("inside the first 256 bytes") << QByteArray(255, 'x') + '>' << "499";
        QTest::newRow("beyond them") << QByteArray(256, 'x') + '>' << "498";
        QTest::newRow("never") << QByteArray() << "";
    }
    void waitsForThePrompt() {
        QFETCH(QByteArray, before);
        QFETCH(QString, lastPoll);
        // What the bootloader printed waits on its port before the escape byte goes out.
        setBootloader([&](BootloaderProtocol::Settings &s) {
            s.greeting = before.isEmpty() ? Reply() : chunk(before);
            // With the bootloader's own prompt silenced, the '>' at the end of the greeting is the
            // one to be found.
            s.prompt = Reply();
        });
        LogCapture log;
        upgrade(writeImage(hexImage(2)));
        QVERIFY(recorder->waitForFinals(1));
        if (lastPoll.isEmpty()) {
            QCOMPARE(recorder->last(), kSyncFailed);
            // The escape byte went out alone: HEXDWL has to wait for the prompt.
            QCOMPARE(unit->bootReceivedBytes(), QByteArray("\x1b"));
            return;
        }
        QCOMPARE(recorder->last(), kRebooting);
        const QStringList lines = log.lines();
        const int found = lines.indexOf("GT ok");
        // The poll's number is the log line just before this one, so "GT ok" must not be the first
        // line.
        QVERIFY(found > 0);
        QCOMPARE(lines.at(found - 1), lastPoll);
    }

    void endsWithOneErrorWhenThePortVanishes() {
        UpgradeTimings timings = shortUpgradeTimings();
        timings.usbLineReplyWindowMs = 100;
        useUpgradeTimings(timings);
        unit->bootloader().setLineScript([this](int sending, const QByteArray &) {
            if (sending != 2)
                return std::optional<Reply>();
            QTimer::singleShot(0, unit.get(), [this] { unit->hangUp(); });
            return std::optional<Reply>(Reply());
        });
        upgrade(writeImage(hexImage(5)));
        QVERIFY(recorder->waitForFinals(1));
        // The erase outlasts the first line's window: the third sending is line 2's, and its
        // repetition finds the port gone.
        const QString lineNotWritten =
            "error:Line 2 of the image did not reach the unit: its firmware is only partly "
            "written and it is still in its bootloader. Power-cycle it and run the upgrade again.";
        QCOMPARE(recorder->last(), lineNotWritten);

        // The next exchange works, and nothing more came of the upgrade before its answer.
        unit->restart();
        worker->transaction(QString(), "STATO");
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->finalEvents(),
                 QStringList({lineNotWritten, "response:\r\n COMANDO [STATO] ESEGUITO\r\n"}));
    }

    // The bootloader took the whole image, then its port went away before "RST".
    void reportsARestartThatDidNotReachTheUnit() {
        setBootloader([](BootloaderProtocol::Settings &s) { s.vanishesAfterEndRecord = true; });
        upgrade(writeImage(hexImage(3)));
        QVERIFY(recorder->waitForFinals(1));
        // The bootloader has received each line by now, so it is the unwritten RST alone that
        // turns the run into an error.
        QCOMPARE(recorder->finalEvents(), QStringList{kRestartNotWritten});
        QVERIFY(!recorder->events.contains(kRebooting));
        QVERIFY(unit->inBootloader());
        QCOMPARE(unit->bootloader().lines(), hexImage(3));
    }

    // Before an upgrade over RS-232 the tool asks whether the unit is in its bootloader with a
    // lone escape byte, which the firmware takes as the end of an exchange: no text frame
    // reaches a bootloader.
    void probesForTheBootloaderWithALoneEscape_data() {
        QTest::addColumn<bool>("inBootloader");
        QTest::addColumn<QString>("response");
        QTest::addColumn<QString>("end");
        QTest::newRow("the firmware runs") << false << "response:"
                                           << "window";
        QTest::newRow("the bootloader waits after power-on") << true << "response:>"
                                                             << "prompt";
    }
    void probesForTheBootloaderWithALoneEscape() {
        QFETCH(bool, inBootloader);
        QFETCH(QString, response);
        QFETCH(QString, end);
        if (inBootloader) {
            unit->powerCycle(0);
            QVERIFY(QTest::qWaitFor([&] { return unit->inBootloader(); }, kConditionLimitMs));
        }
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        const QByteArray before = unit->receivedBytes();
        worker->transaction(unit->portPath(), MasterThread::kBootloaderProbe);
        QVERIFY(recorder->waitForFinals(1));
        QCOMPARE(recorder->events, QStringList{response});
        QCOMPARE(recorder->replyEnds, QStringList{end});
        QVERIFY(unit->commands().isEmpty());
        QCOMPARE(inBootloader ? unit->bootReceivedBytes()
                              : unit->receivedBytes().mid(before.size()),
                 QByteArray("\x1b"));
        if (!inBootloader) {
            // The firmware took the escape byte as the end of an exchange: the next one is as
            // ever.
            worker->transaction(unit->portPath(), "STATO");
            QVERIFY(recorder->waitForFinals(2));
            QCOMPARE(recorder->last(), QString("response:\r\n COMANDO [STATO] ESEGUITO\r\n"));
            QCOMPARE(unit->commands(), QStringList{"STATO"});
            QVERIFY(unit->closingEscapes() >= 1);
            return;
        }
        // The upgrade goes on from there: the power cycle starts the bootloader afresh.
        upgrade(writeImage(hexImage(2)), unit->portPath());
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->last(), kRebooting);
        QCOMPARE(unit->bootloader().lines(), QList<QByteArray>{hexImage(2).at(0)} + hexImage(2));
    }

    // One upgrade at a time: a second asked for meanwhile, by any page, ends with an error and
    // sends nothing; the state tells the running one's progress and how it ended.
    void refusesAnUpgradeBehindAnother() {
        QCOMPARE(worker->upgradeState().value("running").toBool(), false);
        const QString image = writeImage(hexImage(3));
        upgrade(image);
        upgrade(image);
        QVERIFY(QTest::qWaitFor([&] { return recorder->progress().contains(kDownload); },
                                kConditionLimitMs));
        const QVariantMap running = worker->upgradeState();
        QCOMPARE(running.value("running").toBool(), true);
        QVERIFY(running.value("progress").toString().contains("______"));
        QVERIFY(recorder->waitForFinals(2));
        QCOMPARE(recorder->events.filter(QRegularExpression("^(response|error):")),
                 QStringList({kRebooting, "error:Another firmware upgrade is running"}));
        QCOMPARE(recorder->failureCode(), QString("upgrade_running"));
        QCOMPARE(unit->bootReceivedBytes().count("HEXDWL"), 1);
        QCOMPARE(worker->upgradeState(),
                 (QVariantMap{{"running", false},
                              {"progress", QString()},
                              {"outcome", kRebooting.mid(QString("response:").size())}}));

        // Once it is over, the next one runs.
        upgrade(image);
        QVERIFY(recorder->waitForFinals(3));
        QCOMPARE(recorder->last(), kRebooting);
    }

    void carriesOutATransactionRequestedDuringTheRun() {
        UpgradeTimings timings = shortUpgradeTimings();
        // The unit's firmware is back before the worker reports the reboot.
        timings.afterRestartPauseMs = SimulatedUnit::kFirmwareStartMs + 1000;
        useUpgradeTimings(timings);
        worker->configurePort("Baud9600", "NoParity", "Data8", "OneStop", false);
        upgrade(writeImage(hexImage(3)), unit->portPath());
        QVERIFY(QTest::qWaitFor([&] { return recorder->progress().contains(kDownload); },
                                kConditionLimitMs));
        worker->transaction(unit->portPath(), "STATO");
        QVERIFY(recorder->waitForFinals(2));
        const int rebooting = recorder->events.indexOf(kRebooting);
        QVERIFY(rebooting >= 0);
        QCOMPARE(recorder->events.mid(rebooting),
                 QStringList(
                     {kRebooting, "sending:STATO", "response:\r\n COMANDO [STATO] ESEGUITO\r\n"}));
        QCOMPARE(unit->commands(), QStringList{"STATO"});
        // The configured line settings are back.
        QCOMPARE(unit->lineState().baudRate, 9600);
    }
};

// The .moc file holds generated code that needs the full definitions of Recorder and TestUpgrade,
// which are in this .cpp, so its include has to stay below them.
TR850_UNIT_TEST_MAIN(TestUpgrade)
#include "test_upgrade.moc"
