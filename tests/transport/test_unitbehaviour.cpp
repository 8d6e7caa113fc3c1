/*
 * Checks how a simulated unit's replies change with its UnitBehaviour, mostly through UnitFirmware
 * in memory and at the end through the simulator program run as a process. The usual path is the
 * same: a record of switches goes in with setBehaviour, a command line goes to handle, and the
 * reply chunks are compared as one text, or with their times where pauses matter. Late answers and
 * restarts are timed by a clock that reads a local variable, so those tests never wait. Expected
 * dumps are built from DumpWriter's body lines, and SimulatorOptions is checked on argument lists
 * alone.
 */
#include "dumpwriter.h"
#include "simulatoroptions.h"
#include "unitbehaviour.h"
#include "unitfirmware.h"
#include "unitsupport.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Joining the chunks drops their times, so this serves checks of the text only;
// pausesBetweenAndInsidePages reads the chunks themselves.
QString replyText(UnitFirmware &firmware, const QString &line) {
    return QString::fromUtf8(joined(firmware.handle(line)));
}

// The switches of a behaviour, one text, so that two records compare field by field.
QString describe(const UnitBehaviour &b) {
    // Each arg call fills the lowest numbered place still open, so the sixteen calls must keep the
    // order of the places. Flags print as 0 or 1. The command-line tests compare records by this
    // text alone, so a field added to UnitBehaviour but not here could differ without a test
    // failing.
    return QStringLiteral("completion %1 english %2 pages %3/%4 notices %5 identity %6 "
                          "optional %7 final %8 module %9 restart %10 escape %11 paced %12 "
                          "delay %13 thermostat drops input %14 deletion drops rings %15 "
                          "rule by name %16")
        .arg(int(b.completion))
        .arg(int(b.englishCompletion))
        .arg(b.pagePauseMs)
        .arg(b.inPagePauseMs)
        .arg(b.noticesBetweenPages)
        .arg(b.identityFields)
        .arg(b.optionalFields)
        .arg(b.finalLineBreak)
        .arg(b.moduleAnswerMs)
        .arg(b.restartMs)
        .arg(b.escapeStopsOutput)
        .arg(b.linePaced)
        .arg(b.replyDelayMs)
        .arg(b.thermostatDropsInput)
        .arg(b.deletionDropsRings)
        .arg(b.ruleUserByNameOnly);
}

// What the text of a dump is without its page markers and the notices just before them, each
// with its line breaks: the text the unit printed around them.
QString withoutPagesAndNotices(QString text) {
    // The match takes the line break on both sides of a marker: "AB\n2/$$$$/1\nCD" becomes "ABCD",
    // and a record cut by a page is whole again. The first marker has no "/1", so that part is
    // optional. It goes with both its breaks too, which is why the expected texts put the first
    // body line straight after the command's echo.
    return text.remove(
        QRegularExpression("(\\r?\\nUSB VCOMM Reconnected)?\\r?\\n\\d+/\\$\\$\\$\\$(/1)?\\r?\\n"));
}

QString eolOf(LineBreaks breaks) {
    return breaks == LineBreaks::CrLf ? "\r\n" : "\n";
}

} // namespace

// Lets a whole record be a column of test data and be read back with QFETCH. Qt wants this
// declaration at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(UnitBehaviour)

