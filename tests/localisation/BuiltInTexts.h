#pragma once

#include <QString>

#include "localisation/LocalizationTable.h"

namespace lumerant::test {

// The texts the application ships with, as the localisation tests read them.
inline const LocalizationTable &table()
{
    return LocalizationTable::builtIn();
}

// A key's text in a language; empty where the language has none.
inline QString text(const QString &key, AppLanguage language)
{
    return table().text(key, language).value_or(QString());
}

} // namespace lumerant::test
