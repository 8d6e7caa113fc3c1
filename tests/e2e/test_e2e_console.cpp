#include "console_window.h"
#include "consoleview.h"
#include "pageharness.h"
#include "protocoltimings.h"
#include "qwebpagecustom.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// One chunk with no delay, so the whole text arrives at once; the text is sent as given, line ends
// included.
Reply answer(const QByteArray &text) {
    return Reply{ReplyChunk{0, text}};
}

// Rows of the console's log that are the given sender's.
QStringList rowsOf(const QStringList &rows, const QString &sender) {
    // The prefix with its colon and space is cut off: for sender "TR850", the row "TR850: LINEA 1"
    // gives "LINEA 1". The order of the log is kept.
    QStringList result;
    for (const QString &row : rows) {
        if (row.startsWith(sender + ": "))
            result << row.mid(sender.size() + 2);
    }
    return result;
}

// An unreadable file gives a marker text instead of an empty string, so a failed comparison shows
// that the file could not be opened.
QString fileText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "<unreadable>";
}

// Opened without the Text flag, so "\r\n" in a command file reaches the disk unchanged on every
// platform. An existing file is replaced, which lets a test reuse one path for several command
// files.
bool writeText(const QString &path, const QByteArray &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The unit's reply, each piece of it `delayMs` later.
Reply later(Reply reply, int delayMs) {
    // The chunks are changed in place but the reply is a copy, and the gaps between chunks stay
    // the same. An empty reply stays empty: a unit that does not answer cannot be made to answer
    // late.
    for (ReplyChunk &chunk : reply)
        chunk.atMs += delayMs;
    return reply;
}

} // namespace

// The console window next to the main window, against the simulated unit: it logs the
// exchanges of both windows' pages, sends what the user types, and neither window's page
// takes the other's replies for its own.
class TestConsole : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;
    // Built from the harness's window, so it must go before the harness does; being declared after
    // it gives that order on destruction too.
    std::unique_ptr<ConsoleView> console;

    // The main page has read the unit it found at start; the log starts empty after it.
    void startTool() {
        harness = std::make_unique<PageHarness>();
        QVERIFY(harness->start());
        QVERIFY(harness->waitForIdle());
        harness->takeCommands();
        console = std::make_unique<ConsoleView>(harness->window());
        QVERIFY(console->waitForPage());
        QVERIFY(console->click("#consoleClear"));
        QCOMPARE(console->rows(), QStringList());
    }
    // What the console page's own last send was settled with.
    QString consoleOutcome() {
        return console
            ->js("(function () { var outcome = 'pending';"
                 "  SL._d.done(function (r) { outcome = 'done: ' + r; })"
                 "       .fail(function (m) { outcome = 'fail: ' + m; });"
                 "  return outcome; })()")
            .toString();
    }

