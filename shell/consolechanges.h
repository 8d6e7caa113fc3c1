#pragma once

#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVector>

// The console's commands that may have changed the unit's configuration since the main
// window's pages last read it: while there are any, those pages offer to read the unit again.
// They are kept here, for the whole run, so that a page loaded later still offers it; a new
// run reads the unit afresh anyway.
//
// Commands are numbered as they are sent. A page takes the number reached (mark) when it
// starts reading the configuration; once that reading is in place, the commands up to the
// mark are in it, and only those sent while it ran are still pending.
class ConsoleChanges : public QObject {
    Q_OBJECT

public:
    explicit ConsoleChanges(QObject *parent = nullptr);

    // A command with this word went to the unit.
    void commandSent(const QString &word);
    int mark() const { return sentCount; }
    // A reading of the whole configuration that began at `readMark` is in place.
    void readSince(int readMark);
    // The words of the pending commands, each once, in the order they were first sent.
    QStringList words() const;

signals:
    // A command with this word was sent.
    void commandNoted(const QString &word);
    // The commands pending changed: one was sent, or a reading took some in.
    void changed();

private:
    int sentCount = 0;
    QVector<QPair<int, QString>> pending;
};