// The simulated unit's switches, apart from any line: the shape of its dump, its pauses, its
// line breaks, its slow modules and its restart, measured on a clock the test moves itself;
// the named profiles and the standalone simulator's command line.
class TestUnitBehaviour : public QObject {
    Q_OBJECT

private slots:
    // The records the dump prints with fewer fields; the others as the strict unit prints them.
    void dumpPrintsTheFieldsItsBehaviourSays_data() {
        QTest::addColumn<int>("identityFields");
        QTest::addColumn<bool>("optionalFields");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Thirteen fields parted by apostrophes. With 12 the closing 18 goes; with 3 the record
        // stops after "2.1.0 IT".
        const QString fullIdentity =
            "TR850_SIM'+393331234567'2.1.0 IT'2.0'1'1'3600'1'0'1'+393359609600'0'18";
        // Four records that end in an optional field. Without it each is one field shorter: GATE
        // ends in '0'1 instead of '0'1'3.
        const QStringList fullOptional{
            "2'GATE'2'Shut'Open'0'1'3", "3:2'TEMP1'700'-80'215'4'4'1'0'21.5",
            "3'METER'1'Off'On'1250'1250'3600'5000'2'1", "6:1'PUMP'0'Off'On'0'0'0"};
        // These must come out the same with and without optional fields. LIGHT is an output as
        // GATE is, yet keeps its last field, so the cut cannot be made alike for a whole section.
        const QStringList unchanged{"1:1'LEVEL'0'1000'1'm'25", "3'LIGHT'1'Off'On'5'0",
                                    "4'BOILER_FB'2'Off'On'0", "0:+393401111111'MARIO'3'3'0'1'"};
        QTest::newRow("strict") << 13 << true
                                << QStringList{fullIdentity} + fullOptional + unchanged
                                << QStringList{};
        QTest::newRow("no signal")
            << 12 << true
            << QStringList{"TR850_SIM'+393331234567'2.1.0 IT'2.0'1'1'3600'1'0'1'+393359609600'0"}
            << QStringList{fullIdentity};
        // Nothing needs listing as absent here, because the test counts the fields of the first
        // record for each row anyway.
        QTest::newRow("fewest identity fields")
            << 3 << true << QStringList{"TR850_SIM'+393331234567'2.1.0 IT"} << QStringList{};
        QTest::newRow("too few held at three")
            << 1 << true << QStringList{"TR850_SIM'+393331234567'2.1.0 IT"} << QStringList{};
        QTest::newRow("too many held at thirteen")
            << 20 << true << QStringList{fullIdentity} << QStringList{};
        QTest::newRow("no optional fields")
            << 13 << false
            << QStringList{fullIdentity, "2'GATE'2'Shut'Open'0'1", "3:2'TEMP1'700'-80'215'4'4'1'0",
                           "3'METER'1'Off'On'1250'1250'3600'5000'2", "6:1'PUMP'0'Off'On'0'0"} +
                   unchanged
            << fullOptional;
    }
    void dumpPrintsTheFieldsItsBehaviourSays() {
        QFETCH(int, identityFields);
        QFETCH(bool, optionalFields);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        UnitFirmware firmware{UnitLanguage::Italian, LineBreaks::Lf};
        UnitBehaviour behaviour;
        behaviour.identityFields = identityFields;
        behaviour.optionalFields = optionalFields;
        firmware.setBehaviour(behaviour);
        // The writer takes the behaviour as an argument, apart from the one set on the firmware.
        // The comparison with the printed dump holds only when both leave out the same fields.
        const QStringList body = DumpWriter::bodyLines(firmware.configuration(), behaviour);
        // Counts outside 3 to 13 are held at the nearer end: 1 gives 3 fields and 20 gives 13.
        const int fields = qBound(3, identityFields, 13);
        QCOMPARE(body.first().split('\'').size(), fields);
        // A string list contains only equal elements, not parts of them, so the short GATE record
        // is not found in a body that holds the long one.
        for (const QString &line : present)
            QVERIFY2(body.contains(line), qPrintable(line));
        for (const QString &line : absent)
            QVERIFY2(!body.contains(line), qPrintable(line));

        // The dump the unit prints holds exactly these lines.
        const QString dump = withoutPagesAndNotices(replyText(firmware, "DEVCONF $$$$"));
        // The body follows the echo with no break between, because the first page marker was
        // removed with the breaks around it.
        QCOMPARE(dump, "USB VCOMM Connected\nCMD:DEVCONF $$$$" + body.join("\n") +
                           "\n COMANDO [DEVCONF] ESEGUITO\n");
    }

