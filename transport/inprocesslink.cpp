/*
 * Answers each exchange from a unit object in memory and tells the result through the shared
 * outcome signals: sending first, then either timeout alone or replyEnd followed by response. Both
 * bootloader entry points end in a single error signal.
 */
#include "inprocesslink.h"

#include "protocoltimings.h"
#include "replycollector.h"
#include "replytext.h"
#include "requestmask.h"
#include "serialsignals.h"

#include <QTime>

InProcessLink::InProcessLink(std::shared_ptr<InProcessUnit> unit, SerialSignals &outcomes)
    : unit(std::move(unit)), outcomes(outcomes) {}

void InProcessLink::sendCommand(const QString &, const QString &request, const LineSettings &) {
    // Only the announced text is masked; the unit gets the request as it came.
    emit outcomes.sending(maskPassword(request));
    const QByteArray reply = unit->answer(request);
    // An empty reply counts as silence, so neither replyEnd nor response follows.
    if (reply.isEmpty()) {
        emit outcomes.timeout(QStringLiteral("Wait read response timeout %1.")
                                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
        return;
    }
    // Whether it ended at its completion text is judged as on the line.
    ReplyCollector collector(protocolTimings(), request);
    collector.take(reply, 0);
    emit outcomes.replyEnd({{QStringLiteral("end"), replyEndName(collector.ending())}});
    emit outcomes.response(textUpToNul(reply));
}

void InProcessLink::probeForBootloader(const QString &, const LineSettings &) {
    refuseFirmware();
}

// The reports are never called, so the refusal arrives only through the error signal.
void InProcessLink::upgradeFirmware(const QString &, const UpgradeRequest &, const LineSettings &,
                                    FirmwareUpgrade::Reports) {
    refuseFirmware();
}

void InProcessLink::refuseFirmware() {
    emit outcomes.error(QStringLiteral("No firmware upgrade while working offline"));
}
