#pragma once

#include <QWebPage>
#include <memory>

class FileDialogs;

// The page object of both windows: keeps navigation inside the bundle, hands file inputs the
// full path of the chosen firmware image, and sends the pages' script console to the log.
class QWebPageCustom : public QWebPage {
    Q_OBJECT

public:
    explicit QWebPageCustom(QObject *parent = nullptr);
    // The dialog through which a file input chooses its image: the native one, unless tests
    // put in their own.
    void setFileDialogs(std::shared_ptr<FileDialogs> replacement);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;
    QString chooseFile(QWebFrame *parentFrame, const QString &suggestedFile) override;
    void javaScriptConsoleMessage(const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    std::shared_ptr<FileDialogs> dialogs;
};

// A script string literal holding exactly `text`, quotes, backslashes and line breaks included.
QString toScriptStringLiteral(const QString &text);