    // Without the final line break a reply's last line ends it: the completion text, or the
    // last line of what the unit printed when no completion follows.
    void leavesOutTheFinalLineBreakWhenAsked_data() {
        QTest::addColumn<int>("breaks");
        QTest::addColumn<int>("completion");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("ending");
        // The enums travel as int, so the columns need no metatype for them; the test casts them
        // back.
        const int lf = int(LineBreaks::Lf);
        const int crlf = int(LineBreaks::CrLf);
        const int every = int(UnitBehaviour::Completion::EveryCommand);
        const int none = int(UnitBehaviour::Completion::None);
        QTest::newRow("dump, completion") << lf << every << "DEVCONF $$$$"
                                          << "'3\n COMANDO [DEVCONF] ESEGUITO";
        QTest::newRow("dump, CR LF, completion") << crlf << every << "DEVCONF $$$$"
                                                 << "'3\r\n COMANDO [DEVCONF] ESEGUITO";
        // With no completion text the last record closes the dump, so it is the record's own line
        // break that goes.
        QTest::newRow("dump, last record") << lf << none << "DEVCONF $$$$"
                                           << "\n2'+393403333333'3";
        QTest::newRow("setting") << lf << every << "NOME 1234 CASA"
                                 << "\n COMANDO [NOME] ESEGUITO";
        QTest::newRow("status, completion") << crlf << every << "STATO"
                                            << "DO4: 1\r\n COMANDO [STATO] ESEGUITO";
        QTest::newRow("status, last line") << lf << none << "STATO"
                                           << "\nDO4: 1";
        // A refusal carries no completion text, but its single line is still the last one and
        // loses its break as well.
        QTest::newRow("refusal") << crlf << every << "NOME 9999 CASA"
                                 << "\r\nPASSWORD ERRATA";
    }
    void leavesOutTheFinalLineBreakWhenAsked() {
        QFETCH(int, breaks);
        QFETCH(int, completion);
        QFETCH(QString, line);
        QFETCH(QString, ending);
        UnitFirmware firmware{UnitLanguage::Italian, LineBreaks(breaks)};
        UnitBehaviour behaviour;
        behaviour.completion = UnitBehaviour::Completion(completion);
        firmware.setBehaviour(behaviour);
        // The same unit handles the line twice, so the rows may hold only commands whose second
        // reply equals the first: setting the same name again, or printing a dump or a status,
        // does.
        const QString strict = replyText(firmware, line);
        // Shows first that the strict reply does end in this text and a line break, so the shorter
        // reply is measured against a break that was really there.
        QCOMPARE(strict.right(ending.size() + eolOf(LineBreaks(breaks)).size()),
                 ending + eolOf(LineBreaks(breaks)));
        behaviour.finalLineBreak = false;
        firmware.setBehaviour(behaviour);
        const QString terse = replyText(firmware, line);
        QVERIFY2(terse.endsWith(ending), qPrintable(terse.right(60)));
        // Exactly one line break may be missing, one character for LF and two for CR LF; the rest
        // of the reply must be equal.
        QCOMPARE(terse, strict.chopped(eolOf(LineBreaks(breaks)).size()));
    }

    // Each page after the first follows a notice on a line of its own, right before its marker;
    // notices and markers taken out, the body is left.
    void printsNoticesBeforePageMarkers_data() {
        QTest::addColumn<int>("breaks");
        QTest::newRow("LF") << int(LineBreaks::Lf);
        QTest::newRow("CR LF") << int(LineBreaks::CrLf);
    }
    void printsNoticesBeforePageMarkers() {
        QFETCH(int, breaks);
        const QString eol = eolOf(LineBreaks(breaks));
        UnitFirmware firmware{UnitLanguage::English, LineBreaks(breaks)};
        UnitBehaviour behaviour;
        behaviour.noticesBetweenPages = true;
        firmware.setBehaviour(behaviour);
        const QString dump = replyText(firmware, "DEVCONF $$$$");
        // Each marker holds this text once. The echo "DEVCONF $$$$" has a space where a marker has
        // the slash, so it is not counted.
        const int pages = dump.count("/$$$$");
        QVERIFY2(pages >= 3, "a dump of several pages");
        // The first page has no notice before it, hence one notice fewer than pages.
        QCOMPARE(dump.count("USB VCOMM Reconnected"), pages - 1);
        for (int page = 2; page <= pages; ++page) {
            const QString marked =
                eol + "USB VCOMM Reconnected" + eol + QString::number(page) + "/$$$$/1" + eol;
            QVERIFY2(dump.contains(marked), qPrintable(QString::number(page)));
        }
        // Guards the start of the dump: the first marker is followed by the body and not by a
        // notice.
        QVERIFY(!dump.contains(eol + "1/$$$$" + eol + "USB"));

        const QStringList body = DumpWriter::bodyLines(firmware.configuration());
        // The opening "USB VCOMM Connected" survives the removal, since the expression takes only
        // the "Reconnected" line that stands right before a marker.
        QCOMPARE(withoutPagesAndNotices(dump), "USB VCOMM Connected" + eol + "CMD:DEVCONF $$$$" +
                                                   body.join(eol) + eol + " COMMAND [DEVCONF] OK" +
                                                   eol);
    }

