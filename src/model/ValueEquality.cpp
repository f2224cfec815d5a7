/*
 * Both functions work on the NFC form, so texts that equal() accepts always get the same hash().
 */
#include "model/ValueEquality.h"

namespace lumerant::ValueEquality {

bool equal(const QString &a, const QString &b)
{
    // The plain comparison spares both normalisations when the texts are already identical.
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t hash(const QString &text, size_t seed)
{
    return combine(seed, qHash(text.normalized(QString::NormalizationForm_C), 0));
}

} // namespace lumerant::ValueEquality
