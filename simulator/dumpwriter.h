#pragma once

#include "unitconfiguration.h"

enum class LineBreaks { Lf, CrLf };

// The unit's answer to "DEVCONF $$$$": a USB notice, the echo, the identity line and the
// sections, cut into pages by page markers (which may fall inside a record or a field), and
// the completion text.
class DumpWriter {
public:
    DumpWriter(LineBreaks breaks, UnitLanguage language);

    // Without `completionText`, as from a unit that prints none.
    QByteArray write(const UnitConfiguration &configuration, bool completionText = true) const;

    // The dump body without notices, echo, markers or completion: one line per record.
    static QStringList bodyLines(const UnitConfiguration &configuration);

    static constexpr int kPageChars = 200;

private:
    QString eol() const;

    LineBreaks breaks;
    UnitLanguage language;
};
