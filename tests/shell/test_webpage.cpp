/*
 * Puts a QWebPageCustom into a real QWebView and checks it from outside: which links reach the
 * desktop, which path lands in window.QWebPageCustomFilePath, what the log holds. Page and view
 * are built afresh for each test row, while the desktop handler lives through the whole run. Tests
 * load their HTML through show(), then act by mouse click or script. The file chooser tests need
 * an element with the id "file" on the page.
 */
#include "qwebpagecustom.h"
#include "scripteddialogs.h"
#include "shellsettings.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

namespace {

// Stands in for the desktop's browser and mail program.
class DesktopHandler : public QObject {
    Q_OBJECT

public:
    // Keeps the order of arrival. It outlives a single row, so init() empties it.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by its name, so a rename must be repeated in
    // initTestCase().
    void open(const QUrl &url) { opened << url; }
};

// Serves as base address for the HTML given to show(), so relative links resolve against it and
// the expected log lines carry it.
const QUrl kPageUrl("qrc:/webpage-test.html");

} // namespace

// Navigation policy, the file chooser and the script console of the pages' web page object.
class TestWebPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QWebPageCustom> page;
    std::unique_ptr<QWebView> view;
    DesktopHandler desktop;

    // A failing QVERIFY leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void show(const QString &html) {
        // The spy exists before setHtml(), as the load may finish inside that call; waiting for a
        // further signal would then run into the time limit.
        QSignalSpy loaded(view.get(), &QWebView::loadFinished);
        view->setHtml(html, kPageUrl);
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
    }

    // Clicks the file input like a user and answers the dialog that opens.
    QString chooseWith(const std::function<void(QFileDialog *)> &answer) {
        // Returns window title and name filters, as in "Open file | Mhx (*.mhx)". The answer is
        // armed before the click, and the title is read straight after it, so the dialog has to be
        // dealt with while the click runs.
        QString title;
        FileDialogAnswer answering([&](QFileDialog *dialog) {
            title = dialog->windowTitle() + " | " + dialog->nameFilters().join(";");
            answer(dialog);
        });
        // The geometry is in document coordinates, which match those of the view only while the
        // page is not scrolled.
        const QRect input = view->page()->mainFrame()->findFirstElement("#file").geometry();
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, input.center());
        return title;
    }

