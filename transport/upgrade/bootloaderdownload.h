#pragma once

#include "firmwareimage.h"
#include "linkfailure.h"
#include "protocoltimings.h"

#include <QByteArray>
#include <QString>

// The decisions of one firmware download through the unit's bootloader, apart from any port:
// it says which step comes next and is told how each step went, with the time. It finds the
// bootloader (over USB by its port, over RS-232 by its greeting), stops it at its prompt,
// sends the image line by line, each sending after the input left from earlier ones has been
// dropped, judges each read of a line's reply on its own (an acknowledgement first, then a
// refusal, then an erase report), retries, and ends the run with one text; a write that does
// not reach the unit ends it with what the unit is left in.
class BootloaderDownload {
public:
    enum class Link { Usb, Serial };

    // What the worker is to do next. After each step it calls next() with the outcome.
    struct Step {
        enum class Kind {
            Report,            // emit the progress `text`
            ConfigureLink,     // close the port and give it the bootloader's line settings
            LookForBootloader, // look up the bootloader's USB port: answer `location`
            Pause,             // sleep `ms`
            OpenPort,          // open the port at `location`: answer `opened` (and why not)
            Write,             // write `bytes`
            Read,              // take what has come (at most `maxBytes` when above 0), waiting
                               // up to `ms` for the first byte: answer `chunk`
            Discard,           // drop everything received
            Succeed,           // the run ends well, with the response `text`
            Fail,              // the run ends with the error `text`
        };
        Kind kind = Kind::Fail;
        QString text;
        // Fail: why, for the pages to say in their language (the code empty when unknown).
        LinkFailure failure;
        QString location;
        QByteArray bytes;
        int ms = 0;
        int maxBytes = 0;
    };

    // How a step went, and when the worker finished it (microseconds of a steady clock).
    struct Outcome {
        qint64 nowUs = 0;
        QString location;    // LookForBootloader: the system location found, empty when none
        bool opened = false; // OpenPort
        QString portName;    // OpenPort: the port's name for the error text
        uint errorCode = 0;  // OpenPort: the port's error code
        QByteArray chunk;    // Read
        bool written = true; // Write: whether the bytes reached the port whole
    };

    // The image is already open. `configuredPort` is the RS-232 line to use.
    BootloaderDownload(Link link, FirmwareImage &image, const QString &configuredPort,
                       const UpgradeTimings &timings);

    Step start();
    Step next(const Outcome &outcome);
    // Whether the run may still be given up: nothing that changes the unit's memory has been
    // sent yet. Once "HEXDWL" is on its way the run goes to its end, so that the unit is not
    // left half written.
    bool canStop() const { return state < State::DownloadModeSent; }
    // Gives the run up, with its last step.
    Step stop();

    static QString powerCycleRequest();

    static constexpr int kBootPortPolls = 250;
    static constexpr int kGreetingPolls = 500;
    static constexpr int kPromptPolls = 500;
    static constexpr int kPromptReadBytes = 256;
    static constexpr int kLineSendings = 12; // the first and eleven repetitions

private:
    enum class State {
        Announced,
        LinkConfigured,
        CheckingAbsence,
        AbsencePause,
        LookingForPort,
        PortPollPause,
        PortFound,
        OpeningUsb,
        SerialOpenPause,
        OpeningSerial,
        GreetingPause,
        ReadingGreeting,
        EscapePause,
        Escaped,
        ReadingPrompt,
        PromptPause,
        DownloadPause,
        DownloadModeSent,
        LineReported,
        LineDiscarded,
        LineWritten,
        AwaitingReply,
        LateReplyPause,
        ErasePause,
        EraseReported,
        EndReported,
        RestartPause,
        Discarded,
        RestartSent,
        RestartPausedAfter,
        Ended,
    };
    // How the bootloader answered the line sent last.
    enum class Reply { Accepted, Refused, Silent };

    Step step(State next, Step::Kind kind);
    Step report(State next, const QString &text);
    Step pause(State next, int ms);
    Step write(State next, const QByteArray &bytes);
    Step read(State next, int maxBytes, int ms);
    Step fail(const QString &text, const LinkFailure &failure);
    Step openFailed(const Outcome &outcome);

    Step lookForPort();
    Step greetingPoll();
    Step escape();
    Step promptPoll();
    Step nextLine();
    Step sendLine();
    Step discardBeforeLine();
    Step writeLine();
    Step awaitReply(qint64 nowUs);
    Step judgeReply(const Outcome &outcome);
    Step endSequence();

    Link link;
    FirmwareImage &image;
    QString configuredPort;
    UpgradeTimings timings;
    State state = State::Announced;
    Step ending; // the run's last step, once it has ended

    qint64 absenceSinceUs = 0;
    int pollsLeft = 0;
    bool promptSeen = false;
    QString foundLocation;

    QByteArray line;
    Reply lastReply = Reply::Accepted;
    bool erasePending = true;
    int retries = 0;
    int replyWindowMs = 0;
    qint64 sendTimeUs = 0;
};
