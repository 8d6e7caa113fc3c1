#include "simulatedunit.h"

#include "unitinterface.h"

#include <QTimer>

SimulatedUnit::SimulatedUnit(UnitLanguage language, LineBreaks breaks, QObject *parent)
    : QObject(parent), firmware(language, breaks),
      protocol([this](const QString &line) { return firmwareReply(line); }) {
    connect(&endpoint, &PtyEndpoint::received, this, &SimulatedUnit::take);
}

bool SimulatedUnit::start(QString *errorText) {
    return endpoint.open(errorText);
}

void SimulatedUnit::hangUp() {
    endpoint.hangUp();
}

void SimulatedUnit::setCommandHandler(CommandHandler handler) {
    protocol.setHandler(std::move(handler));
}

void SimulatedUnit::useFirmware() {
    protocol.setHandler([this](const QString &line) { return firmwareReply(line); });
}

PortDescription SimulatedUnit::portDescription() const {
    PortDescription port;
    port.systemLocation = endpoint.portPath();
    port.portName = port.systemLocation.mid(port.systemLocation.indexOf(QLatin1String("pts/")));
    port.vendorId = kUnitVendorId;
    port.productId = kUnitProductId;
    return port;
}

void SimulatedUnit::take(const QByteArray &bytes) {
    input += bytes;
    const int before = protocol.commands().size();
    const QList<Reply> replies = protocol.feed(bytes);
    for (int i = before; i < protocol.commands().size(); ++i)
        emit commandReceived(protocol.commands().at(i));
    for (const Reply &reply : replies) {
        for (const ReplyChunk &chunk : reply) {
            ++chunksScheduled;
            QTimer::singleShot(chunk.atMs, this, [this, bytes = chunk.bytes] {
                --chunksScheduled;
                endpoint.write(bytes);
            });
        }
    }
}
