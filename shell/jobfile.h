#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// The commissioning job in progress, kept as one file of the per-user data folder and
// rewritten after every unit, so that a job outlives a crash or a restart. The page hands
// over and gets back the job's text only; the place is this class's. Results cross to the
// page as maps of texts: `path`, `error` (empty on success) and, for a read, `text` (empty
// when no job is kept).
class JobFile {
public:
    // A job of a few hundred units stays well within it.
    static constexpr qint64 kMaxJobBytes = 4 * 1024 * 1024;

    explicit JobFile(const QString &path = defaultPath());

    // "commissioning-job.json" in the per-user data folder; empty when the platform names none.
    static QString defaultPath();

    // Written whole or not at all: a crash while writing leaves the previous state. A job
    // larger than one that open() reads is refused.
    QVariantMap save(const QString &text) const;
    QVariantMap open() const;
    // The job is over: nothing is offered for resuming at the next start.
    QVariantMap forget() const;
    // The kept job moves to a name of its own beside it, "commissioning-job-aside-" and the
    // local time `now` (a second one in the same second gets "_2"): { path, error }.
    QVariantMap setAside(const QDateTime &now) const;

private:
    QString path;
};
