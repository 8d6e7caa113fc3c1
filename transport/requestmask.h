#pragma once

#include <QString>

// Configuration commands carry the unit password as the token after the command word.
// Whatever is logged or shown of a request goes through this, so the password never
// appears in clear. Other text is returned unchanged.
QString maskPassword(const QString &request);
// The same for what the unit sends back: each line that echoes a request ("CMD:" and the
// request, as before a configuration dump or an expansion's configuration) has its password
// hidden. Line breaks and every other line stay as they are.
QString maskEchoedPasswords(const QString &reply);

extern const QString kPasswordMask;
