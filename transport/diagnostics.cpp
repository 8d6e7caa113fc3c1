/*
 * Defines the logging categories that the header declares, once for the program.
 */
#include "diagnostics.h"

Q_LOGGING_CATEGORY(lcSerial, "tr850.serial")
Q_LOGGING_CATEGORY(lcPage, "tr850.page")
