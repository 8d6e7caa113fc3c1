/*
 * Starts the application as on a first run and walks through the tutorial page: its steps, the
 * dimming that guides the eye, the language switch and the ways out. Each test begins with
 * firstStart, which leaves the tutorial open in English with a script helper installed for
 * measuring opacity. shownStep and opacities then read the page's state after each click, and
 * settled has to come before opacities, since a fade in progress gives values in between. Finish,
 * Skip and a restart must each end on the general page.
 */
#include "console_window.h"
#include "consoleview.h"
#include "pageharness.h"
#include "shellsettings.h"
#include "testsupport.h"

#include <QSettings>

namespace {

// How opaque an element looks: its own opacity times its ancestors'.
const char *const kOpacityScript =
    "window.opacityOf = function (selector) {"
    "  var opacity = 1;"
    "  for (var e = $(selector)[0]; e && e.nodeType === 1; e = e.parentNode)"
    "    opacity *= parseFloat(getComputedStyle(e).opacity);"
    "  return Math.round(opacity * 100) / 100; };";

} // namespace

// The tutorial as a first-time user meets it.
class TestTutorial : public QObject {
    Q_OBJECT

    std::unique_ptr<PageHarness> harness;

    // The language is fixed because later checks compare texts. The opacity helper is a global of
    // the loaded page, so it is gone after leaving the tutorial.
    void firstStart() {
        PageHarness::Options options;
        options.firstStart = true;
        options.screenshotEachPage = false;
        harness = std::make_unique<PageHarness>(options);
        QVERIFY(harness->start());
        QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
        QVERIFY(harness->chooseLanguage("en"));
        harness->js(kOpacityScript);
    }
    // Joins the ids of the visible steps and strips the word: "step2" becomes 2. Two visible steps
    // would give "1,2", which is no number and so reads as 0, as does no visible step.
    int shownStep() {
        return harness->js("$('[id^=step]:visible').map(function () { return this.id; }).get()")
            .toStringList()
            .join(',')
            .remove("step")
            .toInt();
    }
    // Waits until the fades of the highlight have ended.
    bool settled() { return harness->waitFor("$(':animated').length === 0"); }
    // One string in a fixed order, so a single comparison covers all five parts of the frame and a
    // failure prints them together.
    QString opacities() {
        return harness
            ->js("['#page_top_bar', '#menu', '#head-content', '#footer', '#content-page']"
                 ".map(opacityOf).join(' ')")
            .toString();
    }

private slots:
    void cleanup() { harness.reset(); }

    void firstStartShowsItAndSwitchesItOff() {
        firstStart();
        // Opens the same store as the application, by the same organisation and application names,
        // to see what showing the tutorial has written there.
        QSettings settings(ShellSettings::kOrganisation, ShellSettings::kApplication);
        QCOMPARE(settings.value("showTutorialOnStart"), QVariant(false));
        // It talks to no unit: no port dialog, no link client.
        QVERIFY(harness->js("typeof SL === 'undefined' && $('.modal').length === 0").toBool());
        // The setting alone proves little; a second start has to act on it and go straight to the
        // general page.
        QVERIFY(harness->restart());
        QCOMPARE(harness->window().url(), QUrl("qrc:/general_basic.html"));
    }

    // Top bar, menu, heading, footer, content; 0.5 where dimmed.
    void stepsWithPagerAndHighlight() {
        firstStart();
        QCOMPARE(shownStep(), 0);
        QVERIFY(harness->js("$('#tutorial_prev').parent().hasClass('disabled')").toBool());
        // The click itself succeeds on the disabled button, but the step must stay at 0.
        QVERIFY(harness->click("#tutorial_prev"));
        QCOMPARE(shownStep(), 0);

        // Indexed by step number. Step 1 dims the menu, heading and footer, which leaves the top
        // bar lit; step 2 leaves the menu lit instead. Steps 0, 3 and 4 dim nothing.
        const QStringList highlight{"1 1 1 1 1", "1 0.5 0.5 0.5 1", "0.5 1 0.5 0.5 1", "1 1 1 1 1",
                                    "1 1 1 1 1"};
        // Step 0 is checked as it stands; each later step is reached by one click on Next.
        for (int step = 0; step <= 4; ++step) {
            if (step > 0)
                QVERIFY(harness->click("#tutorial_next"));
            QCOMPARE(shownStep(), step);
            QVERIFY(settled());
            QCOMPARE(opacities(), highlight.at(step));
            harness->screenshot(QString("tutorial_step%1").arg(step));
        }
        // On the last step Finish stands where Next was.
        QVERIFY(!harness->isVisible("#tutorial_next") && harness->isVisible("#tutorial_finish"));
        QVERIFY(!harness->js("$('#tutorial_prev').parent().hasClass('disabled')").toBool());
        // The pictures of step 3 are in the bundle.
        QVERIFY(harness->click("#tutorial_prev"));
        QCOMPARE(shownStep(), 3);
        QVERIFY(harness->isVisible("#tutorial_next") && !harness->isVisible("#tutorial_finish"));
        // An image that failed to load has a natural width of 0, so only pictures really decoded
        // are counted.
        QVERIFY(harness
                    ->js("$('#step3 img').filter(function () { return this.naturalWidth > 0; })"
                         ".length === 3")
                    .toBool());
        // Goes forward to step 4 again, because Finish is hidden on step 3.
        QVERIFY(harness->click("#tutorial_next"));
        QVERIFY(harness->navigate([&] { harness->click("#tutorial_finish"); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/general_basic.html"));
    }

    void languageSwitchKeepsTheStepAndReachesTheConsole() {
        firstStart();
        ConsoleView console(harness->window());
        // The console has a page of its own, which must be loaded before the switch for its labels
        // to show whether the language arrived.
        QVERIFY(console.waitForPage());
        QVERIFY(harness->click("#tutorial_next"));
        QVERIFY(harness->click("#tutorial_next"));
        QVERIFY(settled());
        // The language menu still works on the dimmed top bar.
        QVERIFY(harness->chooseLanguage("it"));
        // Step 2 is the one that dims the top bar; switching there must neither go back to step 0
        // nor leave texts in English.
        QCOMPARE(shownStep(), 2);
        // Only the first 20 characters are compared, enough to tell the language.
        QCOMPARE(harness->text("#step2 p").left(20), QString("Configura le informa"));
        QCOMPARE(harness->text("#tutorial_next"), QString("Avanti"));
        QCOMPARE(console.labels().first(), QString("Ora"));
        harness->screenshot("tutorial_step2_it");
    }

    // The menu and the console and wrench icons are only shown here; Skip leaves.
    void frameLeadsNowhereButSkipLeaves() {
        firstStart();
        QVERIFY(harness->click("#tutorial_next"));
        // One entry of the menu and the two icons. Each click goes through, yet both the address
        // and the step must stay the same.
        for (const char *selector :
             {"#menu li:nth-child(3) a", "#navBarTopRighCorner .icon-eye-open",
              "#navBarTopRighCorner .icon-wrench"}) {
            QVERIFY(harness->click(selector));
            QCOMPARE(harness->window().url(), QUrl("qrc:/tutorial.html"));
            QCOMPARE(shownStep(), 1);
        }
        // Checked after the loop, when the icons have all been clicked.
        QVERIFY(!harness->window().console()->isVisible());
        QVERIFY(harness->navigate([&] { harness->click("#tutorial_skip"); }));
        QCOMPARE(harness->window().url(), QUrl("qrc:/general_basic.html"));
    }
};

TR850_TEST_MAIN(TestTutorial)
#include "test_e2e_tutorial.moc"
