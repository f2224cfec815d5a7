#pragma once

#include <QList>
#include <QString>

namespace lumerant {

// Compares version texts by their numbers: "2.0-beta3" reads as 2, 0, 3, missing numbers count
// as 0, so "1.2" and "1.2.0" are the same version.
namespace AppVersionComparator {

// The decimal numbers of a text, in order: every maximal run of digits that parses as a
// non-negative 64-bit integer in ASCII digits (other runs are dropped).
QList<qint64> components(const QString &text);

// `a` is a later version than `b`.
bool isNewer(const QString &a, const QString &b);

// A release (version, build) is later than the running one: versions first, then builds. Joining
// the two into one text would compare "1.4.20" (1.4 build 20) with "1.4.1.21" (1.4.1 build 21)
// piece by piece and miss the newer release.
bool isNewerRelease(const QString &version, const QString &build, const QString &currentVersion, const QString &currentBuild);

} // namespace AppVersionComparator

} // namespace lumerant
