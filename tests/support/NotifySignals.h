#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

namespace lumerant::test {

// Runs `change` and names the notify signals of `object`'s own properties that it emitted, in
// alphabetical order; a signal emitted more than once is named once per emission, so a test that
// expects each once also catches a read-out told twice.
QStringList emittedNotifySignals(QObject &object, const std::function<void()> &change);

} // namespace lumerant::test
