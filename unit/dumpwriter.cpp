/*
 * Prints a configuration as the unit's dump, in three steps: bodyLines() makes the records, body()
 * joins them into one text, and pages() cuts that text by length alone. write() then puts the
 * notice, the echo and the completion around the pages and gives each piece its time. Pieces with
 * equal times merge into one chunk, so the pauses in the behaviour alone decide how the reply is
 * divided.
 */
#include "dumpwriter.h"

#include "commandhandler.h"

namespace {

// An empty value still takes its place between the apostrophes, so the later fields keep their
// positions.
QString fields(const QStringList &list) {
    return list.join(QLatin1Char('\''));
}

// Appends a section: the tag, then its first record on the same line, one record per line.
void appendSection(QStringList &lines, const QString &tag, const QStringList &records) {
    // A section without records still prints its bare tag.
    if (records.isEmpty()) {
        lines << tag;
        return;
    }
    lines << tag + records.first();
    for (int i = 1; i < records.size(); ++i)
        lines << records.at(i);
}

// Adds a chunk `atMs` after the request, or the bytes to the last chunk when it goes at the
// same time: stretches printed without a pause between them are one chunk.
void append(Reply &reply, int atMs, const QString &text) {
    // Only the last chunk is compared, so callers have to append in order of time.
    if (!reply.isEmpty() && reply.last().atMs == atMs)
        reply.last().bytes += text.toUtf8();
    else
        reply << ReplyChunk{atMs, text.toUtf8()};
}

} // namespace

DumpWriter::DumpWriter(LineBreaks breaks, UnitLanguage language, const UnitBehaviour &behaviour)
    : breaks(breaks), language(language), behaviour(behaviour) {}

