/*
 * Decides, step by step, how firmware goes to a unit through its bootloader, without touching a
 * port or a clock itself. start() gives the first step; next() takes the outcome of the step given
 * last and returns the one after it, so steps and outcomes must strictly alternate. A run
 * configures the link, opens the port, stops the bootloader with an escape byte, waits for its
 * prompt, enters download mode, sends the image line by line and restarts the unit. A failure at
 * any point, or stop(), leads to the same final state.
 */
#include "bootloaderdownload.h"

#include "diagnostics.h"
#include "unitinterface.h"

namespace {

const char kAcknowledge = 0x06;
const char kRefusal = 'n';
const char kEraseReport = 'E';
const QByteArray kGreeting = "sync";
const QByteArray kDownloadMode = "HEXDWL\r";
const QByteArray kRestart = "RST\r";
// Stands between status and fraction, as in "Erasing______0". powerCycleRequest() spells it out in
// its own text, so the two must change together.
const QString kProgressSeparator = QStringLiteral("______");

// A received chunk is judged on its own, and its text ends at its first zero byte.
QByteArray textOf(const QByteArray &chunk) {
    const int nul = chunk.indexOf('\0');
    return nul < 0 ? chunk : chunk.left(nul);
}

QString progressText(const QString &status, const QString &fraction) {
    return status + kProgressSeparator + fraction;
}

// What a write that did not reach the unit leaves it in, and what the technician does next.
const QString kEscapeNotWritten =
    QStringLiteral("The escape byte did not reach the unit: it is in its bootloader, with its "
                   "firmware untouched. Power-cycle it and run the upgrade again.");
const QString kDownloadModeNotWritten =
    QStringLiteral("The download command did not reach the unit: it is in its bootloader, with "
                   "its firmware untouched. Power-cycle it and run the upgrade again.");
const QString kLineNotWritten =
    QStringLiteral("Line %1 of the image did not reach the unit: its firmware is only partly "
                   "written and it is still in its bootloader. Power-cycle it and run the "
                   "upgrade again.");
const QString kRestartNotWritten =
    QStringLiteral("The restart command did not reach the unit: it is still in its bootloader. "
                   "Power-cycle it and run the upgrade again.");

} // namespace

BootloaderDownload::BootloaderDownload(Link link, FirmwareImage &image,
                                       const QString &configuredPort, const UpgradeTimings &timings)
    : link(link), image(image), configuredPort(configuredPort), timings(timings) {}

// Already in the form progressText() gives: the status, the separator and the fraction 0.
QString BootloaderDownload::powerCycleRequest() {
    return QStringLiteral("Please power off and power on the device______0");
}

// The power cycle is asked for before any port is opened, because both kinds of link then wait for
// what a power-on brings: the bootloader's port on USB, its greeting on a serial line.
BootloaderDownload::Step BootloaderDownload::start() {
    qCDebug(lcSerial) << "SYNC";
    return report(State::Announced, powerCycleRequest());
}

