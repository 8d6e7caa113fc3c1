/*
 * Appends hand-listed ports to those of an optional system enumerator and numbers the changes, so
 * that a caller can compare marks instead of listings. The mutex guards the list and the number;
 * the system is asked before it is taken.
 */
#include "simulatedportenumerator.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

SimulatedPortEnumerator::SimulatedPortEnumerator(std::shared_ptr<const PortEnumerator> system)
    : system(std::move(system)) {}

QList<PortDescription> SimulatedPortEnumerator::ports() const {
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        ++mainThreadCalls;
    QList<PortDescription> result = system ? system->ports() : QList<PortDescription>();
    QMutexLocker lock(&mutex);
    return result + listed;
}

QByteArray SimulatedPortEnumerator::changeMark() const {
    // "-" stands in for a missing system, since an empty mark means that there is none: after
    // three changes the mark is "-/3".
    const QByteArray systemMark = system ? system->changeMark() : QByteArray("-");
    if (systemMark.isEmpty())
        return QByteArray();
    QMutexLocker lock(&mutex);
    return systemMark + '/' + QByteArray::number(generation);
}

void SimulatedPortEnumerator::addPort(const PortDescription &port) {
    QMutexLocker lock(&mutex);
    listed << port;
    ++generation;
}

void SimulatedPortEnumerator::removePort(const QString &systemLocation) {
    QMutexLocker lock(&mutex);
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = listed.size() - 1; i >= 0; --i) {
        if (listed.at(i).systemLocation == systemLocation)
            listed.removeAt(i);
    }
    ++generation;
}
