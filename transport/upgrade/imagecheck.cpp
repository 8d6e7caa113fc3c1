/*
 * Judges an image in up to two scans: one stops at the first line that is not blank and picks the
 * format, the other feeds the lines to that format's rule object until one is refused. The rule
 * object lives for one scan, so its counts belong to one image. An unknown format gets no second
 * scan and an empty refusal, so the refusal alone does not tell that the records were checked.
 */
#include "imagecheck.h"

#include "firmwareimage.h"
#include "intelhexcheck.h"
#include "srecordcheck.h"

#include <QCryptographicHash>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The format that the first line holding more than blanks opens; false when the image has
// no such line.
bool firstFormat(const QByteArray &image, ImageCheck::Format &format) {
    for (int from = 0; from < image.size();) {
        const FirmwareImage::Span span = FirmwareImage::lineAt(image, from);
        from = span.next;
        const char *line = image.constData() + span.begin;
        const int size = span.end - span.begin;
        int first = 0;
        while (first < size && isBlank(line[first]))
            ++first;
        // Blank lines are passed over only while looking for the format; in an Intel HEX image
        // IntelHexCheck still refuses them as not a record.
        if (first == size)
            continue;
        // Blanks before the record's start do not hide its format; its rules refuse them.
        if (line[first] == ':')
            format = ImageCheck::Format::IntelHex;
        else if (first + 1 < size && line[first] == 'S' && line[first + 1] >= '0' &&
                 line[first + 1] <= '9')
            format = ImageCheck::Format::SRecord;
        else
            format = ImageCheck::Format::Unknown;
        return true;
    }
    return false;
}

// Rules needs take() for one line and finish() for the whole; finish() is reached only when no
// line was refused.
template <typename Rules> QString refusalBy(const QByteArray &image) {
    Rules rules;
    int number = 0;
    for (int from = 0; from < image.size();) {
        const FirmwareImage::Span span = FirmwareImage::lineAt(image, from);
        from = span.next;
        ++number;
        const int size = span.end - span.begin;
        // An empty line carries nothing: it goes to the bootloader as a lone CR.
        if (size == 0)
            continue;
        const QString reason = rules.take(image.constData() + span.begin, size, number);
        if (!reason.isEmpty())
            return QStringLiteral("line %1: %2").arg(number).arg(reason);
    }
    return rules.finish();
}

} // namespace

ImageCheck::Verdict ImageCheck::check(const QByteArray &image) {
    Verdict verdict;
    if (image.isEmpty()) {
        verdict.refusal = QStringLiteral("empty file");
        return verdict;
    }
    if (!firstFormat(image, verdict.format)) {
        verdict.refusal = QStringLiteral("only blank lines");
        return verdict;
    }
    if (verdict.format == Format::IntelHex)
        verdict.refusal = refusalBy<IntelHexCheck>(image);
    else if (verdict.format == Format::SRecord)
        verdict.refusal = refusalBy<SRecordCheck>(image);
    return verdict;
}

QString ImageCheck::formatName(Format format) {
    switch (format) {
    case Format::IntelHex:
        return QStringLiteral("intel-hex");
    case Format::SRecord:
        return QStringLiteral("s-record");
    case Format::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString ImageCheck::digest(const QByteArray &image) {
    return QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
}
