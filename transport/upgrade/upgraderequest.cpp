/*
 * Reads a page's request text into an UpgradeRequest, then decides from the image's bytes whether
 * it may go out. parse() looks only at the text; refusal() needs the bytes the file holds at that
 * moment, because it compares their digest with the one the technician confirmed.
 */
#include "upgraderequest.h"

#include "imagecheck.h"

std::optional<UpgradeRequest> UpgradeRequest::parse(const QString &request) {
    UpgradeRequest upgrade;
    // The two prefixes cannot be confused: this one has a blank where the other goes on with an
    // underscore.
    if (request.startsWith(checkedPrefix())) {
        upgrade.path = request.mid(checkedPrefix().size());
        return upgrade;
    }
    if (!request.startsWith(uncheckedPrefix()))
        return std::nullopt;
    // A digest holds no blank; a request without one names no image that was shown.
    const QString rest = request.mid(uncheckedPrefix().size());
    // Only the first blank separates, so "ab12 my image.bin" gives the digest "ab12" and the path
    // "my image.bin".
    const int blank = rest.indexOf(QLatin1Char(' '));
    upgrade.unchecked = true;
    if (blank >= 0) {
        upgrade.confirmedDigest = rest.left(blank);
        upgrade.path = rest.mid(blank + 1);
    }
    return upgrade;
}

std::optional<UpgradeRequest::Refusal> UpgradeRequest::refusal(const QByteArray &image) const {
    const QString refused = QStringLiteral("Image refused: ");
    const QVariantMap named{{QStringLiteral("path"), path}};
    // What the technician chose to send unchecked is exactly what was shown, or nothing.
    if (unchecked && confirmedDigest != ImageCheck::digest(image))
        return Refusal{refused + QStringLiteral("the file changed after it was chosen to be sent "
                                                "unchecked"),
                       {QStringLiteral("upgrade_image_changed"), named}};
    // The check also runs for the unchecked form: the confirmation lifts only the refusal of an
    // unknown format further down, not a fault found in a known one.
    const ImageCheck::Verdict verdict = ImageCheck::check(image);
    if (!verdict.refusal.isEmpty()) {
        QVariantMap parameters = named;
        parameters.insert(QStringLiteral("reason"), verdict.refusal);
        return Refusal{refused + verdict.refusal,
                       {QStringLiteral("upgrade_image_refused"), parameters}};
    }
    if (!unchecked && verdict.format == ImageCheck::Format::Unknown)
        return Refusal{refused + QStringLiteral("neither Intel HEX nor Motorola S-records, so "
                                                "the tool cannot check it"),
                       {QStringLiteral("upgrade_image_unchecked"), named}};
    return std::nullopt;
}
