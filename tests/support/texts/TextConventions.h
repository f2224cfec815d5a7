#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"

namespace lumerant::test {

// One text as the user reads it, in each text language, under a name that says where it comes
// from (a table key, an error case).
struct ShownText
{
    QString name;
    QHash<AppLanguage, QString> texts;
};

// The text that `textIn` gives for each text language.
ShownText shownInEveryLanguage(const QString &name, const std::function<QString(AppLanguage)> &textIn);

// The conventions every text the user reads keeps, whether the text table holds it or code
// writes it: one term per concept in each language, sentences that end with their stop, the
// spacing of full-width punctuation, Chinese spacing of numbers and Han characters, Japanese names
// set against their words, the full-width commas and colons of Chinese and Japanese, and no fragment marker
// left over from assembly. One line per
// breach, naming the text, the language and the rule; empty when the text keeps them all.
QStringList conventionBreaches(const ShownText &text);

// The concepts whose English pattern no text of `texts` matches: a pattern that matches nothing
// checks nothing.
QStringList conceptsNamedByNone(const QList<ShownText> &texts);

} // namespace lumerant::test