    // With pauses the dump comes in chunks at increasing times: page after page, each page's
    // text in two halves; what the unit prints is the same.
    void pausesBetweenAndInsidePages_data() {
        QTest::addColumn<int>("pagePauseMs");
        QTest::addColumn<int>("inPagePauseMs");
        // Times of the first chunks in milliseconds from the start of the reply. Only the
        // beginning is listed; the loop in the test checks the steps between all of them.
        QTest::addColumn<QList<int>>("firstChunksMs");
        QTest::addColumn<int>("chunksPerPage");
        QTest::addColumn<int>("moreChunks"); // beyond those of the pages
        // Without pauses the whole dump is one chunk, however many pages it has: pages times 0,
        // plus 1.
        QTest::newRow("none") << 0 << 0 << QList<int>{0} << 0 << 1;
        QTest::newRow("between pages") << 120 << 0 << QList<int>{0, 120, 240} << 1 << 0;
        // A page's marker goes with the second half of the page before it.
        QTest::newRow("inside pages") << 0 << 60 << QList<int>{0, 60, 120} << 1 << 1;
        // Page 1 comes at 0 and 60, page 2 at 60 + 120 = 180 and then at 240, page 3 starts at 240
        // + 120 = 360.
        QTest::newRow("both") << 120 << 60 << QList<int>{0, 60, 180, 240, 360} << 2 << 0;
    }
    void pausesBetweenAndInsidePages() {
        QFETCH(int, pagePauseMs);
        QFETCH(int, inPagePauseMs);
        QFETCH(QList<int>, firstChunksMs);
        QFETCH(int, chunksPerPage);
        QFETCH(int, moreChunks);
        // The strict unit gives the reference text and the number of pages; pauses may change the
        // cut into chunks but not one byte.
        UnitFirmware strict{UnitLanguage::Italian, LineBreaks::Lf};
        const QByteArray text = joined(strict.handle("DEVCONF $$$$"));
        const int pages = text.count("/$$$$");
        // Three pages are needed so that the longest list of expected times, five entries for
        // three pages in halves, has chunks to compare with.
        QVERIFY(pages >= 3);

        UnitFirmware firmware{UnitLanguage::Italian, LineBreaks::Lf};
        UnitBehaviour behaviour;
        behaviour.pagePauseMs = pagePauseMs;
        behaviour.inPagePauseMs = inPagePauseMs;
        firmware.setBehaviour(behaviour);
        // The whole reply comes back at once with a time on each chunk, so the pauses are read and
        // not waited for.
        const Reply reply = firmware.handle("DEVCONF $$$$");
        QCOMPARE(joined(reply), text);
        QCOMPARE(reply.size(), pages * chunksPerPage + moreChunks);
        QList<int> chunksMs;
        for (const ReplyChunk &chunk : reply)
            chunksMs << chunk.atMs;
        QCOMPARE(chunksMs.mid(0, firstChunksMs.size()), firstChunksMs);
        // Halves of one page, or one chunk a page; then a page after the page before.
        for (int i = 1; i < chunksMs.size(); ++i) {
            // With two chunks a page, an odd index is a page's second half and follows the pause
            // inside the page; an even one opens the next page. With one chunk a page, one of the
            // two pauses is 0, so the sum is the pause that is set. A single chunk never enters
            // the loop.
            const int pauseMs = chunksPerPage == 2 ? (i % 2 ? inPagePauseMs : pagePauseMs)
                                                   : pagePauseMs + inPagePauseMs;
            QCOMPARE(chunksMs.at(i) - chunksMs.at(i - 1), pauseMs);
        }
        // Only with a pause between pages does a chunk begin at a marker; otherwise the marker
        // lies within a chunk.
        if (pagePauseMs > 0) {
            // Every page after the first begins its chunk with its marker.
            for (int page = 2; page <= pages; ++page) {
                const QByteArray head = "\n" + QByteArray::number(page) + "/$$$$/1\n";
                // With two chunks a page, page 3 begins at chunk (3 - 1) * 2 = 4, the one at 360
                // ms.
                QVERIFY2(reply.at((page - 1) * chunksPerPage).bytes.startsWith(head),
                         qPrintable(QString::number(page)));
            }
        }
        QVERIFY(reply.last().bytes.endsWith(" COMANDO [DEVCONF] ESEGUITO\n"));
    }

