/*
 * Drives the tool's pages against a simulated unit for tests that share a harness per firmware
 * language. A test calls use() first: it selects the harness that the other steps reach through h
 * and resets its unit. The steps then act through clicks or page scripts, and several compare or
 * discard the commands sent so far, so leftovers from one step would spoil the next.
 */
#include "iopagestest.h"

#include "testsupport.h"

bool IoPagesTest::use(UnitLanguage language,
                      const std::function<void(UnitConfiguration &)> &prepare) {
    // A reference into the map, so the harness made below is kept for later tests.
    std::unique_ptr<PageHarness> &harness = harnesses[language];
    if (!harness) {
        PageHarness::Options options;
        options.language = language;
        harness = std::make_unique<PageHarness>(options);
        if (!harness->start() || !harness->connect())
            return false;
    }
    h = harness.get();
    // Waits before the reset, so that work left by the previous test cannot touch the fresh
    // configuration.
    if (!h->waitForIdle())
        return false;
    h->unit().useFirmware();
    h->unit().setBehaviour(unitBehaviourForTests());
    h->unit().configuration() = UnitConfiguration::factory(language);
    if (prepare)
        prepare(h->unit().configuration());
    h->takeCommands();
    return true;
}

bool IoPagesTest::readUnit() {
    h->js("TR850.loadConfiguration()");
    // Exactly one dump request must have gone out, and the page's language must match the unit's.
    return h->waitForIdle() && h->takeCommands() == QStringList{"DEVCONF $$$$"} &&
           h->js("TR850.tr850.versione.lang").toString() == h->unit().configuration().lang;
}

QStringList IoPagesTest::checked(QStringList commands) {
    return commands << "DEVCONF $$$$";
}

bool IoPagesTest::taken() {
    return h->isVisible("#command_sent_ok") && !h->isVisible("#pageError");
}

bool IoPagesTest::clickTo(const QString &selector, const QString &page) {
    return h->navigate([&] { h->click(selector); }) && onPage(page);
}

bool IoPagesTest::openOverview() {
    if (!h->open("io.html") || !h->waitForIdle())
        return false;
    h->takeCommands();
    return true;
}

QStringList IoPagesTest::refresh() {
    return h->sentBy([&] { h->click("#stato"); });
}

QStringList IoPagesTest::rows() {
    // Joining inside the callback gives one string per row; jQuery's map would flatten a returned
    // array into separate cells.
    return h
        ->js("$('#tableIo tr').map(function () { var r = $(this); return [this.className, "
             "r.attr('data-n')].concat(r.children('td').map(function () { return "
             "$.trim($(this).text()); }).get()).join('|'); }).get()")
        .toStringList();
}

bool IoPagesTest::openWith(const QString &page, const QStringList &keys) {
    // Stored before the page opens, two entries at a time; a last key without a value is ignored.
    for (int i = 0; i + 1 < keys.size(); i += 2)
        h->js(QString("localStorage.setItem('%1', '%2')").arg(keys.at(i), keys.at(i + 1)));
    return h->open(page + ".html") && h->waitForIdle();
}

bool IoPagesTest::screenshotsInItalian(const QList<Visit> &visits) {
    if (!h->chooseLanguage("it"))
        return false;
    for (const Visit &visit : visits) {
        if (!openWith(visit.page, visit.keys))
            return false;
        h->screenshot(visit.shot + "_it");
    }
    return true;
}

QString IoPagesTest::focused() {
    return h->js("document.activeElement.id").toString();
}

QString IoPagesTest::modelJson(const QString &path) {
    // The result is JSON text, so a string value keeps its quotes.
    return h->js("JSON.stringify(TR850.tr850." + path + ")").toString();
}

bool IoPagesTest::onPage(const QString &page) {
    return h->window().url() == QUrl("qrc:/" + page);
}

void IoPagesTest::closeTools() {
    // Cleared first, since h points into a harness about to be destroyed.
    h = nullptr;
    harnesses.clear();
}
