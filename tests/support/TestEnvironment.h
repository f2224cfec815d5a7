#pragma once

#include <QString>

namespace lumerant::test {

// Points HOME, the XDG folders, TMPDIR and the Qt platform at a private temporary root, so that no
// test can read or write the user's real files, preferences or keyring. Must run before the
// application object exists.
void prepareIsolatedEnvironment();

// Removes the private root, unless the run failed: then its path is printed and the files stay
// for inspection. Also called after a mere listing of the tests, which leaves nothing behind.
void finishIsolatedEnvironment(bool passed);

// The private root made by prepareIsolatedEnvironment().
QString isolatedRoot();

} // namespace lumerant::test
