/*
 * Feeds request lines to maskPassword and compares the whole text that comes back, so a change
 * anywhere outside the password fails too. One table holds commands with a password right after
 * the command word, the other holds lines that must come back unchanged.
 */
#include "requestmask.h"
#include "testsupport.h"

// Which requests carry the unit password, and that only the password is hidden.
class TestRequestMask : public QObject {
    Q_OBJECT

private slots:
    void masksPasswordOfConfigurationCommands_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("shown");

        // Some commands are two words long, such as CONF AI, and there the password is the third
        // token and not the second.
        const QStringList carrying = {
            "NOME",          "NAME",    "NUMERO",       "NUMBER",      "CENTRO",     "CENTER",
            "ALLARMI",       "ALARM",   "RESETALLARMI", "RESETALARM",  "CONFERMA",   "CONFIRM",
            "ABILITATUTTI",  "ALL",     "STATOBOOT",    "BOOT",        "SOLOMODEM",  "MODEMONLY",
            "ESEGUICOMANDO", "RUN",     "SETPORT",      "DEFAULT",     "NUOVO",      "ADD",
            "CANCELLA",      "DELETE",  "SQUILLO",      "ONRING",      "RING",       "CONF AI",
            "CONF DI",       "CONF DO", "SETTERM",      "SETTHERM",    "ALLARMEAI",  "ALARMAI",
            "CONTATORE",     "COUNTER", "ALLARMEDI",    "ALARMDI",     "ESPADD",     "EXPADD",
            "ESPDEL",        "EXPDEL",  "KM740SETCFG",  "KM740REQCFG", "KM740GETCFG"};
        // For CONF AI the request is "CONF AI 1234 1 ON" and the expected text "CONF AI **** 1
        // ON". The mask is four stars whatever the password's length, as the five-digit row below
        // shows.
        for (const QString &word : carrying) {
            QTest::newRow(qPrintable(word)) << word + " 1234 1 ON" << word + " **** 1 ON";
        }
        // The password alone, as the last token (DEFAULT, ESPDEL, KM740GETCFG).
        QTest::newRow("password last") << "DEFAULT 98765"
                                       << "DEFAULT ****";
        // Free text after the password keeps its spaces exactly.
        QTest::newRow("free text") << "ALLARMEDI 1234 1 H 0 porta  aperta"
                                   << "ALLARMEDI **** 1 H 0 porta  aperta";
        // Typed in the console: any letter case, extra blanks.
        QTest::newRow("lower case") << "nome 1234 casa"
                                    << "nome **** casa";
        // The blanks before, between and after the words all survive, so the password has to be
        // replaced in place; splitting the line and joining it again would lose them.
        QTest::newRow("blanks") << "  CONF   AI  1234 1"
                                << "  CONF   AI  **** 1";
    }
    void masksPasswordOfConfigurationCommands() {
        QFETCH(QString, request);
        QFETCH(QString, shown);
        QCOMPARE(maskPassword(request), shown);
    }

    // Several rows sit close to a masked command. CONF needs AI, DI or DO after it, NOMEX and
    // ALLARMIX only begin like a known word, and NOME alone has no password to hide. An empty
    // request stays empty.
    void leavesOtherRequestsAlone_data() {
        QTest::addColumn<QString>("request");
        for (const char *request :
             {"ON 1", "OFF 2", "START 1", "STOP 1", "TERMOSTATO 1 ON", "THERM 1 OFF",
              "MESSTERM 1 ON", "MESSTHERM 1 ON", "STATO", "STAT", "DEVCONF $$$$", "",
              "_upgrade_fw /home/tech/fw.mhx", "CONF 1234", "NOMEX 1234", "NOME", "ALLARMIX 1234"})
            QTest::newRow(request) << QString::fromLatin1(request);
    }
    void leavesOtherRequestsAlone() {
        QFETCH(QString, request);
        QCOMPARE(maskPassword(request), request);
    }
};

TR850_TEST_MAIN(TestRequestMask)
#include "test_requestmask.moc"
