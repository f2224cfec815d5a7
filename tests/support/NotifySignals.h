#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QStringList>

class QSignalSpy;

namespace lumerant::test {

// Spies on every notify signal of an object's own properties, to check that a change announces
// exactly the read-outs it moved, each once.
class AnnouncedChanges
{
public:
    explicit AnnouncedChanges(QObject &object);
    ~AnnouncedChanges();

    // The signals sent since the last call, in alphabetical order; a signal sent more than once is
    // named once per emission, so a test that expects each once also catches one told twice.
    QStringList take();

private:
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

// Runs `change` and names the notify signals of `object`'s own properties that it sent, as take().
QStringList emittedNotifySignals(QObject &object, const std::function<void()> &change);

} // namespace lumerant::test
