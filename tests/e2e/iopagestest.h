#pragma once

#include "pageharness.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>

// What the tests of the input and output pages share: one tool and simulated unit per
// firmware language serve a whole test class, each test starting from the unit's factory
// configuration; and the steps a technician takes on these pages.
class IoPagesTest : public QObject {
protected:
    // The tool connected to a unit with this firmware language, the unit back to its factory
    // configuration and the tests' behaviour, with the test's changes. The page still holds the
    // last reading: a test reads the unit itself, or opens the I/O page, which does.
    bool use(UnitLanguage language,
             const std::function<void(UnitConfiguration &)> &prepare = nullptr);
    bool readUnit();
    // A save's commands followed by the reading that checks them against the unit.
    static QStringList checked(QStringList commands);
    // The last save went through: the unit holds what was sent.
    bool taken();
    // A click that leads to another page of the bundle; true once that page is ready.
    bool clickTo(const QString &selector, const QString &page);
    // The I/O page with its first reading of the unit done.
    bool openOverview();
    // "Refresh values" on the I/O page: what it sent.
    QStringList refresh();
    // The I/O table's rows, each as class|number|name|value|quick cells' texts.
    QStringList rows();
    // Opens a page after the local storage keys that lead there: {key, value, ...}.
    bool openWith(const QString &page, const QStringList &keys);
    struct Visit {
        QString page; // "ai"
        QString shot; // the screenshot's name, to which "_it" is added
        QStringList keys;
    };
    // The language menu set to Italian, then each page opened and saved as a screenshot.
    bool screenshotsInItalian(const QList<Visit> &visits);

    QString focused();
    QString modelJson(const QString &path);
    bool onPage(const QString &page);
    void closeTools();

    PageHarness *h = nullptr;

private:
    std::map<UnitLanguage, std::unique_ptr<PageHarness>> harnesses;
};
