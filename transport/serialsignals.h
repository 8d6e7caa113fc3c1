#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// What the worker reports about its exchanges, each outcome as one text: declared once, here,
// for the worker, which emits them from its own thread, and for the pages' `serial` objects,
// which relay them.
class SerialSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void response(const QString &s);
    void error(const QString &s);
    void timeout(const QString &s);
    void sending(const QString &s);
    void progress(const QString &s);
    void signalSetPortName(const QString &s);
    // Why the exchange reached no unit ({ code, parameters }, see LinkFailure), emitted just
    // before the error or timeout it explains.
    void failure(const QVariantMap &failure);
    // Text the unit sent outside any reply: after one had ended, read before the next request
    // is written or, where the unit echoes requests, before the echo of the next.
    void unitText(const QString &s);
    // How the reply that the next response carries came to its end, { end }, end being
    // "completion" (its command's completion text, then quiet), "window" (the reply window
    // ran out and the line was quiet), "prompt" (the bootloader probe's answer ended at the
    // bootloader's prompt), or, cut short, "ceiling" (the unit was still sending when the
    // longest wait ran out), "limit" (more than the most kept) or "unplugged" (the port went
    // away meanwhile). Emitted just before that response.
    void replyEnd(const QVariantMap &end);
};