// Each case is named for the step that has just been carried out, not for the one it gives next:
// in LineWritten the write is over and `outcome` tells how it went. An outcome field is read only
// after a step that it answers, such as `opened` after OpenPort, while `nowUs` must also be set
// after ConfigureLink, a line's Write and the erase Report.
BootloaderDownload::Step BootloaderDownload::next(const Outcome &outcome) {
    switch (state) {
    case State::Announced:
        return step(State::LinkConfigured, Step::Kind::ConfigureLink);
    case State::LinkConfigured:
        if (link == Link::Usb) {
            // A bootloader port that is there already belongs to an earlier power-on: it
            // has to go before the one of this power cycle can be recognised.
            absenceSinceUs = outcome.nowUs;
            return step(State::CheckingAbsence, Step::Kind::LookForBootloader);
        }
        qCDebug(lcSerial) << configuredPort;
        qCDebug(lcSerial) << "Serial";
        return pause(State::SerialOpenPause, timings.serialOpenPauseMs);
    case State::CheckingAbsence:
        // The look is judged before the time limit, so a port found gone ends the wait even when
        // the limit has passed.
        if (outcome.location.isEmpty()) {
            pollsLeft = kBootPortPolls;
            return lookForPort();
        }
        // Outcome times are in microseconds and the limit in milliseconds: 5000 ms is compared as
        // 5000000. The cast widens the limit before it is multiplied.
        if (outcome.nowUs - absenceSinceUs >= qint64(timings.bootAbsenceLimitMs) * 1000) {
            qCDebug(lcSerial) << "Bootloader port never went away" << outcome.location;
            return fail(QStringLiteral("Sync failed"), {QStringLiteral("upgrade_sync_failed"), {}});
        }
        return pause(State::AbsencePause, timings.bootAbsencePollPauseMs);
    case State::AbsencePause:
        return step(State::CheckingAbsence, Step::Kind::LookForBootloader);
    case State::LookingForPort:
        if (!outcome.location.isEmpty()) {
            // Kept in a member because the next outcome answers the pause, not the look that found
            // the port.
            foundLocation = outcome.location;
            qCDebug(lcSerial) << "Port setted";
            return pause(State::PortFound, timings.bootPortOpenPauseMs);
        }
        // Tested after the look's result, so a port found by the last look still counts.
        if (pollsLeft == 0)
            return fail(QStringLiteral("Sync failed"), {QStringLiteral("upgrade_sync_failed"), {}});
        return pause(State::PortPollPause, timings.bootPortPollPauseMs);
    case State::PortPollPause:
        return lookForPort();
    case State::PortFound: {
        qCDebug(lcSerial) << "Try to open port";
        Step open = step(State::OpeningUsb, Step::Kind::OpenPort);
        open.location = foundLocation;
        return open;
    }
    // On USB the port's appearance already shows that the bootloader has started, so the escape
    // follows without a greeting. A serial port is there whatever the unit does, so that branch
    // must read the greeting first.
    case State::OpeningUsb:
        if (!outcome.opened)
            return openFailed(outcome);
        qCDebug(lcSerial) << "Port opened";
        return escape();
    case State::SerialOpenPause: {
        qCDebug(lcSerial) << "Try to open port";
        Step open = step(State::OpeningSerial, Step::Kind::OpenPort);
        open.location = configuredPort;
        return open;
    }
    case State::OpeningSerial:
        if (!outcome.opened)
            return openFailed(outcome);
        qCDebug(lcSerial) << "Port opened: " << true;
        pollsLeft = kGreetingPolls;
        return greetingPoll();
    // The waiting was done by the pause before, so the read is given no time of its own.
    case State::GreetingPause:
        return read(State::ReadingGreeting, 0, 0);
    case State::ReadingGreeting:
        qCDebug(lcSerial) << "ba : " << outcome.chunk.size();
        if (!outcome.chunk.isEmpty()) {
            qCDebug(lcSerial) << "READ: ";
            qCDebug(lcSerial) << QString::fromLatin1(textOf(outcome.chunk));
            if (textOf(outcome.chunk).contains(kGreeting)) {
                qCDebug(lcSerial) << "sync found";
                return escape();
            }
        }
        // Silence and text without the greeting both use up a poll; the last read is judged before
        // the run fails.
        if (pollsLeft == 0) {
            qCDebug(lcSerial) << "Sync failed";
            return fail(QStringLiteral("Sync failed"), {QStringLiteral("upgrade_sync_failed"), {}});
        }
        return greetingPoll();
    case State::EscapePause:
        qCDebug(lcSerial) << "ESC";
        return write(State::Escaped, QByteArray(1, kEscapeByte));
    case State::Escaped:
        if (!outcome.written)
            return fail(kEscapeNotWritten, {QStringLiteral("upgrade_escape_not_written"), {}});
        qCDebug(lcSerial) << "WAIT >";
        pollsLeft = kPromptPolls;
        return promptPoll();
    // The verdict is stored because the poll pause runs whether or not the prompt came. Once it is
    // seen, that pause and the one before the download command add up. Each read replaces the
    // verdict of the one before.
    case State::ReadingPrompt:
        promptSeen = outcome.chunk.contains(kBootloaderPrompt);
        return pause(State::PromptPause, timings.promptPollPauseMs);
    case State::PromptPause:
        if (promptSeen) {
            qCDebug(lcSerial) << "GT ok";
            return pause(State::DownloadPause, timings.beforeDownloadPauseMs);
        }
        if (pollsLeft == 0) {
            qCDebug(lcSerial) << "GT not found";
            return fail(QStringLiteral("Sync failed"), {QStringLiteral("upgrade_sync_failed"), {}});
        }
        return promptPoll();
    case State::DownloadPause:
        qCDebug(lcSerial) << "HEXDWL";
        return write(State::DownloadModeSent, kDownloadMode);
    case State::DownloadModeSent:
        if (!outcome.written)
            return fail(kDownloadModeNotWritten,
                        {QStringLiteral("upgrade_download_not_written"), {}});
        qCDebug(lcSerial) << "SEND FILE";
        // No line has been sent yet; "accepted" makes nextLine() fetch the first line from the
        // image instead of repeating one.
        lastReply = Reply::Accepted;
        erasePending = true;
        retries = 0;
        // Chosen once for the whole download; each sending of a line gets this window afresh.
        replyWindowMs =
            link == Link::Usb ? timings.usbLineReplyWindowMs : timings.serialLineReplyWindowMs;
        return nextLine();
    // A line goes out in up to three steps: progress report, discard of stale input, write. While
    // the erase is pending the report is left out and the chain starts at the discard.
    case State::LineReported:
        return discardBeforeLine();
    case State::LineDiscarded:
        return writeLine();
    case State::LineWritten:
        if (!outcome.written)
            return fail(kLineNotWritten.arg(image.lineNumber()),
                        {QStringLiteral("upgrade_line_not_written"),
                         {{QStringLiteral("line"), image.lineNumber()}}});
        // The window starts when the write has ended, so the time spent writing is not taken from
        // it. Later reads for the same sending all measure from this moment.
        sendTimeUs = outcome.nowUs;
        return awaitReply(outcome.nowUs);
    case State::AwaitingReply:
        return judgeReply(outcome);
    // The grace time only lets a late reply arrive. It is not read: if the line is sent again, the
    // discard before it drops whatever came.
    case State::LateReplyPause:
        return nextLine();
    // From here on sendLine() reports download progress again, starting with the next sending.
    case State::ErasePause:
        erasePending = false;
        return report(State::EraseReported, progressText(QStringLiteral("Erasing"), "0"));
    case State::EraseReported:
        // The erase report does not extend the line's reply window.
        return awaitReply(outcome.nowUs);
    case State::EndReported:
        return pause(State::RestartPause, timings.beforeRestartPauseMs);
    // Input left over from the download is dropped before the restart command goes out.
    case State::RestartPause:
        return step(State::Discarded, Step::Kind::Discard);
    case State::Discarded:
        qCDebug(lcSerial) << "RST";
        return write(State::RestartSent, kRestart);
    case State::RestartSent:
        if (!outcome.written)
            return fail(kRestartNotWritten, {QStringLiteral("upgrade_restart_not_written"), {}});
        return pause(State::RestartPausedAfter, timings.afterRestartPauseMs);
    // Success rests on the restart command having been written and the pause having passed; no
    // answer from the unit is read.
    case State::RestartPausedAfter:
        ending = step(State::Ended, Step::Kind::Succeed);
        ending.text = QStringLiteral("Rebooting");
        return ending;
    // A call after the end changes nothing and gives the same final step again.
    case State::Ended:
        break;
    }
    return ending;
}

