#include "pageharness.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// The firmware's answer, with a pause right after the first line that holds `text`, as a
// unit whose dump comes in pages does.
CommandHandler pausingAfter(SimulatedUnit &unit, const QByteArray &text, int pauseMs) {
    return [&unit, text, pauseMs](const QString &line) {
        const QByteArray bytes = joined(unit.firmwareReply(line));
        const int at = bytes.indexOf(text);
        if (at < 0)
            return unit.firmwareReply(line);
        const int lineEnd = bytes.indexOf('\n', at) + 1;
        return Reply{ReplyChunk{0, bytes.left(lineEnd)}, ReplyChunk{pauseMs, bytes.mid(lineEnd)}};
    };
}

// Texts a technician may give, holding the words of the unit's completion texts.
void withCompletionWords(UnitConfiguration &unit) {
    unit.allarmiAi[0].messaggio = QStringLiteral("COMMAND SENT OK");
    unit.allarmiDi[0].messaggio = QStringLiteral("FINE COMANDO POMPA");
    unit.dos[0].etichetta = QStringLiteral("REMOTE_COMMAND");
    unit.dos[0].mnem1 = QStringLiteral("OK");
    unit.eseguiComando.comando = QStringLiteral("COMANDO ESEGUITO");
}

constexpr int kPauseMs = 400;

} // namespace

// The unit's replies as the pages read them, against units whose texts hold the words of the
// completion texts and whose dumps pause: a read is whole or fails, a refusal is never taken
// for a success, and texts keep every word from the unit to a backup and back.
class TestReplies : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    QTemporaryDir folder;

    // A unit with completion words in its texts, whose dump pauses after the line of `text`;
    // connected, with the dialogs answering `file`.
    void connectToPausingUnit(UnitLanguage language, LineBreaks breaks, const QByteArray &text,
                              const QString &file = QStringLiteral("unit.json")) {
        PageHarness::Options options;
        options.language = language;
        options.breaks = breaks;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        harness->resetUnit(withCompletionWords);
        harness->unit().setCommandHandler(pausingAfter(harness->unit(), text, kPauseMs));
        QVERIFY(harness->connect());
        dialogs = std::make_shared<ScriptedFileDialogs>();
        dialogs->answer = folder.filePath(file);
        harness->window().setFileDialogs(dialogs);
    }
    // The unit's configuration as a backup file holds it.
    QJsonObject unitAsBackup() {
        const QByteArray model = QJsonDocument(harness->unit().configuration().toModelJson())
                                     .toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(
                   harness
                       ->js(QString("JSON.stringify(BackupFile.make(%1, new Date()).configuration)")
                                .arg(QString::fromUtf8(model)))
                       .toString()
                       .toUtf8())
            .object();
    }
    QJsonObject savedBackup() {
        QFile file(dialogs->answer);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("configuration").toObject();
    }
    QStringList sentBy(const QString &selector) {
        return harness->sentBy([&] { harness->click(selector); });
    }