private slots:
    // The simulated unit shares the GUI thread with page animations: leave it some room.
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    // Qt Test runs this after each test function and each data row, so command handlers and log
    // rows do not carry over. The console goes first because it was built on the harness's window.
    void cleanup() {
        console.reset();
        harness.reset();
    }

    void logsEveryExchangeAndSendsTypedCommands() {
        startTool();
        // The main window's traffic is logged while the console is hidden.
        QVERIFY(harness->connect());
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(!console->window().isVisible());
        QVERIFY(console->waitForRows(3));
        QStringList rows = console->rows();
        QCOMPARE(rows.first(), QString("Pelinor 3: DEVCONF $$$$"));
        // The notice the unit prints before it echoes the request is its own row; the
        // configuration dump, from the echo on, stays one block.
        QCOMPARE(rows.at(1), QString("TR850: USB VCOMM Connected\n"));
        QVERIFY2(rows.at(2).startsWith("TR850: CMD:DEVCONF") && rows.at(2).contains("TR850_SIM") &&
                     !rows.at(2).contains('\n'),
                 qPrintable(rows.at(2)));

        QVERIFY(harness->click("#serialConsole"));
        QVERIFY(console->window().isVisible());
        QVERIFY(harness->waitFor("$('#serialConsole i').hasClass('icon-eye-close')"));

        harness->unit().setCommandHandler([](const QString &line) {
            if (line == "STATO")
                return answer("\r\nLINEA 1\r\n\r\nLINEA 2\r\n");
            if (line == "ECHO")
                return answer("<b>1</b> & <i>2");
            // The unit echoes the request, password included, before the module's byte.
            if (line == "KM740GETCFG 1234 10")
                return answer("CMD:KM740GETCFG 1234\r\nKM740 10 CFG 5\r\n");
            return completionReply(line, UnitLanguage::Italian);
        });
        const QList<QPair<QString, QStringList>> exchanges{
            {"NOME 1234 CASA", {"Pelinor 3: NOME **** CASA", "TR850: COMANDO [NOME] ESEGUITO\n"}},
            {"KM740GETCFG 1234 10",
             {"Pelinor 3: KM740GETCFG **** 10", "TR850: CMD:KM740GETCFG ****\nKM740 10 CFG 5\n"}},
            {"STATO", {"Pelinor 3: STATO", "TR850: LINEA 1\nLINEA 2\n"}},
            {"ECHO", {"Pelinor 3: ECHO", "TR850: <b>1</b> & <i>2"}},
        };
        for (const auto &exchange : exchanges) {
            harness->takeCommands();
            const int before = console->rows().size();
            QVERIFY(console->send(exchange.first));
            QCOMPARE(console->js("$('#sendMessageText').val()").toString(), QString());
            QVERIFY(console->waitForRows(before + 2));
            QCOMPARE(console->rows().mid(before), exchange.second);
            QCOMPARE(harness->takeCommands(), QStringList{exchange.first});
        }
        QCOMPARE(console->js("$('#serialLogsTable b, #serialLogsTable i').length").toInt(), 0);
        QCOMPARE(consoleOutcome(), QString("done: <b>1</b> & <i>2"));
        // A notice after the reply has ended is the unit's own row, before the next request,
        // and no part of either reply.
        harness->unit().setCommandHandler([](const QString &line) {
            Reply reply = completionReply(line, UnitLanguage::Italian);
            if (line == "ON 1")
                reply << ReplyChunk{kCompletionQuietMs + 200, "USB_Ready\r\n"};
            return reply;
        });
        int before = console->rows().size();
        QVERIFY(console->send("ON 1"));
        QVERIFY(console->waitForRows(before + 2));
        QVERIFY(QTest::qWaitFor([&] { return !harness->unit().isAnswering(); }, kConditionLimitMs));
        QVERIFY(console->send("OFF 1"));
        QVERIFY(console->waitForRows(before + 5));
        QCOMPARE(
            console->rows().mid(before),
            QStringList({"Pelinor 3: ON 1", "TR850: COMANDO [ON] ESEGUITO\n", "TR850: USB_Ready\n",
                         "Pelinor 3: OFF 1", "TR850: COMANDO [OFF] ESEGUITO\n"}));
        // An empty command line sends nothing.
        QVERIFY(console->click("#sendMessageButton"));
        QCOMPARE(console->js("SL._d.state()").toString(), QString("resolved"));
        QVERIFY(console->js("localStorage.getItem('disableCommAlert') === null").toBool());
        // A log longer than the window scrolls on its own: the command line and the tools
        // stay in view, and the log shows its last row.
        console->js("for (var i = 0; i < 60; i++) { ConsolePage.log('TR850', 'ROW ' + i); }");
        const QString inView = "(function (id) { var box = document.getElementById(id)"
                               ".getBoundingClientRect(); return box.top >= 0 && box.bottom <= "
                               "window.innerHeight; })";
        for (const QString &id : QStringList{"sendMessageText", "consoleFind", "consoleClear"})
            QVERIFY2(console->js(inView + "('" + id + "')").toBool(), qPrintable(id));
        QVERIFY(
            console->waitFor("(function () { var log = document.getElementById('consoleLog');"
                             " return log.scrollHeight > log.clientHeight &&"
                             " log.scrollTop + log.clientHeight >= log.scrollHeight - 1; })()"));
        console->screenshot("console_en");

        // Closed with its own close button, opened again: the rows are still there.
        rows = console->rows();
        QVERIFY(console->window().close());
        QVERIFY(harness->waitFor("$('#serialConsole i').hasClass('icon-eye-open')"));
        QVERIFY(harness->click("#serialConsole"));
        QVERIFY(console->window().isVisible());
        QCOMPARE(console->rows(), rows);

        // The main window's language switch reaches the console without a reload.
        QCOMPARE(console->labels(), QStringList({"Time", "Sender", "Message", "Send"}));
        console->js("window.notReloaded = true");
        QVERIFY(harness->chooseLanguage("it"));
        QCOMPARE(console->labels(), QStringList({"Ora", "Mittente", "Messaggio", "Invia"}));
        QVERIFY(console->js("window.notReloaded === true").toBool());
        QCOMPARE(console->rows(), rows);
        console->js("$('html, body').stop(); window.scrollTo(0, 0);");
        console->screenshot("console_it");
    }

    // The log saved through the save dialog and copied, then command files run against the
    // unit: to the end, stopped by the user, stopped by an exchange that failed, and refused.
    // A line longer than any command of the unit, or holding a control character of either
    // range, goes nowhere; a run's status hides the password as the log does.
    void refusesWhatNoUnitTakesAndHidesPasswords() {
        startTool();
        QVERIFY(harness->click("#serialConsole"));
        harness->takeCommands();
        const QStringList refused{"ALLARMEAI 1234 1 A 900 H 10 1 1 " + QString(240, 'X'),
                                  QString("NOME 1234 A") + QChar(0x85) + "DEFAULT 1234",
                                  QString("NOME 1234 A") + QChar(0x2028) + "B"};
        for (const QString &command : refused) {
            console->js(QString("$('#sendMessageText').val(%1); $('#sendMessageButton').click()")
                            .arg(toScriptStringLiteral(command)));
            QVERIFY(console->js("$('#consoleStatus').text()").toString().startsWith("Not sent:"));
        }
        QCOMPARE(console->rows(), QStringList());
        QCOMPARE(harness->takeCommands(), QStringList());

        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        harness->window().setFileDialogs(dialogs);
        QTemporaryDir folder;
        dialogs->answer = folder.filePath("commands.txt");
        QVERIFY(writeText(dialogs->answer, "NOME 9999 CASA\n"));
        QVERIFY(console->click("#consoleRunFile"));
        QVERIFY(console->waitFor("$('#consoleRun').css('display') === 'none'"));
        const QString status = console->js("$('#consoleStatus').text()").toString();
        QVERIFY2(status.contains("line 1 (NOME **** CASA)") && !status.contains("9999"),
                 qPrintable(status));
        QCOMPARE(console->rows().first(), QString("Pelinor 3: NOME **** CASA"));
        console->screenshot("console_unconfirmed_en");
    }

    void savesTheLogAndRunsCommandFiles() {
        startTool();
        QVERIFY(harness->connect());
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(harness->click("#serialConsole"));
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        harness->window().setFileDialogs(dialogs);
        QTemporaryDir folder;
        // The reply to ON 1 comes late enough to see the run waiting for it.
        constexpr int kSlowReplyMs = 700;
        bool offAnswers = true;
        harness->unit().setCommandHandler([&](const QString &line) {
            if (line == "STATO")
                return answer("\r\nLINEA 1\r\n\r\nLINEA 2\r\n");
            if (line == "ON 1")
                return later(completionReply(line, UnitLanguage::Italian), kSlowReplyMs);
            if (line == "OFF 1" && !offAnswers)
                return Reply();
            return completionReply(line, UnitLanguage::Italian);
        });
        QVERIFY(console->send("NOME 1234 CASA"));
        QVERIFY(console->waitForRows(5));
        QVERIFY(console->send("STATO"));
        QVERIFY(console->waitForRows(7));

        dialogs->answer = folder.filePath("evidence");
        QVERIFY(console->click("#consoleSaveLog"));
        const QString saved = fileText(dialogs->answer + ".txt");
        QVERIFY(dialogs->asked.value(0).startsWith("save ") &&
                dialogs->asked.value(0).endsWith(".txt Text (*.txt)"));
        // Each row with its date and its time on 24 hours.
        const QString time = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
        const QRegularExpression tail("\n" + time + "\tPelinor 3\tNOME \\*\\*\\*\\* CASA\n" + time +
                                      "\tTR850\t COMANDO \\[NOME\\] ESEGUITO\n" + time +
                                      "\tPelinor 3\tSTATO\n" + time +
                                      "\tTR850\tLINEA 1\n\t\tLINEA 2\n$");
        QVERIFY2(tail.match(saved).hasMatch(), qPrintable(saved));
        const QRegularExpression head("^" + time + "\tPelinor 3\tDEVCONF \\$\\$\\$\\$\n");
        QVERIFY2(head.match(saved).hasMatch(), qPrintable(saved));
        QVERIFY(!saved.contains("NOME 1234"));
        QVERIFY(console->js("$('#consoleStatus').text()").toString().contains(dialogs->answer));

        QVERIFY(console->click("#consoleCopy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), saved);
        // Text selected from the last request into its reply: those two rows.
        console->js("var rows = $('#serialLogsTable tr'), range = document.createRange();"
                    "range.setStart(rows[rows.length - 2].cells[2].firstChild, 1);"
                    "range.setEnd(rows[rows.length - 1].cells[2].firstChild, 3);"
                    "getSelection().removeAllRanges(); getSelection().addRange(range);");
        QVERIFY(console->click("#consoleCopy"));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QRegularExpression(
            "^" + time + "\tPelinor 3\tSTATO\n" + time + "\tTR850\tLINEA 1\n\t\tLINEA 2\n$")));
        QVERIFY(console->click("#consoleClear"));
        QCOMPARE(console->rows(), QStringList());

        const QString commandFile = folder.filePath("commands.txt");
        QVERIFY(writeText(commandFile, "# the outputs\r\nSTATO\r\n\r\nON 1\r\nOFF 1\r\n"));
        dialogs->answer = commandFile;
        auto runUntilTheSlowReply = [&](const QString &progress, const QString &screenshot) {
            harness->takeCommands();
            QVERIFY(console->click("#consoleRunFile"));
            QVERIFY(console->waitFor(
                QStringLiteral("$('#consoleRunProgress').text() === '%1'").arg(progress)));
            // ON 1 has reached the unit, and OFF 1 waits for its reply.
            QVERIFY(QTest::qWaitFor([&] { return harness->unit().commands().endsWith("ON 1"); },
                                    kConditionLimitMs));
            QCOMPARE(harness->unit().commands().mid(harness->unit().commands().size() - 2),
                     QStringList({"STATO", "ON 1"}));
            console->js("$('html, body').stop(true, true)");
            console->screenshot(screenshot);
        };
        runUntilTheSlowReply("Command 2 of 3 (line 4)", "console_command_file_run_en");
        QVERIFY(console->waitFor("$('#consoleRun').css('display') === 'none'"));
        // The status reply ends at no completion text: the run does not call it confirmed.
        QCOMPARE(console->js("$('#consoleStatus').text()").toString(),
                 QString("The command file ran: 3 commands sent; the unit confirmed 2 with its "
                         "completion text. No completion text for: line 2 (STATO), which got "
                         "\"LINEA 1 LINEA 2\"."));
        QCOMPARE(harness->takeCommands(), QStringList({"STATO", "ON 1", "OFF 1"}));
        QCOMPARE(console->rows(),
                 QStringList({"Pelinor 3: STATO", "TR850: LINEA 1\nLINEA 2\n", "Pelinor 3: ON 1",
                              "TR850: COMANDO [ON] ESEGUITO\n", "Pelinor 3: OFF 1",
                              "TR850: COMANDO [OFF] ESEGUITO\n"}));
        QVERIFY(console->js("localStorage.getItem('disableCommAlert') === null").toBool());

        const QString shown = "$('#serialLogsTable tr:visible').length";
        QVERIFY(console->type("#consoleFind", "linea 2"));
        QCOMPARE(console->js(shown).toInt(), 1);
        QCOMPARE(console->js("$('#consoleFindCount').text()").toString(), QString("1 of 6 rows"));
        QCOMPARE(
            console->js("$('#serialLogsTable tr.consoleMatch mark.consoleHit').text()").toString(),
            QString("LINEA 2"));
        console->screenshot("console_find_en");

        QVERIFY(harness->chooseLanguage("it"));
        console->js("$('#consoleFind').val('').trigger('input')");
        runUntilTheSlowReply("Comando 2 di 3 (riga 4)", "console_command_file_run_it");
        QVERIFY(console->click("#consoleStop"));
        QVERIFY(console->waitFor("$('#consoleRun').css('display') === 'none'"));
        QCOMPARE(console->js("$('#consoleStatus').text()").toString(),
                 QString("Fermato prima della riga 5: inviati 2 comandi di 3."));
        QVERIFY(QTest::qWaitFor([&] { return !harness->unit().isAnswering(); }, kConditionLimitMs));
        QCOMPARE(harness->takeCommands(), QStringList({"STATO", "ON 1"}));
        QVERIFY(console->type("#consoleFind", "on 1"));
        QCOMPARE(console->js(shown).toInt(), 2);
        QCOMPARE(console->js("$('#consoleFindCount').text()").toString(),
                 console->js("'2 di ' + $('#serialLogsTable tr').length + ' righe'").toString());
        console->screenshot("console_find_it");
        console->js("$('#consoleFind').val('').trigger('input')");

        // OFF 1 goes unanswered: the run ends there, with the line named.
        offAnswers = false;
        QVERIFY(writeText(commandFile, "OFF 1\nSTATO\n"));
        QVERIFY(console->click("#consoleRunFile"));
        QVERIFY(console->waitFor("$('#consoleRun').css('display') === 'none'"));
        const QString failed = console->js("$('#consoleStatus').text()").toString();
        // Why, in the console's language too.
        QVERIFY2(failed.startsWith("Il file di comandi si è fermato alla riga 1 (OFF 1): Nessuna "
                                   "risposta su " +
                                   harness->unit().portPath() + " alle "),
                 qPrintable(failed));
        QCOMPARE(harness->takeCommands(), QStringList{"OFF 1"});

        // A line with an apostrophe: nothing of the file is sent.
        QVERIFY(writeText(commandFile, "STATO\nNOME 1234 L'UFFICIO\n"));
        QVERIFY(console->click("#consoleRunFile"));
        QCOMPARE(console->js("$('#consoleStatus').text()").toString(),
                 QString("Il file di comandi non è stato eseguito e non è stato inviato nulla: la "
                         "riga 2 contiene un apostrofo."));
        QVERIFY(console->waitFor("SL._d.state() !== 'pending'"));
        QCOMPARE(harness->takeCommands(), QStringList());
    }

    // A console command that may change the configuration: the main window's page and its
    // title say that it shows the values read before, until "Read the unit" has read it.
    // Commands that change nothing leave the page alone.
    void offersToReadTheUnitAfterAConfigurationCommand() {
        startTool();
        QVERIFY(harness->connect());
        QVERIFY(harness->chooseLanguage("en"));
        QVERIFY(harness->click("#serialConsole"));
        const QString offerShown = "$('#consoleChanges').is(':visible')";
        for (const QString &command : QStringList{"STATO", "ON 1"}) {
            const int before = console->rows().size();
            QVERIFY(console->send(command));
            QVERIFY(console->waitForRows(before + 2));
        }
        QVERIFY(harness->js("document.getElementById('consoleChanges') === null").toBool());

        const int before = console->rows().size();
        QVERIFY(console->send("NOME 1234 CASA"));
        QVERIFY(console->waitForRows(before + 2));
        QVERIFY(harness->waitFor(offerShown));
        QVERIFY2(harness->js("$('#consoleChanges span').text()").toString().contains("NOME"),
                 qPrintable(harness->js("$('#consoleChanges span').text()").toString()));
        QCOMPARE(harness->js("$('#consoleChangesRead').text()").toString(),
                 QString("Read the unit"));
        QVERIFY(
            harness->window().windowTitle().endsWith("(not read again since console commands)"));
        harness->screenshot("general_basic_console_changes_en");

        // In the language chosen too.
        QVERIFY(harness->chooseLanguage("it"));
        QVERIFY(harness->waitFor(offerShown));
        QCOMPARE(harness->js("$('#consoleChangesRead').text()").toString(),
                 QString("Leggi il dispositivo"));

        harness->takeCommands();
        QVERIFY(harness->click("#consoleChangesRead"));
        QVERIFY(harness->waitFor("!" + offerShown));
        QVERIFY(harness->takeCommands().contains("DEVCONF $$$$"));
        QVERIFY(harness->waitFor("$('#nome').val() === 'CASA'"));
        QVERIFY(QTest::qWaitFor([&] { return !harness->window().windowTitle().contains("("); },
                                kConditionLimitMs));
    }

    // The console's command runs between two steps of a save batch of the main page. Each
    // step is settled by its own reply, so the batch ends as the unit answered: its last
    // step got no answer.
    void consoleCommandDuringASaveBatch() {
        startTool();
        QVERIFY(harness->connect());
        PageHarness *h = harness.get();
        // NOME and NUMERO are answered as done by a function that sees only the line and the
        // language, so the unit's configuration keeps its old values. Only DEVCONF goes to the
        // simulated firmware, and RESETALLARMI gets no answer.
        harness->unit().setCommandHandler([h](const QString &line) {
            if (line.startsWith("RESETALLARMI"))
                return Reply();
            if (line.startsWith("DEVCONF"))
                return h->unit().firmwareReply(line);
            return completionReply(line, UnitLanguage::Italian);
        });
        // Wraps the page's batch function to record its result. The original runs with the same
        // arguments, and done and fail return the same object, so the page's own handlers still
        // work. The two fields are then filled in without saving.
        harness->js(R"(
            window.batchOutcome = null;
            var batch = TR850.batch;
            TR850.batch = function () {
                return batch.apply(TR850, arguments)
                    .done(function (result) { batchOutcome = { successes: result[0] }; })
                    .fail(function (failures, successes) {
                        batchOutcome = { failures: failures, successes: successes };
                    });
            };
            $('#nome').val('CASA_2'); $('#numero').val('+39555');)");
        // Changes a third setting, which gives the batch its last step, the one that goes
        // unanswered.
        QVERIFY(harness->click("#resetAllarmi"));
        const int rowsBefore = console->rows().size();
        harness->takeCommands();

        QVERIFY(harness->click("#saveBasic"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The list is empty until the first step arrives, and last() must not be called on
                // an empty list.
                return !harness->unit().commands().isEmpty() &&
                       harness->unit().commands().last().startsWith("NOME");
            },
            kConditionLimitMs));
        // Sent once NOME has reached the unit, so the command queues up behind the running step
        // and goes out ahead of NUMERO.
        QVERIFY(console->send("STATO"));
        QVERIFY(harness->waitFor("batchOutcome !== null", 20000));
        QVERIFY(harness->waitForIdle());

        // The batch failed midway: the page reads the unit again so that its model is the unit's.
        QCOMPARE(harness->takeCommands(),
                 QStringList({"NOME 1234 CASA_2", "STATO", "NUMERO 1234 +39555",
                              "RESETALLARMI 1234 OFF", "DEVCONF $$$$"}));
        const QVariantMap outcome = harness->js("batchOutcome").toMap();
        const QVariantMap successes = outcome.value("successes").toMap();
        const QVariantMap failures = outcome.value("failures").toMap();
        // Results are keyed by step number from 0: NOME and NUMERO succeeded, RESETALLARMI is step
        // 2. STATO does not shift the numbering, as it is no part of the batch.
        QCOMPARE(successes.keys(), QStringList({"0", "1"}));
        QVERIFY(successes.value("0").toString().contains("[NOME]"));
        QVERIFY(successes.value("1").toString().contains("[NUMERO]"));
        QCOMPARE(failures.keys(), QStringList{"2"});
        QVERIFY2(failures.value("2").toString().startsWith("No answer on "),
                 qPrintable(failures.value("2").toString()));
        QVERIFY(harness->isVisible("#pageError"));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        // The page had the new values typed in; after the second read its model has to match what
        // the unit really holds.
        QCOMPARE(harness->js("TR850.tr850.resetAllarmi.onoff").toString(),
                 harness->unit().configuration().resetOnOff);
        QCOMPARE(harness->js("TR850.tr850.nome").toString(), harness->unit().configuration().nome);
        QVERIFY(console->waitFor("SL._d.state() !== 'pending'"));
        QVERIFY2(consoleOutcome().contains("[STATO]"), qPrintable(consoleOutcome()));

        // The console logged both windows' traffic in the order it ran.
        QVERIFY(console->waitForRows(rowsBefore + 10));
        const QStringList rows = console->rows().mid(rowsBefore);
        QCOMPARE(rowsOf(rows, "Pelinor 3"),
                 QStringList({"NOME **** CASA_2", "STATO", "NUMERO **** +39555",
                              "RESETALLARMI **** OFF", "DEVCONF $$$$"}));
        // Checks that requests and answers alternate in the first four exchanges. Rows 2 and 3 are
        // then STATO and its reply, rows 6 and 7 RESETALLARMI and its timeout.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(rows.at(2 * i).startsWith("Pelinor 3: ") &&
                         rows.at(2 * i + 1).startsWith("TR850: "),
                     qPrintable(rows.join(" | ")));
        QVERIFY(rows.at(3).contains("[STATO]"));
        QVERIFY(rows.at(7).startsWith("TR850: Wait read response timeout"));
        harness->screenshot("general_basic_batch_with_console");
    }

    // A console command next to the configuration read of Connect, before it or during it:
    // the model is read from the unit's dump, and the console's command gets its own reply.
    void consoleCommandAndConnect_data() {
        QTest::addColumn<bool>("consoleFirst");
        QTest::newRow("console command, then Connect") << true;
        QTest::newRow("Connect, then console command") << false;
    }
    void consoleCommandAndConnect() {
        QFETCH(bool, consoleFirst);
        startTool();
        const QStringList earlier = harness->unit().commands();
        auto unitGot = [&](const QString &command) {
            return QTest::qWaitFor(
                [&] { return harness->unit().commands().count(command) > earlier.count(command); },
                kConditionLimitMs);
        };
        if (consoleFirst) {
            QVERIFY(console->send("STATO"));
            QVERIFY(unitGot("STATO"));
        }
        QVERIFY(harness->click("#openSerialPortModal"));
        QVERIFY(harness->waitForDialog("#serialPortModal"));
        QVERIFY(harness->click("#serialPortConfConnect"));
        QVERIFY(unitGot("DEVCONF $$$$"));
        if (!consoleFirst)
            QVERIFY(console->send("STATO"));
        QVERIFY(harness->waitForModel());
        QVERIFY(harness->waitForIdle());
        QCOMPARE(harness->js("TR850.tr850.nome").toString(), QString("TR850_SIM"));
        QCOMPARE(harness->js("TR850.tr850.versione.fw").toString(), QString("2.1.0"));
        QVERIFY(console->waitFor("SL._d.state() !== 'pending'"));
        const QString outcome = consoleOutcome();
        QVERIFY2(outcome.startsWith("done: ") && outcome.contains("STATO") &&
                     !outcome.contains("DEVCONF"),
                 qPrintable(outcome));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so moc's output has to be included here, after the
// full class definition.
TR850_TEST_MAIN(TestConsole)
#include "test_e2e_console.moc"
