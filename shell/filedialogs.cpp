/*
 * Runs Qt's own modal file choosers without a parent window and hands back the chosen path, empty
 * on cancel; the open dialog starts in the user's documents folder.
 */
#include "filedialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

QString NativeFileDialogs::saveFileName(const QString &title, const QString &suggestedPath,
                                        const QString &filter) {
    return QFileDialog::getSaveFileName(nullptr, title, suggestedPath, filter);
}

QString NativeFileDialogs::openFileName(const QString &title, const QString &filter) {
    return QFileDialog::getOpenFileName(
        nullptr, title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        filter);
}
