#pragma once

#include <QLoggingCategory>

// The tool's diagnostic lines, on the debug stream by default. A user silences them with
// QT_LOGGING_RULES, for example "tr850.*.debug=false", or one of them by its name.
Q_DECLARE_LOGGING_CATEGORY(lcSerial) // "tr850.serial": exchanges with the unit, port discovery
Q_DECLARE_LOGGING_CATEGORY(lcPage)   // "tr850.page": navigation, file choice, page script console
