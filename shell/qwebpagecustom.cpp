/*
 * Adapts the web engine's page to the shell: it decides which links stay in the window, answers
 * file inputs and logs script messages. Values handed to a page as script source go through
 * toScriptStringLiteral(), so that their characters cannot end the literal early.
 */
#include "qwebpagecustom.h"

#include "diagnostics.h"
#include "filedialogs.h"
#include "textfiles.h"

#include <QDesktopServices>
#include <QNetworkRequest>
#include <QWebFrame>

QWebPageCustom::QWebPageCustom(QObject *parent)
    : QWebPage(parent), dialogs(std::make_shared<NativeFileDialogs>()) {}

void QWebPageCustom::setFileDialogs(std::shared_ptr<FileDialogs> replacement) {
    dialogs = std::move(replacement);
}

bool QWebPageCustom::acceptNavigationRequest(QWebFrame *, const QNetworkRequest &request,
                                             NavigationType) {
    const QUrl url = request.url();
    qCDebug(lcPage) << url;
    if (url.scheme() == QLatin1String("qrc"))
        return true;
    // Web and mail links belong to the desktop's own programs; the window keeps its page.
    QDesktopServices::openUrl(url);
    return false;
}

// The suggested name is only logged. The path is set as a global of the main frame, whichever
// frame asked, and before returning, so it is in place when the engine acts on the choice.
QString QWebPageCustom::chooseFile(QWebFrame *, const QString &suggestedFile) {
    qCDebug(lcPage) << "chooseFile" << suggestedFile;
    const QString path = TextFiles::chooseToOpen(*dialogs, TextFiles::kFirmwareImage);
    qCDebug(lcPage) << "path =" << path;
    // The file input itself never reveals the full path to the page.
    mainFrame()->evaluateJavaScript(
        QStringLiteral("window.QWebPageCustomFilePath = %1;").arg(toScriptStringLiteral(path)));
    return path;
}

void QWebPageCustom::javaScriptConsoleMessage(const QString &message, int lineNumber,
                                              const QString &sourceID) {
    qCDebug(lcPage) << "[" << sourceID << ":" << lineNumber << "]" << message;
}

QString toScriptStringLiteral(const QString &text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            literal += QLatin1Char('\\') + c;
        else if (code < 0x20 || code == 0x2028 || code == 0x2029 || code == 0x7F)
            literal += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    return literal + QLatin1Char('"');
}
