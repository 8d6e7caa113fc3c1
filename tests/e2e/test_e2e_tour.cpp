#include "pageharness.h"
#include "protocoltimings.h"
#include "testsupport.h"

// Every page at the size of a common laptop screen, in each language, with the unit read:
// the outcome bar covers nothing of the page, a tab row stays one row, and each page is saved
// as a screenshot to be looked at (tour_<page>_<language>.png).
class TestTour : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

private slots:
    void initTestCase() {
        useShortProtocolTimings(600, 50);
        PageHarness::Options options;
        options.screenshotEachPage = false;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QVERIFY(harness->connect());
        harness->window().resize(1366, 768);
    }
    void cleanupTestCase() { harness.reset(); }

    void everyPageInEveryLanguage_data() {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "it", "de"})
            QTest::newRow(language) << QString(language);
    }
    void everyPageInEveryLanguage() {
        QFETCH(QString, language);
        QVERIFY(harness->chooseLanguage(language));
        for (const QString &page : bundlePages()) {
            if (page == "console.html")
                continue;
            QVERIFY2(harness->open(page), qPrintable(page));
            QVERIFY(harness->waitForIdle());
            const QString name = QString(page).remove(".html");
            QVERIFY2(harness
                         ->js("$('#outcomeBar').length === 0 || $('#head-content').offset().top >= "
                              "$('#outcomeBar').offset().top + $('#outcomeBar').outerHeight()")
                         .toBool(),
                     qPrintable(page));
            QVERIFY2(harness
                         ->js("(function () { var tops = $('#head-content .nav-pills > li')"
                              ".map(function () { return $(this).offset().top; }).get();"
                              "  return tops.every(function (t) { return t === tops[0]; }); })()")
                         .toBool(),
                     qPrintable(page));
            harness->screenshot("tour_" + name + "_" + language);
        }
    }
};

TR850_TEST_MAIN(TestTour)
#include "test_e2e_tour.moc"
