#pragma once

#include <QByteArray>

namespace lumerant::test {

// The text of a test-only QML file of this folder's qml/ (the gallery, the toolbar host).
QByteArray designTestQml(const char *name);

} // namespace lumerant::test
