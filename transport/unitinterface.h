#pragma once

#include <QtGlobal>

// What the tool and the unit agree on at the line, in one place: the tool and the simulated
// unit both take these from here.

// USB identifiers of the unit in normal operation.
constexpr quint16 kUnitVendorId = 0x1A6A;
constexpr quint16 kUnitProductId = 0x2001;
// USB identifiers of the unit's boot loader, looked up first (A) and second (B).
constexpr quint16 kBootVendorIdA = 0x1A6A;
constexpr quint16 kBootProductIdA = 0x2020;
constexpr quint16 kBootVendorIdB = 0x1F55;
constexpr quint16 kBootProductIdB = 0x0004;

// Opens a command frame (followed by "command", the command line and CR LF); alone, it ends
// an exchange.
constexpr char kEscapeByte = 0x1B;
constexpr char kFrameWord[] = "command";
constexpr char kFrameLineEnd[] = "\r\n";

// The unit's bootloader shows its prompt with this byte, once an escape byte has stopped it.
constexpr char kBootloaderPrompt = '>';
