#pragma once

#include "protocoltimings.h"
#include "unitbehaviour.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Gives a test process its own settings store, web storage and home folder, so no test
// reads or writes the user's. Create it before the application object.
class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    QString path() const { return home.path(); }

private:
    QTemporaryDir home;
};

// Catches the program's debug lines (and the pages' script console, which goes there too).
// Create it once the test runner has started (in a test function or initTestCase): the
// runner installs its own message handler when it starts and would replace this one.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    QStringList categories() const; // the logging category of each line, in the same order
    bool contains(const QString &text) const;
    QStringList scriptErrors() const; // lines that the pages' script console wrote
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    static LogCapture *active;
    mutable QMutex mutex;
    QStringList captured;
    QStringList capturedCategories;
    QtMessageHandler previous;
};

// The simulated unit's behaviour the page tests run against: the profile that the
// environment's TR850_TEST_UNIT_PROFILE names ("paged-slow", ...), the strict unit without it.
// An unknown name stops the test process.
UnitBehaviour unitBehaviourForTests();

// A firmware image's lines, without their breaks.
QList<QByteArray> linesOf(const QByteArray &image);

// How long a test waits for a condition (QTest::qWaitFor) before it counts as failed.
constexpr int kConditionLimitMs = 10000;

// Shortens the protocol waits for this test process.
void useShortProtocolTimings(int replyWindowMs = 600, int discardPauseMs = 100);
// Makes the worker's watch of the ports look every watchIntervalMs, for this test process.
void useShortPortWatch(int watchIntervalMs);
// The firmware upgrade's waits cut to a few milliseconds, with reply windows that still leave
// room for a simulated unit sharing the GUI thread.
UpgradeTimings shortUpgradeTimings();
void useUpgradeTimings(const UpgradeTimings &timings);

// A transport or simulated-unit test's main(): an isolated environment first, then the
// application object, with no window system.
#define TR850_UNIT_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char *argv[]) {                                                             \
        IsolatedEnvironment environment;                                                           \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
