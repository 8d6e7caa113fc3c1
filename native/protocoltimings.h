#pragma once

// Every wait of the serial protocol, in one place. The program always runs with the
// documented values; tests may shorten them through setProtocolTimingsForTesting().

constexpr int kReplyWindowMs = 2700; // how long the unit's reply is collected at least
// A reply still arriving at the window's end is collected until the line has been quiet this
// long, up to the ceiling after the request.
constexpr int kReplyQuietGapMs = 300;
constexpr int kReplyCeilingMs = 30000;
constexpr int kDiscardPauseMs = 100;     // after the closing escape byte, input is discarded
constexpr int kWriteDrainLimitMs = 3000; // bound on handing a request to the port driver

struct ProtocolTimings {
    int replyWindowMs = kReplyWindowMs;
    int replyQuietGapMs = kReplyQuietGapMs;
    int replyCeilingMs = kReplyCeilingMs;
    int discardPauseMs = kDiscardPauseMs;
    int writeDrainLimitMs = kWriteDrainLimitMs;
};

ProtocolTimings protocolTimings();

// Test seam: replaces the timings for exchanges that start afterwards.
void setProtocolTimingsForTesting(const ProtocolTimings &timings);