    // A module's byte reaches the unit only its answer time after KM740REQCFG asked for it;
    // until then KM740GETCFG prints the byte the unit held before.
    void modulesAnswerLate_data() {
        QTest::addColumn<int>("moduleAnswerMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("late") << 2000;
    }
    void modulesAnswerLate() {
        QFETCH(int, moduleAnswerMs);
        // Declared before the firmware, whose clock refers to it, so that it outlives the unit.
        qint64 nowMs = 1000;
        UnitFirmware firmware{UnitLanguage::Italian, LineBreaks::Lf};
        firmware.setClock([&nowMs] { return nowMs; });
        UnitBehaviour behaviour;
        behaviour.moduleAnswerMs = moduleAnswerMs;
        firmware.setBehaviour(behaviour);
        // Takes the two hex digits after the label. The echoed command has no space between
        // "KM740" and "GETCFG", so it cannot be mistaken for the label.
        const auto held = [&] {
            return replyText(firmware, "KM740GETCFG 1234").section("KM740 CFG: ", 1).left(2);
        };
        // Nothing reported yet: "00", whatever the module holds.
        QCOMPARE(held(), QString("00"));
        replyText(firmware, "KM740REQCFG 1234 12");
        // 91 is what module 12 holds at the start; with no delay the request has already brought
        // it in.
        QCOMPARE(held(), moduleAnswerMs > 0 ? QString("00") : QString("91"));
        nowMs += moduleAnswerMs;
        QCOMPARE(held(), QString("91"));

        // The write reaches the module, not the byte the unit holds, so a new request has to
        // follow before the unit can print A5.
        QVERIFY(replyText(firmware, "KM740SETCFG 1234 12 A5").contains("ESEGUITO"));
        replyText(firmware, "KM740REQCFG 1234 12");
        if (moduleAnswerMs > 0) {
            // In the late row the second request is made at 3000 and falls due at 5000: at 4999
            // the old byte is still printed, one millisecond later the new one.
            nowMs += moduleAnswerMs - 1;
            QCOMPARE(held(), QString("91"));
            nowMs += 1;
        }
        QCOMPARE(held(), QString("A5"));
    }

    // DEFAULT answers at once; then for the restart the unit answers nothing, and the factory
    // configuration takes effect when the restart ends.
    void restartsAfterAFactoryReset_data() {
        QTest::addColumn<int>("restartMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("slow") << 2000;
    }
    void restartsAfterAFactoryReset() {
        QFETCH(int, restartMs);
        qint64 nowMs = 5000;
        UnitFirmware firmware{UnitLanguage::English, LineBreaks::Lf};
        firmware.setClock([&nowMs] { return nowMs; });
        UnitBehaviour behaviour;
        behaviour.restartMs = restartMs;
        firmware.setBehaviour(behaviour);
        // A name other than the factory one shows which configuration is in force before and after
        // the restart.
        replyText(firmware, "NAME 1234 CHANGED");
        QCOMPARE(replyText(firmware, "DEFAULT 1234"), QString("\n COMMAND [DEFAULT] OK\n"));
        QCOMPARE(firmware.restartLeftMs(), restartMs);
        if (restartMs > 0) {
            QCOMPARE(firmware.configuration().nome, QString("CHANGED"));
            // The restart runs from 5000 to 7000. At 6999 the unit still returns no chunk at all,
            // not even a refusal, and 1 ms is left.
            nowMs += restartMs - 1;
            QVERIFY(firmware.handle("STAT").isEmpty());
            QVERIFY(firmware.handle("DEVCONF $$$$").isEmpty());
            QCOMPARE(firmware.restartLeftMs(), 1);
            nowMs += 1;
        }
        QCOMPARE(firmware.restartLeftMs(), 0);
        // With no restart time this is reached without moving the clock, so the reset must have
        // taken effect within the command itself.
        QCOMPARE(firmware.configuration().nome, QString("TR850_SIM"));
        QVERIFY(replyText(firmware, "DEVCONF $$$$").contains("\nTR850_SIM'"));
    }

    // The flag starts as true, so the later check proves that the lookup cleared it. The order of
    // the names matters too, since the refusal of an unknown profile lists them in that order.
    void anUnknownProfileIsTheStrictUnit() {
        bool known = true;
        QCOMPARE(describe(UnitBehaviour::profile("fast", &known)), describe(UnitBehaviour()));
        QVERIFY(!known);
        QCOMPARE(UnitBehaviour::profileNames(),
                 QStringList({"strict", "paged-slow", "terse", "command-end", "other-readings"}));
    }

    // The profile first, wherever it stands, then each switch in turn.
    void readsTheSimulatorsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<UnitBehaviour>("expected");
        QTest::newRow("nothing") << QStringList{} << UnitBehaviour();
        QTest::newRow("a profile")
            << QStringList{"--profile=paged-slow"} << UnitBehaviour::profile("paged-slow");
        // The row gives --completion=dump before --profile=terse, and still expects the dump-only
        // completion on top of the profile. A parser that laid the profile down where it stands
        // would overwrite the earlier switch.
        UnitBehaviour changed = UnitBehaviour::profile("terse");
        changed.completion = UnitBehaviour::Completion::DumpOnly;
        changed.identityFields = 13;
        QTest::newRow("switches after the profile")
            << QStringList{"--completion=dump", "--profile=terse", "--identity-fields=13"}
            << changed;
        // Sets every field but the number of identity fields, which the row before covers.
        // --no-completion is a second way to say --completion=none.
        UnitBehaviour every;
        every.englishCompletion = UnitBehaviour::EnglishCompletion::CommandEnd;
        every.pagePauseMs = 50;
        every.inPagePauseMs = 25;
        every.noticesBetweenPages = true;
        every.optionalFields = false;
        every.finalLineBreak = false;
        every.moduleAnswerMs = 700;
        every.restartMs = 900;
        every.escapeStopsOutput = true;
        every.linePaced = true;
        every.replyDelayMs = 30;
        every.completion = UnitBehaviour::Completion::None;
        every.thermostatDropsInput = true;
        every.deletionDropsRings = true;
        every.ruleUserByNameOnly = true;
        QTest::newRow("every switch") << QStringList{"--english-completion=command-end",
                                                     "--page-pause-ms=50",
                                                     "--in-page-pause-ms=25",
                                                     "--notices-between-pages",
                                                     "--no-optional-fields",
                                                     "--no-final-line-break",
                                                     "--module-answer-ms=700",
                                                     "--restart-ms=900",
                                                     "--escape-stops-output",
                                                     "--paced",
                                                     "--reply-delay-ms=30",
                                                     "--no-completion",
                                                     "--thermostat-drops-input",
                                                     "--deletion-drops-rings",
                                                     "--rule-user-by-name"}
                                      << every;
        UnitBehaviour bracketed = UnitBehaviour::profile("command-end");
        bracketed.englishCompletion = UnitBehaviour::EnglishCompletion::Bracketed;
        bracketed.completion = UnitBehaviour::Completion::EveryCommand;
        QTest::newRow("back to the strict forms")
            << QStringList{"--profile=command-end", "--english-completion=bracketed",
                           "--completion=every"}
            << bracketed;
    }
    void readsTheSimulatorsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(UnitBehaviour, expected);
        // The list starts with the first option; the program's name is not part of it.
        const SimulatorOptions options = SimulatorOptions::fromArguments(arguments);
        QCOMPARE(options.refusal, QString());
        QCOMPARE(describe(options.behaviour), describe(expected));
    }

