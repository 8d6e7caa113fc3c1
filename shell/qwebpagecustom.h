#pragma once

#include <QWebPage>

// The page object of both windows: keeps navigation inside the bundle, hands file inputs the
// full path of the chosen firmware image, and sends the pages' script console to the log.
class QWebPageCustom : public QWebPage {
    Q_OBJECT

public:
    explicit QWebPageCustom(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    QString chooseFile(QWebFrame *parentFrame, const QString &suggestedFile) override;
    void javaScriptConsoleMessage(const QString &message, int lineNumber,
                                  const QString &sourceID) override;
};

// A script string literal holding exactly `text`, quotes, backslashes and line breaks included.
QString toScriptStringLiteral(const QString &text);