// Nothing else here changes the state, so a step and the state that will receive its outcome are
// set together. Step fields that the kind does not need keep their defaults.
BootloaderDownload::Step BootloaderDownload::step(State nextState, Step::Kind kind) {
    state = nextState;
    Step s;
    s.kind = kind;
    return s;
}

BootloaderDownload::Step BootloaderDownload::report(State nextState, const QString &text) {
    Step s = step(nextState, Step::Kind::Report);
    s.text = text;
    return s;
}

BootloaderDownload::Step BootloaderDownload::pause(State nextState, int ms) {
    Step s = step(nextState, Step::Kind::Pause);
    s.ms = ms;
    return s;
}

BootloaderDownload::Step BootloaderDownload::write(State nextState, const QByteArray &bytes) {
    Step s = step(nextState, Step::Kind::Write);
    s.bytes = bytes;
    return s;
}

BootloaderDownload::Step BootloaderDownload::read(State nextState, int maxBytes, int ms) {
    Step s = step(nextState, Step::Kind::Read);
    s.maxBytes = maxBytes;
    s.ms = ms;
    return s;
}

// Works from any state: the run moves straight to its end, and the outcome of a step still under
// way is no longer looked at.
BootloaderDownload::Step BootloaderDownload::stop() {
    qCDebug(lcSerial) << "Upgrade stopped";
    return fail(QStringLiteral("Firmware upgrade stopped"),
                {QStringLiteral("upgrade_stopped"), {}});
}

// Tells the failure twice, as text and as a code with parameters, and keeps the step in `ending`
// for next() to repeat.
BootloaderDownload::Step BootloaderDownload::fail(const QString &text, const LinkFailure &failure) {
    ending = step(State::Ended, Step::Kind::Fail);
    ending.text = text;
    ending.failure = failure;
    return ending;
}

BootloaderDownload::Step BootloaderDownload::openFailed(const Outcome &outcome) {
    return fail(
        QStringLiteral("Can't open %1, error code %2").arg(outcome.portName).arg(outcome.errorCode),
        {QStringLiteral("port_not_opened"),
         {{QStringLiteral("port"), outcome.portName},
          {QStringLiteral("code"), outcome.errorCode}}});
}

// `pollsLeft` serves three loops in turn (port, greeting, prompt) and is set anew before each. It
// is lowered before the attempt: from 3, the attempts run with 2, 1 and 0 left, and the run fails
// after the third.
BootloaderDownload::Step BootloaderDownload::lookForPort() {
    --pollsLeft;
    qCDebug(lcSerial) << pollsLeft;
    return step(State::LookingForPort, Step::Kind::LookForBootloader);
}

