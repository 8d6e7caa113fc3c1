#include "requestmask.h"
#include "unitfirmware.h"
#include "unitsupport.h"

namespace {
// The command words the simulated unit knows in both firmware languages, those that carry
// the password or those that do not.
QStringList unitCommands(bool carryingPassword) {
    QStringList words;
    for (UnitLanguage language : {UnitLanguage::Italian, UnitLanguage::English}) {
        const UnitFirmware firmware(language, LineBreaks::Lf);
        words << (carryingPassword ? firmware.passwordCommands() : firmware.plainCommands());
    }
    words.removeDuplicates();
    return words;
}
} // namespace

// Which requests carry the unit password, and that only the password is hidden.
class TestRequestMask : public QObject {
    Q_OBJECT

private slots:
    void masksPasswordOfConfigurationCommands_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("shown");

        // Every command on which the unit checks the password.
        const QStringList carrying = unitCommands(true);
        QVERIFY(carrying.size() > 20);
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
        QTest::newRow("blanks") << "  CONF   AI  1234 1"
                                << "  CONF   AI  **** 1";
    }
    void masksPasswordOfConfigurationCommands() {
        QFETCH(QString, request);
        QFETCH(QString, shown);
        QCOMPARE(maskPassword(request), shown);
    }

    // What the unit sends back echoes the request on a line of its own.
    void masksPasswordsEchoedByTheUnit_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("expansion configuration") << "CMD:KM740GETCFG 1234\r\nKM740 10 CFG 5\r\n"
                                                 << "CMD:KM740GETCFG ****\r\nKM740 10 CFG 5\r\n";
        QTest::newRow("command echo, LF") << "CMD:NOME 98765 CASA\nCOMANDO [NOME] ESEGUITO"
                                          << "CMD:NOME **** CASA\nCOMANDO [NOME] ESEGUITO";
        QTest::newRow("after a notice") << "USB VCOMM Connected\r\n  CMD:ALARM 1234 ON\r\n"
                                        << "USB VCOMM Connected\r\n  CMD:ALARM **** ON\r\n";
        QTest::newRow("dump request") << "CMD:DEVCONF $$$$\r\nNOME CASA"
                                      << "CMD:DEVCONF $$$$\r\nNOME CASA";
        QTest::newRow("quick command") << "CMD:STATO\nOUT 1 ON"
                                       << "CMD:STATO\nOUT 1 ON";
        QTest::newRow("not at the start of its line") << "NOME CMD:NOME 1234 X"
                                                      << "NOME CMD:NOME 1234 X";
        QTest::newRow("no echo") << "NOME 1234 CASA"
                                 << "NOME 1234 CASA";
        QTest::newRow("empty") << ""
                               << "";
    }
    void masksPasswordsEchoedByTheUnit() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QCOMPARE(maskEchoedPasswords(reply), shown);
    }

    void leavesOtherRequestsAlone_data() {
        QTest::addColumn<QString>("request");
        // The unit's quick commands carry no password: their arguments stay as typed.
        for (const QString &word : unitCommands(false))
            QTest::newRow(qPrintable(word)) << word + " 1 ON";
        for (const char *request : {"DEVCONF $$$$", "", "_upgrade_fw /home/tech/fw.mhx",
                                    "CONF 1234", "NOMEX 1234", "NOME", "ALLARMIX 1234"})
            QTest::newRow(request) << QString::fromLatin1(request);
    }
    void leavesOtherRequestsAlone() {
        QFETCH(QString, request);
        QCOMPARE(maskPassword(request), request);
    }
};

TR850_UNIT_TEST_MAIN(TestRequestMask)
#include "test_requestmask.moc"
