#pragma once

#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"

// How each text language joins the parts that code puts together into one line: a label and its
// count, the items of a status line, a numbered output's message. Japanese sets a count against
// its label and lists with its own middle dot, as its table texts do ("完了1/2・失敗1"); Chinese and
// Japanese follow a number with the full-width colon.
namespace lumerant::LanguageJoins {

// "Completed 1/2"; "完了1/2" in Japanese.
QString labelledCount(AppLanguage language, const QString &label, const QString &count);
// "Completed 1/2 · Failed 1"; "完了1/2・失敗1" in Japanese.
QString list(AppLanguage language, const QStringList &parts);
// "#2: timed out"; "#2：…" in Chinese and Japanese.
QString numbered(AppLanguage language, qint64 number, const QString &text);

} // namespace lumerant::LanguageJoins
