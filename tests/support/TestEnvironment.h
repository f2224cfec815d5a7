#pragma once

#include <QString>

namespace lumerant::test {

// Points HOME, the XDG folders, TMPDIR and the Qt platform at a private temporary root, so that no
// test can read or write the user's real files, preferences or keyring. Must run before the
// application object exists. The root is removed at exit unless a test failed.
void prepareIsolatedEnvironment();

// The private root made by prepareIsolatedEnvironment().
QString isolatedRoot();

} // namespace lumerant::test
