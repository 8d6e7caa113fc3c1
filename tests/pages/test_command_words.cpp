// Every command word the pages can send is one the unit knows, in each firmware language: the
// pages' own word table, read in the real web engine after the pages read a unit of that
// language, held against the simulated unit's command set.
#include "pageharness.h"
#include "testsupport.h"
#include "unitfirmware.h"

#include <memory>

Q_DECLARE_METATYPE(UnitLanguage)

class CommandWordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesSendOnlyWordsTheUnitKnows_data();
    void pagesSendOnlyWordsTheUnitKnows();

private:
    // Made in initTestCase: the test runner installs its own message handler when it starts.
    std::unique_ptr<LogCapture> capture;
};

void CommandWordsTest::initTestCase() {
    capture = std::make_unique<LogCapture>();
    useShortProtocolTimings();
}

void CommandWordsTest::pagesSendOnlyWordsTheUnitKnows_data() {
    QTest::addColumn<UnitLanguage>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("Italian") << UnitLanguage::Italian << QStringLiteral("IT");
    QTest::newRow("English") << UnitLanguage::English << QStringLiteral("EN");
}

void CommandWordsTest::pagesSendOnlyWordsTheUnitKnows() {
    QFETCH(UnitLanguage, language);
    QFETCH(QString, code);
    PageHarness::Options options;
    options.language = language;
    PageHarness harness(options);
    QVERIFY(harness.start());
    QVERIFY(harness.connect());
    QCOMPARE(harness.js(QStringLiteral("TR850.tr850.versione.lang")).toString(), code);

    // Each word of the table as the pages build it for the unit just read.
    const QStringList sent =
        harness
            .js(QStringLiteral("Object.keys(TR850._words).map(function (word) {"
                               "  return TR850._c(word); })"))
            .toStringList();
    QVERIFY(!sent.isEmpty());

    const UnitFirmware firmware(language, LineBreaks::Lf);
    const QStringList known =
        firmware.passwordCommands() + firmware.plainCommands() + firmware.inputModeWords();
    QStringList unknown;
    for (const QString &word : sent) {
        if (!known.contains(word))
            unknown << word;
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("words the unit does not know: ") +
                                           unknown.join(QStringLiteral(", "))));
}

TR850_TEST_MAIN(CommandWordsTest)
#include "test_command_words.moc"
