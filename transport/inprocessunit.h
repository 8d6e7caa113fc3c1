#pragma once

#include "portenumerator.h"

#include <QByteArray>
#include <QString>

// A unit that lives inside the tool, such as the stand-in that offline editing works on: while
// the worker works on one, every exchange goes to it instead of a serial port, and it answers
// at once.
class InProcessUnit {
public:
    virtual ~InProcessUnit() = default;
    // What the unit sends back for one request (the command line, without its frame); called
    // on the worker's thread.
    virtual QByteArray answer(const QString &request) = 0;
    // How the unit shows in the port list while the worker works on it.
    virtual PortDescription port() const = 0;
};