private slots:
    void initTestCase() {
        // Handlers are registered for the whole process, so cleanupTestCase() takes them off while
        // the desktop object still exists.
        QDesktopServices::setUrlHandler("https", &desktop, "open");
        QDesktopServices::setUrlHandler("mailto", &desktop, "open");
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("mailto");
    }
    void init() {
        page = std::make_unique<QWebPageCustom>();
        view = std::make_unique<QWebView>();
        view->setPage(page.get());
        view->resize(800, 600);
        view->show();
        desktop.opened.clear();
    }
    void cleanup() {
        // The page belongs to its unique_ptr, not to the view: it is detached first, then the view
        // goes, then the page.
        view->setPage(nullptr);
        view.reset();
        page.reset();
    }

    // A row whose shown address is kPageUrl expects the link to be held back; an empty toDesktop
    // expects nothing to be handed out.
    void keepsBundlePagesInsideAndSendsTheRestToTheDesktop_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QUrl>("shown");
        QTest::addColumn<QUrl>("toDesktop");
        // The relative target resolves against qrc:/webpage-test.html, which gives
        // qrc:/tutorial.html.
        QTest::newRow("bundle page") << "tutorial.html" << QUrl("qrc:/tutorial.html") << QUrl();
        QTest::newRow("web") << "https://www.example.com/tr850" << kPageUrl
                             << QUrl("https://www.example.com/tr850");
        QTest::newRow("mail") << "mailto:support@example.com" << kPageUrl
                              << QUrl("mailto:support@example.com");
    }
    void keepsBundlePagesInsideAndSendsTheRestToTheDesktop() {
        QFETCH(QString, target);
        QFETCH(QUrl, shown);
        QFETCH(QUrl, toDesktop);
        show(QString("<a id='link' href='%1'>link</a>").arg(target));
        // Both spies start after show(), so the load of the test page itself is not counted.
        QSignalSpy started(view.get(), &QWebView::loadStarted);
        QSignalSpy finished(view.get(), &QWebView::loadFinished);
        // A followed link is let through or held back while the click runs: once it has run,
        // a load has started or none will.
        evaluate(view.get(), "document.getElementById('link').click()");
        const bool kept = shown == kPageUrl;
        QCOMPARE(started.count(), kept ? 0 : 1);
        if (!kept)
            QVERIFY(!finished.isEmpty() || finished.wait(kConditionLimitMs));
        QCOMPARE(view->url(), shown);
        // The bundle row compares with an empty list, which also proves that a link followed
        // inside does not go to the desktop as well.
        QCOMPARE(desktop.opened, toDesktop.isEmpty() ? QList<QUrl>() : QList<QUrl>{toDesktop});
    }

    void handsThePageTheFullPathOfTheChosenFile() {
        QTemporaryDir dir;
        // The apostrophe and the space are there on purpose: the path has to reach the script
        // unchanged, even with a character that could end a string literal.
        const QString path = dir.filePath("it's fw.mhx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        show("<input type='file' id='file'>");
        const QString dialog = chooseWith([&](QFileDialog *d) {
            // Typed as a user types it, the full path in the file name box.
            auto *name = d->findChild<QLineEdit *>("fileNameEdit");
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QCOMPARE(dialog, QString("Open file | Mhx (*.mhx)"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(view.get(), "window.QWebPageCustomFilePath").toString() == path;
            },
            5000));

        // Cancelling afterwards empties the path.
        chooseWith([](QFileDialog *d) { d->reject(); });
        // The strict comparison is made in the script because an undefined variable would also
        // become an empty string through toString().
        QVERIFY(QTest::qWaitFor(
            [&] { return evaluate(view.get(), "window.QWebPageCustomFilePath === ''").toBool(); },
            5000));
    }

    // The image's dialog starts in the folder the last image was chosen in, in this run or
    // an earlier one: the home folder the first time.
    void theImageDialogStartsWhereTheLastImageWas() {
        // Without this, a folder remembered by an earlier test would replace the home folder as
        // the first start.
        QSettings(ShellSettings::kOrganisation, ShellSettings::kApplication)
            .remove("fileDialogFolders");
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        page->setFileDialogs(dialogs);
        show("<input type='file' id='file'>");
        QTemporaryDir dir;
        // The file is never created: the scripted dialogs hand back this path as their answer.
        dialogs->answer = dir.filePath("tr850 2.2.mhx");
        const QRect input = view->page()->mainFrame()->findFirstElement("#file").geometry();
        // The first click should start in the home folder and choose a file in dir; the second
        // should then start in dir.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, input.center());
        QVERIFY(QTest::qWaitFor([&] { return dialogs->startedIn.size() == 2; }, 5000));
        QCOMPARE(dialogs->startedIn, QStringList({QDir::homePath(), dir.path()}));
        QCOMPARE(evaluate(view.get(), "window.QWebPageCustomFilePath").toString(), dialogs->answer);
    }

    void logsScriptConsoleAndErrors() {
        // Capturing begins before show(), since the script runs while the page loads.
        LogCapture log;
        show("<script>\nconsole.log('hello');\nnoSuchFunction();\n</script>");
        const int hello = log.lines().indexOf("[ \"qrc:/webpage-test.html\" : 2 ] \"hello\"");
        QVERIFY(hello >= 0);
        QCOMPARE(log.categories().at(hello), QString("tr850.page"));
        bool errorLogged = false;
        // Only the place and the function's name are compared, so the engine may word its error as
        // it likes.
        for (const QString &line : log.scriptErrors())
            errorLogged |= line.startsWith("[ \"qrc:/webpage-test.html\" : 3 ]") &&
                           line.contains("noSuchFunction");
        QVERIFY2(errorLogged, qPrintable(log.scriptErrors().join('\n')));
    }

    void quotesAnyTextForScripts_data() {
        QTest::addColumn<QString>("text");
        // The texts hold what could end or alter a literal: backslashes, both quotes, line breaks,
        // a closing script tag, and U+2028 and U+2029, which older JavaScript treats as line ends
        // inside strings.
        for (const char *text : {"", "C:\\fw\\it's.mhx", "say \"hi\"", "line\nbreak\r", "tab\there",
                                 "</script>", "\xe2\x80\xa8 and \xe2\x80\xa9", "caffè"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void quotesAnyTextForScripts() {
        QFETCH(QString, text);
        show("<p>x</p>");
        // A round trip: the quoted text, evaluated as an expression, must give back exactly the
        // text that went in.
        QCOMPARE(evaluate(view.get(), "(" + toScriptStringLiteral(text) + ")").toString(), text);
    }
};

TR850_TEST_MAIN(TestWebPage)
#include "test_webpage.moc"
