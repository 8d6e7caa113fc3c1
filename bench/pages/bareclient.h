#pragma once

#include <QString>
#include <QStringList>

// The floor of a run of exchanges: a bare client on the unit's line that writes each frame,
// reads until a line of the reply is a completion text, writes the closing escape and goes
// straight on. Milliseconds for all of them, or -1 when a reply never completed. It runs on a
// thread of its own while the caller's event loop runs, so a unit answering on the caller's
// thread can answer.
double bareClientMs(const QString &portPath, const QStringList &commands);