private slots:
    void initTestCase() { useShortProtocolTimings(1000, 50); }
    void cleanup() { harness.reset(); }

    // Completion words in a record, then a pause: the read waits for the rest.
    void aPausingUnitIsReadWhole_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("English, LF, analog alarm")
            << int(UnitLanguage::English) << int(LineBreaks::Lf) << QByteArray("SENT OK");
        QTest::newRow("Italian, CR LF, digital alarm")
            << int(UnitLanguage::Italian) << int(LineBreaks::CrLf) << QByteArray("COMANDO POMPA");
    }
    void aPausingUnitIsReadWhole() {
        QFETCH(int, language);
        QFETCH(int, breaks);
        QFETCH(QByteArray, text);
        connectToPausingUnit(UnitLanguage(language), LineBreaks(breaks), text);
        QCOMPARE(harness
                     ->js("[TR850.tr850.dis.length, TR850.tr850.dos.length, "
                          "TR850.tr850.espansioni.length, TR850.tr850.allarmiDi.length].join()")
                     .toString(),
                 QString("4,4,2,2"));
        QCOMPARE(harness->js("TR850.tr850.rs485.baudrate").toString(), QString("3"));
        QCOMPARE(harness
                     ->js("[TR850.tr850.allarmiAi[0].messaggio, TR850.tr850.allarmiDi[0]"
                          ".messaggio, TR850.tr850.dos[0].etichetta, TR850.tr850.dos[0].mnem1, "
                          "TR850.tr850.eseguiComando.comando].join('|')")
                     .toString(),
                 QString("COMMAND SENT OK|FINE COMANDO POMPA|REMOTE_COMMAND|OK|COMANDO ESEGUITO"));
        QVERIFY(harness->open("io.html"));
        QVERIFY(harness->waitFor("$('#tableIo tr').length === 10"));
    }

    // The unit refuses the deletion: the read back shows both modules, and the page says so.
    void aRefusedDeletionIsNotTaken() {
        connectToPausingUnit(UnitLanguage::English, LineBreaks::Lf, "SENT OK");
        harness->js("TR850.password = '9999'; TR850._save();");
        QVERIFY(harness->open("expansions.html"));
        QVERIFY(harness->click("#deleteAllExpansions"));
        QVERIFY(harness->waitForDialog("#modalDeleteAll"));
        QCOMPARE(sentBy("#modalDeleteAllYes"), QStringList({"EXPDEL 9999", "DEVCONF $$$$"}));
        QCOMPARE(harness->unit().configuration().espansioni.size(), 2);
        QVERIFY(harness->waitFor("$('#pageError').is(':visible')"));
        QVERIFY2(harness->text("#pageError").startsWith("The unit did not take"),
                 qPrintable(harness->text("#pageError")));
        QVERIFY(!harness->isVisible("#command_sent_ok"));
        QCOMPARE(harness->js("TR850.tr850.espansioni.length").toInt(), 2);
        QCOMPARE(harness->js("$('#tableEspansioni tr').length").toInt(), 2);
        harness->screenshot("expansions_delete_refused_en");
    }

    // A backup right after Connect holds the unit as it is then, changed since the read too:
    // nothing of the first read reaches the second.
    void aBackupRightAfterConnectIsTheUnit() {
        connectToPausingUnit(UnitLanguage::English, LineBreaks::Lf, "SENT OK");
        harness->unit().configuration().nome = QStringLiteral("CHANGED");
        harness->unit().configuration().rs485.baudrate = QStringLiteral("5");
        QVERIFY(harness->open("backup.html"));
        QCOMPARE(sentBy("#saveBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QCOMPARE(savedBackup(), unitAsBackup());
    }

    // Read, kept in a backup, put back on a unit reset meanwhile: every text whole.
    void textsWithCompletionWordsRoundTrip() {
        connectToPausingUnit(UnitLanguage::Italian, LineBreaks::CrLf, "COMANDO POMPA");
        QVERIFY(harness->open("backup.html"));
        QCOMPARE(sentBy("#saveBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        const QJsonObject saved = savedBackup();
        QCOMPARE(saved, unitAsBackup());

        UnitConfiguration &unit = harness->unit().configuration();
        unit.allarmiAi[0].messaggio = QStringLiteral("X");
        unit.allarmiDi[0].messaggio = QStringLiteral("Y");
        unit.dos[0].etichetta = QStringLiteral("Z");
        unit.eseguiComando.comando = QStringLiteral("W");
        QCOMPARE(sentBy("#restoreBackup"), QStringList{"DEVCONF $$$$"});
        QVERIFY(harness->waitFor("$('#backupDiff tbody tr').length > 0"));
        const QStringList sent = sentBy("#applyBackup");
        QVERIFY2(sent.contains("ALLARMEAI 1234 1 A 900 H 10 1 1 COMMAND SENT OK") &&
                     sent.contains("ALLARMEDI 1234 1 H 0 FINE COMANDO POMPA") &&
                     sent.contains("CONF DO 1234 1 REMOTE_COMMAND OPEN Off OK 0 0"),
                 qPrintable(sent.join('\n')));
        QVERIFY(harness->waitFor("$('#backupOutcome').is(':visible')"));
        QCOMPARE(harness->text("#command_sent_ok span"), QString("Restored and checked"));
        QCOMPARE(unitAsBackup(), saved);
    }

    // A unit that leaves out what it may: every page works with it, and what it left out is
    // never sent.
    void aTerseUnitIsReadAndSaved() {
        PageHarness::Options options;
        options.behaviour = UnitBehaviour::profile("terse");
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
        QCOMPARE(harness
                     ->js("[typeof TR850.tr850.segnale, TR850.tr850.soloModem, "
                          "typeof TR850.tr850.dis[2].enable, TR850.tr850.termostato[0].stato]"
                          ".join()")
                     .toString(),
                 QString("undefined,0,undefined,..."));
        harness->js("$('#nome').val('CASA_9')");
        QCOMPARE(harness->sentBy([&] { harness->click("#saveBasic"); }),
                 QStringList({"NOME 1234 CASA_9", "DEVCONF $$$$"}));
        QVERIFY(harness->waitFor("$('#command_sent_ok').is(':visible')"));
        QCOMPARE(harness->unit().configuration().nome, QString("CASA_9"));
        QVERIFY(harness->open("io.html"));
        QVERIFY(harness->waitFor("$('#tableIo tr').length === 10"));
    }
};

TR850_TEST_MAIN(TestReplies)
#include "test_e2e_replies.moc"