QString DumpWriter::eol() const {
    return breaks == LineBreaks::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

// The order of the sections is fixed, and `records` is reused for each, so it has to be cleared or
// replaced before the next one is filled.
QStringList DumpWriter::bodyLines(const UnitConfiguration &c, const UnitBehaviour &behaviour) {
    const bool optional = behaviour.optionalFields;
    QStringList lines;
    // The firmware version and its language form one field, which makes 13 in full. The
    // behaviour's count cuts fields off the end; a count above 13 changes nothing.
    lines << fields(QStringList{c.nome, c.numero, c.fw + QLatin1Char(' ') + c.lang, c.hw, c.allarmi,
                                c.resetOnOff, c.resetPeriod, c.conferma, c.abilitaTutti,
                                c.statoBoot, c.centro, c.soloModem, c.segnale}
                        .mid(0, behaviour.identityFieldCount()));

    QStringList records;
    for (const UnitUser &u : c.utenti)
        records << fields({u.numero, u.nome, u.livello, u.allarmi, u.loop, u.ring, u.permissions});
    appendSection(lines, QStringLiteral("0:"), records);

    // Analog inputs and thermostats come out of one loop: with no measuring input the
    // thermostat tag follows the analog tag on the same line.
    records.clear();
    for (const UnitAnalogInput &a : c.ais) {
        records << fields({a.n, a.etichetta, QString::number(a.rawMin), QString::number(a.rawMax),
                           a.decimali, a.um, a.stato});
    }
    QStringList thermostats;
    for (const UnitThermostat &t : c.termostati) {
        QStringList record{t.n,   t.etichetta, t.min,        t.max,     t.soglia,
                           t.out, t.ingresso,  t.termostato, t.messterm};
        if (optional)
            record << t.stato; // the current temperature
        thermostats << fields(record);
    }
    // Three outcomes: thermostats alone start with "1:3:" and their first record, analog inputs
    // alone print no "3:" at all, and with neither only "1:" remains.
    if (records.isEmpty() && !thermostats.isEmpty()) {
        appendSection(lines, QStringLiteral("1:3:"), thermostats);
    } else {
        appendSection(lines, QStringLiteral("1:"), records);
        if (!thermostats.isEmpty())
            appendSection(lines, QStringLiteral("3:"), thermostats);
    }

    records.clear();
    for (const UnitAnalogAlarm &a : c.allarmiAi)
        records << fields({a.n, a.AB, a.valore, a.HL, a.ritardo, a.out, a.modo, a.messaggio});
    appendSection(lines, QStringLiteral("2:"), records);

    records.clear();
    for (const UnitDigitalInput &d : c.dis) {
        QStringList record{d.n, d.etichetta, d.modo, d.mnem0, d.mnem1, d.stato};
        // Only mode "1" carries the counter fields, so a record has 6 fields in other modes and 10
        // here, or 11 with the optional one.
        if (d.modo == QLatin1String("1")) {
            record << d.count << d.periodSeconds << d.fineConteggio << d.out;
            if (optional)
                record << d.enable;
        }
        records << fields(record);
    }
    appendSection(lines, QStringLiteral("4:"), records);

    records.clear();
    for (const UnitDigitalAlarm &a : c.allarmiDi)
        records << fields({a.n, a.HL, a.ritardo, a.messaggio});
    appendSection(lines, QStringLiteral("5:"), records);

    records.clear();
    for (const UnitDigitalOutput &o : c.dos) {
        QStringList record{o.n, o.etichetta, o.modo, o.mnem0, o.mnem1, o.ritardo, o.stato};
        // An empty pulse is left out rather than printed as an empty last field, so records within
        // this section can differ in length.
        if (optional && !o.impulso.isEmpty())
            record << o.impulso;
        records << fields(record);
    }
    appendSection(lines, QStringLiteral("6:"), records);

    records.clear();
    for (const UnitExpansion &e : c.espansioni)
        records << fields({e.tipo, e.indirizzo});
    appendSection(lines, QStringLiteral("7:"), records);

    records.clear();
    // Holds one record at most; when the command is not set, the tag stands alone.
    if (c.eseguiComando.set) {
        const UnitExecuteCommand &e = c.eseguiComando;
        records << fields({e.n, e.HL, e.utente, e.comando});
    }
    appendSection(lines, QStringLiteral("8:"), records);

    // This section has two records whatever the configuration: 0 for the RS232 port and 1 for the
    // RS485 port.
    records = QStringList{
        fields({"0", c.rs232.baudrate, c.rs232.parityCode, c.rs232.bitDati, c.rs232.bitStop}),
        fields({"1", c.rs485.baudrate, c.rs485.parityCode, c.rs485.bitDati, c.rs485.bitStop})};
    appendSection(lines, QStringLiteral("9:"), records);

    records.clear();
    for (const UnitRing &r : c.squilli)
        records << fields({r.n, r.numero, r.modo});
    appendSection(lines, QStringLiteral("10:"), records);
    return lines;
}

QString DumpWriter::body(const UnitConfiguration &configuration) const {
    // The line break after the last record is the dump's last one when no completion follows.
    const bool completes = behaviour.completion != UnitBehaviour::Completion::None;
    // A completion text has to start on a line of its own, so the break is then added whatever
    // `finalLineBreak` says; write() applies that setting after the completion instead.
    return bodyLines(configuration, behaviour).join(eol()) +
           (completes || behaviour.finalLineBreak ? eol() : QString());
}

// The unit prints a marker before every page; the page size takes no notice of records.
QList<DumpWriter::Page> DumpWriter::pages(const QString &body) const {
    // Line breaks count towards the page size: a body of 450 characters gives pages of 200, 200
    // and 50. The first marker reads "1/$$$$", the second "2/$$$$/1".
    QList<Page> list;
    for (int start = 0, page = 1; start < body.size(); start += kPageChars, ++page) {
        QString head;
        if (page > 1 && behaviour.noticesBetweenPages)
            head += eol() + QStringLiteral("USB VCOMM Reconnected");
        head += eol() + QString::number(page) + QStringLiteral("/$$$$");
        if (page > 1)
            head += QStringLiteral("/1");
        list << Page{head + eol(), body.mid(start, kPageChars)};
    }
    return list;
}

// `atMs` is the running time since the request and only grows. With a page pause of 100 and an
// inner pause of 20, page 1 goes out at 0 and 20, page 2 at 120 and 140.
Reply DumpWriter::write(const UnitConfiguration &configuration) const {
    Reply reply;
    append(reply, 0,
           QStringLiteral("USB VCOMM Connected") + eol() + QStringLiteral("CMD:DEVCONF $$$$"));
    int atMs = 0;
    const QList<Page> list = pages(body(configuration));
    for (int i = 0; i < list.size(); ++i) {
        // The first page follows the echo without a pause and so joins its chunk.
        if (i > 0)
            atMs += behaviour.pagePauseMs;
        const Page &page = list.at(i);
        if (behaviour.inPagePauseMs > 0) {
            // For an odd length the second part gets the extra character: 51 splits into 25 and
            // 26. The head goes with the first part.
            const int half = page.text.size() / 2;
            append(reply, atMs, page.head + page.text.left(half));
            atMs += behaviour.inPagePauseMs;
            append(reply, atMs, page.text.mid(half));
        } else {
            append(reply, atMs, page.head + page.text);
        }
    }
    // No time is added here, so the completion ends up in the same chunk as the end of the last
    // page.
    if (behaviour.completion != UnitBehaviour::Completion::None) {
        append(reply, atMs,
               completionText(QStringLiteral("DEVCONF"), language, behaviour.englishCompletion) +
                   (behaviour.finalLineBreak ? eol() : QString()));
    }
    return reply;
}
