/*
 * Lets the user pick a single path to write or to read through Qt's modal file dialogs, with no
 * parent window.
 */
#include "filedialogs.h"

#include <QFileDialog>

QString NativeFileDialogs::saveFileName(const QString &title, const QString &suggestedPath,
                                        const QString &filter, const QString &suffix) {
    // Built by hand, since the static QFileDialog::getSaveFileName() has no parameter for a
    // default suffix.
    QFileDialog dialog(nullptr, title, suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString NativeFileDialogs::openFileName(const QString &title, const QString &folder,
                                        const QString &filter) {
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}
