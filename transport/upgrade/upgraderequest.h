#pragma once

#include "linkfailure.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A firmware upgrade as a page asks for it, in one of two forms:
// - "_upgrade_fw " and the image's path: the image goes out only when the check finds it
//   whole in a format it knows;
// - "_upgrade_fw_unchecked ", the image's digest (ImageCheck::digest), a blank and the path:
//   the page sends this only once the technician has chosen to send an image of a format the
//   tool cannot check. It goes out only while the file still holds the bytes that were
//   shown, and still only when the check refuses nothing it can judge.
// The path is everything after the prefix (or after the digest and its blank), blanks
// included, without trimming.
struct UpgradeRequest {
    QString path;
    bool unchecked = false;
    QString confirmedDigest; // the unchecked form's

    static QString checkedPrefix() { return QStringLiteral("_upgrade_fw "); }
    static QString uncheckedPrefix() { return QStringLiteral("_upgrade_fw_unchecked "); }
    // Why an image may not go out: the error's text and why, for the pages to say.
    struct Refusal {
        QString text;
        LinkFailure failure;
    };

    // The request text, by its exact, case-sensitive prefix; nothing for any other request.
    static std::optional<UpgradeRequest> parse(const QString &request);
    // Whether the image the file holds may go out for this request; nothing when it may.
    std::optional<Refusal> refusal(const QByteArray &image) const;
};