    void readsTheUnitsSetUp() {
        const SimulatorOptions options =
            SimulatorOptions::fromArguments({"--english", "--crlf", "--maximal"});
        QCOMPARE(options.refusal, QString());
        QCOMPARE(options.language, UnitLanguage::English);
        QCOMPARE(options.breaks, LineBreaks::CrLf);
        QVERIFY(options.maximal);
        // An empty list must give the defaults: Italian, LF and not maximal.
        const SimulatorOptions plain = SimulatorOptions::fromArguments({});
        QCOMPARE(plain.language, UnitLanguage::Italian);
        QCOMPARE(plain.breaks, LineBreaks::Lf);
        QVERIFY(!plain.maximal);
    }

    void refusesACommandLineItCannotTake_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown profile")
            << QStringList{"--profile=fast"}
            << "unknown profile fast: the profiles are strict, paged-slow, terse, command-end, "
               "other-readings";
        QTest::newRow("pause not a number")
            << QStringList{"--page-pause-ms=soon"}
            << "--page-pause-ms takes a whole number of milliseconds, 0 or more";
        QTest::newRow("negative delay")
            << QStringList{"--reply-delay-ms=-5"}
            << "--reply-delay-ms takes a whole number of milliseconds, 0 or more";
        // A missing value is refused and not read as 0.
        QTest::newRow("empty restart") << QStringList{"--restart-ms="}
                                       << "--restart-ms takes a whole number of milliseconds, 0 "
                                          "or more";
        // The command line refuses 14, although a record that holds too large a number is printed
        // with 13 fields.
        QTest::newRow("identity fields out of range")
            << QStringList{"--identity-fields=14"}
            << "--identity-fields takes a whole number from 3 to 13";
        QTest::newRow("unknown completion")
            << QStringList{"--completion=some"} << "--completion takes every, dump, none";
        QTest::newRow("unknown option") << QStringList{"--fast"} << "unknown option --fast";
    }
    void refusesACommandLineItCannotTake() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        QCOMPARE(SimulatorOptions::fromArguments(arguments).refusal, refusal);
    }

    // The program itself: a profile it takes starts the unit and prints its port; one it does
    // not know ends it with code 2 and says why.
    void theSimulatorStartsOrRefuses() {
        QProcess refused;
        refused.start(TR850_SIMULATOR_EXECUTABLE, {"--profile=fast"});
        QVERIFY(refused.waitForFinished(kConditionLimitMs));
        // Checked before the code, because an exit code means nothing when the process crashed.
        QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
        QCOMPARE(refused.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(refused.readAllStandardError())
                    .startsWith("tr850-simulator: unknown profile fast"));

        QProcess running;
        running.start(TR850_SIMULATOR_EXECUTABLE, {"--profile=paged-slow", "--english"});
        // qWaitFor keeps the event loop running, so the process output can arrive; waiting for a
        // whole line avoids reading half a port name.
        QVERIFY(QTest::qWaitFor([&] { return running.canReadLine(); }, kConditionLimitMs));
        QVERIFY(QString::fromLocal8Bit(running.readLine()).startsWith("/dev/pts/"));
        // The simulator goes on serving its port, so the test ends it, and waits so that no
        // QProcess is destroyed while its program runs. How it ended is not checked after a kill.
        running.kill();
        QVERIFY(running.waitForFinished(kConditionLimitMs));
    }
};

// The class with Q_OBJECT stands in a source file, so its moc output has to be included here,
// after the class; without it the program would not link.
TR850_UNIT_TEST_MAIN(TestUnitBehaviour)
#include "test_unitbehaviour.moc"
