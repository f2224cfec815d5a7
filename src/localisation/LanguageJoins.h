#pragma once

#include <QString>
#include <QStringList>

#include "model/AppLanguage.h"

// How each text language joins the parts that code puts together into one line: a label and its
// count, the items of a status line, the phrases of a spoken name, a numbered output's message,
// a name put into an action, a label and its value. Japanese sets a count against its label and lists with its own
// middle dot, as its table texts do ("完了1/2・失敗1"); Chinese and Japanese follow a number with
// the full-width colon and separate phrases with their own commas.
namespace lumerant::LanguageJoins {

// "Completed 1/2"; "完了1/2" in Japanese.
QString labelledCount(AppLanguage language, const QString &label, const QString &count);
// "Completed 1/2 · Failed 1"; "完了1/2・失敗1" in Japanese.
QString list(AppLanguage language, const QStringList &parts);
// "a.png, Completed"; "a.png，已完成" in Chinese, "a.png、完了" in Japanese.
QString phrases(AppLanguage language, const QStringList &parts);
// A heading and what follows it read as two sentences: "How credits are used. Only…";
// "额度使用规则。…" with the full stop Chinese and Japanese write.
QString sentences(AppLanguage language, const QStringList &parts);
// A label and the value it names: "Sort: Newest first", "정렬: 최신순"; "排序：从新到旧" and
// "並べ替え：新しい順" with the full-width colon, which carries its own space. Either alone when the
// other is empty.
QString labelled(AppLanguage language, const QString &label, const QString &value);
// "#2: timed out"; "#2：…" in Chinese and Japanese.
QString numbered(AppLanguage language, qint64 number, const QString &text);
// Numbered items, runs of three or more as a range: "#1–#3, #5, #6"; "#1–#3、#5、#6" in Chinese and
// "#1〜#3、#5、#6" in Japanese. Sorted, each number once.
QString numberedItems(AppLanguage language, QList<qint64> numbers);
// `text` with every "%1" replaced by `subject`, which is taken as it stands. Chinese spaces a name
// off from the text around it only where one side is not CJK (joinsUnspaced()): "移除 a.png",
// but "移除参考图 2" and "移除【新品】外套.jpg".
QString named(AppLanguage language, const QString &text, const QString &subject);
// A text of the table set inside a phrase, as named() takes it: English writes it without its
// initial capital ("Remove reference image 1"), unless its first word is an abbreviation ("AI").
QString withinPhrase(AppLanguage language, const QString &text);
// Whether Chinese writes the end of `left` and the start of `right` together, with no space
// between: both are characters of writtenUnspaced().
bool joinsUnspaced(QStringView left, QStringView right);
// Whether Chinese sets `character` against another such one without a space: Han, kana, Hangul
// and Bopomofo, CJK punctuation and brackets (、。「」【】), and the full-width forms (（），：).
bool writtenUnspaced(char32_t character);

// Whether `character` belongs to a word written in katakana ("ドロップ", "ファイル"): the katakana
// and their prolonged-sound mark. Japanese lines break between any two kana, so a wrapped line would
// otherwise split such a word.
bool inKatakanaWord(char32_t character);

} // namespace lumerant::LanguageJoins
