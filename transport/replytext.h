#pragma once

#include "replycollector.h"

#include <QByteArray>
#include <QString>

// How a reply ended, as the pages are told it ("completion", "window", "ceiling", "limit").
QString replyEndName(ReplyEnding ending);

// The unit's bytes as text, up to and not including the first NUL byte.
QString textUpToNul(const QByteArray &bytes);
