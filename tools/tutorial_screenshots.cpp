// Takes the three pictures of our own pages that the tutorial's App step shows: the general
// page, the inputs and outputs overview and an analog input, in English, from the real main
// window connected to the simulated unit. They are scaled down to twice the width at which
// the tutorial shows them.
//
// Usage: tutorial_screenshots FOLDER   (writes home.png, io.png and configure_ai.png there;
// scripts/tutorial-screenshots.sh builds it and writes into resources/img)
#include "pageharness.h"
#include "testsupport.h"

#include <QDir>
#include <QTextStream>
#include <functional>

namespace {

constexpr int kPictureWidthPx = 440;

struct Picture {
    const char *file;
    // Brings the window to the page and waits until it shows the unit's values.
    std::function<bool(PageHarness &)> show;
};

bool showGeneral(PageHarness &harness) {
    return harness.open(QStringLiteral("general_basic.html")) &&
           harness.waitFor(QStringLiteral("$('#nome').val() !== ''")) && harness.waitForIdle();
}

bool showOverview(PageHarness &harness) {
    return harness.open(QStringLiteral("io.html")) &&
           harness.waitFor(QStringLiteral("$('#tableIo tr.ai').length > 0")) &&
           harness.waitForIdle();
}

// As a user gets there: a click on the first analog input of the overview.
bool showAnalogInput(PageHarness &harness) {
    return showOverview(harness) &&
           harness.navigate([&] { harness.click(QStringLiteral("#tableIo tr.ai td")); }) &&
           harness.waitFor(QStringLiteral("$('#etichetta').val() !== ''")) && harness.waitForIdle();
}

int fail(const QString &message) {
    QTextStream(stderr) << "tutorial_screenshots: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    linkBundle();
    IsolatedEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: tutorial_screenshots FOLDER"));
    const QDir folder(arguments.at(1));
    if (!folder.exists())
        return fail(QStringLiteral("no folder %1").arg(folder.path()));

    useShortProtocolTimings(1000, 50);
    PageHarness::Options options;
    options.screenshotEachPage = false;
    PageHarness harness(options);
    if (!harness.start() || !harness.connect() || !harness.chooseLanguage(QStringLiteral("en")))
        return fail(QStringLiteral("the tool did not connect to the simulated unit"));

    const Picture pictures[] = {
        {"home.png", showGeneral},
        {"io.png", showOverview},
        {"configure_ai.png", showAnalogInput},
    };
    for (const Picture &picture : pictures) {
        const QString path = folder.filePath(QString::fromLatin1(picture.file));
        if (!picture.show(harness))
            return fail(QStringLiteral("the page for %1 did not show the unit's values").arg(path));
        const QImage image = harness.window().grab().toImage().scaledToWidth(
            kPictureWidthPx, Qt::SmoothTransformation);
        if (!image.save(path))
            return fail(QStringLiteral("cannot write %1").arg(path));
        QTextStream(stdout) << path << '\n';
    }
    return 0;
}
