/*
 * Splits version texts into their ASCII decimal numbers and compares the lists numerically,
 * padding the shorter with zeros. isNewerRelease compares versions first and builds only when the
 * versions are equal.
 */
#include "service/AppVersionComparator.h"

#include <algorithm>

namespace lumerant::AppVersionComparator {

namespace {

// 1 when a is greater, -1 when smaller, 0 when equal.
int compare(const QList<qint64> &a, const QList<qint64> &b)
{
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Missing positions read as 0: [1,2] against [1,2,0] is equal, and [1,10] against [1,9]
        // gives 1.
        const qint64 left = a.value(i, 0);
        const qint64 right = b.value(i, 0);
        if (left != right)
            return left > right ? 1 : -1;
    }
    return 0;
}

} // namespace

QList<qint64> components(const QString &text)
{
    QList<qint64> numbers;
    QString run;
    const auto flush = [&] {
        bool ok = false;
        const qint64 value = run.toLongLong(&ok);
        // QChar::isDigit also accepts non-ASCII digits; such runs are collected, then dropped
        // here, as are runs too long for a qint64.
        const bool ascii = std::all_of(run.cbegin(), run.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!run.isEmpty() && ok && ascii)
            numbers.append(value);
        run.clear();
    };
    for (const char32_t scalar : text.toUcs4()) {
        // Example: "2.0-beta3" yields runs "2", "0", "3", each ended by a non-digit or by the
        // final flush.
        if (QChar::isDigit(scalar))
            run.append(QString::fromUcs4(&scalar, 1));
        else
            flush();
    }
    flush();
    return numbers;
}

bool isNewer(const QString &a, const QString &b)
{
    return compare(components(a), components(b)) > 0;
}

bool isNewerRelease(const QString &version, const QString &build, const QString &currentVersion, const QString &currentBuild)
{
    const int versions = compare(components(version), components(currentVersion));
    if (versions != 0)
        return versions > 0;
    return isNewer(build, currentBuild);
}

} // namespace lumerant::AppVersionComparator