// Pauses first and reads after, the reverse of promptPoll().
BootloaderDownload::Step BootloaderDownload::greetingPoll() {
    --pollsLeft;
    qCDebug(lcSerial) << "try sync : " << pollsLeft;
    return pause(State::GreetingPause, timings.greetingPollPauseMs);
}

BootloaderDownload::Step BootloaderDownload::escape() {
    return pause(State::EscapePause, timings.beforeEscapePauseMs);
}

BootloaderDownload::Step BootloaderDownload::promptPoll() {
    --pollsLeft;
    qCDebug(lcSerial) << pollsLeft;
    return read(State::ReadingPrompt, kPromptReadBytes, 0);
}

// The end of the image is tested before the last reply: a last line that went unanswered is
// not sent again (the bootloader may restart without answering it), but one it refused is.
BootloaderDownload::Step BootloaderDownload::nextLine() {
    if (image.atEnd() && lastReply != Reply::Refused)
        return endSequence();
    // Only an accepted line moves the image on; after a refusal or silence `line` keeps its
    // content and is sent again.
    if (lastReply == Reply::Accepted) {
        line = image.nextLine();
        retries = 0;
    } else {
        qCDebug(lcSerial) << "Retry";
        // Counts refusals and silences alike. With kLineSendings at 3, the first sending leaves
        // `retries` at 0 and two repeats raise it to 2; a third sending without acknowledgement
        // then fails, and no fourth goes out.
        if (retries >= kLineSendings - 1)
            return fail(QStringLiteral("Communication error"),
                        {QStringLiteral("upgrade_line_refused"),
                         {{QStringLiteral("line"), image.lineNumber()}}});
        ++retries;
    }
    return sendLine();
}

BootloaderDownload::Step BootloaderDownload::sendLine() {
    // No download progress until the bootloader has reported its erase.
    if (erasePending)
        return discardBeforeLine();
    return report(State::LineReported,
                  progressText(QStringLiteral("Download"), image.fractionText()));
}

// What came after an earlier line's reply window (a late acknowledgement, a stray refusal)
// must not be taken for this line's reply.
BootloaderDownload::Step BootloaderDownload::discardBeforeLine() {
    return step(State::LineDiscarded, Step::Kind::Discard);
}

// The carriage return goes onto a copy, so a repeated line does not gather a second one.
BootloaderDownload::Step BootloaderDownload::writeLine() {
    qCDebug(lcSerial) << QString::fromLatin1(line);
    return write(State::LineWritten, line + '\r');
}

// Gives a read for what is left of the window, or ends the wait. With a window of 2000 ms and 500
// ms gone, 1500000 us are left and the read gets 1501 ms; if it stays empty, the next call finds
// less than nothing left and counts the line as silent.
BootloaderDownload::Step BootloaderDownload::awaitReply(qint64 nowUs) {
    const qint64 leftUs = qint64(replyWindowMs) * 1000 - (nowUs - sendTimeUs);
    if (leftUs < 0) {
        qCDebug(lcSerial) << "Time out";
        lastReply = Reply::Silent;
        return pause(State::LateReplyPause, timings.lateLineReplyGraceMs);
    }
    // Up to a little past the window, so that an empty read means the window has passed.
    return read(State::AwaitingReply, 0, int(leftUs / 1000 + 1));
}

// Each read is judged on its own, nothing carried over: an acknowledgement anywhere in it
// decides first, whatever else came with it (a text such as "sync" holds an "n"), then a
// refusal; an erase report keeps the line waiting. A late reply of an earlier sending is
// dropped before each line and after a time-out, so it is not taken for this one's.
BootloaderDownload::Step BootloaderDownload::judgeReply(const Outcome &outcome) {
    const QByteArray text = textOf(outcome.chunk);
    if (text.contains(kAcknowledge)) {
        qCDebug(lcSerial) << "ACK";
        lastReply = Reply::Accepted;
        return nextLine();
    }
    if (text.contains(kRefusal)) {
        qCDebug(lcSerial) << "NAK";
        lastReply = Reply::Refused;
        return nextLine();
    }
    if (text.contains(kEraseReport)) {
        qCDebug(lcSerial) << "Erasing";
        // The send time stays as it was, so this pause uses up part of the window: with 10000 ms
        // in all, a report at 4000 ms and a pause of 1000 ms, about 5000 ms remain.
        return pause(State::ErasePause, timings.erasePauseMs);
    }
    // An empty read comes here too, and awaitReply() then finds the window over.
    return awaitReply(outcome.nowUs);
}

// "End" with the fraction 1 is reported before the restart command is written, so a failure can
// still follow it.
BootloaderDownload::Step BootloaderDownload::endSequence() {
    return report(State::EndReported, progressText(QStringLiteral("End"), "1"));
}
