#include "requestmask.h"
#include "unitsupport.h"
#include "unitfirmware.h"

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
