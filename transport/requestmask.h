#pragma once

#include <QString>

// Configuration commands carry the unit password as the token after the command word.
// Whatever is logged or shown of a request goes through this, so the password never
// appears in clear. Other text is returned unchanged.
QString maskPassword(const QString &request);

extern const QString kPasswordMask;
