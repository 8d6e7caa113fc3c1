#pragma once

#include <QString>

// Every wait of the serial protocol, in one place. The program always runs with the
// documented values; tests may shorten them through setProtocolTimingsForTesting().

constexpr int kReplyWindowMs = 2700; // how long the unit's reply is collected at least
// A reply still arriving at the window's end is collected until the line has been quiet this
// long, up to the ceiling after the request.
constexpr int kReplyQuietGapMs = 300;
constexpr int kReplyCeilingMs = 30000;
// A reply that holds the unit's completion text ends once the line has been quiet this long.
constexpr int kCompletionQuietMs = 150;
constexpr int kDiscardPauseMs = 100;     // after the closing escape byte, input is discarded
constexpr int kWriteDrainLimitMs = 3000; // bound on handing a request to the port driver
// Between the worker's looks at the port list while no exchange runs.
constexpr int kPortWatchIntervalMs = 1000;
// Some commands set the unit working after it has answered: KM740REQCFG asks an expansion
// module over Modbus for its configuration, DEFAULT restarts the unit. The next request goes
// no sooner than this long after theirs was written, the time a fixed reply window gave them.
constexpr int kModuleAnswerMs = 2800;
constexpr int kRestartMs = 2800;

// Before an upgrade over RS-232, how long a lone escape byte's answer is awaited: a unit in
// its bootloader answers it with its prompt. Twice the bootloader's reply window there.
constexpr int kBootloaderPromptWindowMs = 1000;
// The firmware upgrade's waits, from the power-cycle request to the restart.
constexpr int kBootAbsencePollPauseMs = 50; // between looks while a bootloader port is still there
constexpr int kBootAbsenceLimitMs = 120000; // how long a bootloader port may stay before giving up
constexpr int kBootPortPollPauseMs = 100;   // between looks for the bootloader's USB port
constexpr int kBootPortOpenPauseMs = 1000;  // lets the bootloader's USB port settle before opening
constexpr int kSerialOpenPauseMs = 50;      // before opening the RS-232 line
constexpr int kGreetingPollPauseMs = 50;    // per look for the RS-232 greeting
constexpr int kPromptPollPauseMs = 50;      // per look for the prompt
constexpr int kBeforeEscapePauseMs = 100;   // before the escape byte
constexpr int kBeforeDownloadPauseMs = 100; // before "HEXDWL"
constexpr int kUsbLineReplyWindowMs = 3000; // for a line's acknowledgement over USB
constexpr int kSerialLineReplyWindowMs = 500; // for a line's acknowledgement over RS-232
// After a line's reply window has passed, before the line goes again: a reply that comes
// late arrives meanwhile and is dropped, so that it is not taken for the next sending's.
constexpr int kLateLineReplyGraceMs = 200;
constexpr int kErasePauseMs = 500;          // after the erase report, before announcing it
constexpr int kBeforeRestartPauseMs = 6000; // after the last line, before "RST"
constexpr int kAfterRestartPauseMs = 3000;  // after "RST", before reporting the reboot

struct UpgradeTimings {
    int bootloaderPromptWindowMs = kBootloaderPromptWindowMs;
    int bootAbsencePollPauseMs = kBootAbsencePollPauseMs;
    int bootAbsenceLimitMs = kBootAbsenceLimitMs;
    int bootPortPollPauseMs = kBootPortPollPauseMs;
    int bootPortOpenPauseMs = kBootPortOpenPauseMs;
    int serialOpenPauseMs = kSerialOpenPauseMs;
    int greetingPollPauseMs = kGreetingPollPauseMs;
    int promptPollPauseMs = kPromptPollPauseMs;
    int beforeEscapePauseMs = kBeforeEscapePauseMs;
    int beforeDownloadPauseMs = kBeforeDownloadPauseMs;
    int usbLineReplyWindowMs = kUsbLineReplyWindowMs;
    int serialLineReplyWindowMs = kSerialLineReplyWindowMs;
    int lateLineReplyGraceMs = kLateLineReplyGraceMs;
    int erasePauseMs = kErasePauseMs;
    int beforeRestartPauseMs = kBeforeRestartPauseMs;
    int afterRestartPauseMs = kAfterRestartPauseMs;
};

struct ProtocolTimings {
    int replyWindowMs = kReplyWindowMs;
    int replyQuietGapMs = kReplyQuietGapMs;
    int replyCeilingMs = kReplyCeilingMs;
    int completionQuietMs = kCompletionQuietMs;
    int discardPauseMs = kDiscardPauseMs;
    int writeDrainLimitMs = kWriteDrainLimitMs;
    int portWatchIntervalMs = kPortWatchIntervalMs;
    int moduleAnswerMs = kModuleAnswerMs;
    int restartMs = kRestartMs;
    UpgradeTimings upgrade;
};

// How long after a request was written the unit may still be busy with it: the next request
// waits for that. 0 for most commands.
int unitBusyMs(const QString &request, const ProtocolTimings &timings);

ProtocolTimings protocolTimings();

// Test seam: replaces the timings for exchanges that start afterwards.
void setProtocolTimingsForTesting(const ProtocolTimings &timings);
