#pragma once

#include "unitbehaviour.h"
#include "unitconfiguration.h"
#include "unitprotocol.h"

enum class LineBreaks { Lf, CrLf };

// The unit's answer to "DEVCONF $$$$": a USB notice, the echo, the identity line and the
// sections, cut into pages by page markers (which may fall inside a record or a field), and
// the completion text. The behaviour decides the completion text, the fields printed, the
// final line break, the notices between pages and the pauses between and inside pages.
class DumpWriter {
public:
    DumpWriter(LineBreaks breaks, UnitLanguage language, const UnitBehaviour &behaviour = {});

    // The dump as the unit prints it: one chunk for each stretch it prints without a pause.
    Reply write(const UnitConfiguration &configuration) const;

    // The dump body without notices, echo, markers or completion: one line per record, with
    // the fields the behaviour prints.
    static QStringList bodyLines(const UnitConfiguration &configuration,
                                 const UnitBehaviour &behaviour = {});

    static constexpr int kPageChars = 200;

private:
    struct Page {
        QString head; // notice and marker
        QString text;
    };

    QString eol() const;
    QString body(const UnitConfiguration &configuration) const;
    QList<Page> pages(const QString &body) const;

    LineBreaks breaks;
    UnitLanguage language;
    UnitBehaviour behaviour;
};
