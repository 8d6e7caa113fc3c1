#pragma once

#include <QLoggingCategory>

// The tool's diagnostic lines, on the debug stream. The program prints them with --verbose,
// or as QT_LOGGING_RULES says, for example "tr850.serial.debug=true" for one of them by its
// name; otherwise it prints no debug lines.
Q_DECLARE_LOGGING_CATEGORY(lcSerial) // "tr850.serial": exchanges with the unit, port discovery
Q_DECLARE_LOGGING_CATEGORY(lcPage)   // "tr850.page": navigation, file choice, page script console
