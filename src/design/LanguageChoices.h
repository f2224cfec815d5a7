#pragma once

#include <QList>

#include "model/AppLanguage.h"

namespace lumerant {

// The languages the settings page offers, in order: the automatic choice, then the four text
// languages.
const QList<AppLanguage> &lumerantLanguageChoices();

} // namespace lumerant
