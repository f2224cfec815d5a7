#pragma once

#include <optional>

#include <QProcessEnvironment>
#include <QStringList>

namespace lumerant::SystemLanguages {

// The user's preferred languages as BCP 47 tags ("zh-TW", "ko-KR"), most preferred first, from
// LANGUAGE (a colon-separated list), then LC_ALL, LC_MESSAGES and LANG, as gettext orders them.
// The C and POSIX locales name no language.
QStringList fromEnvironment(const QProcessEnvironment &environment);

// The list of the running process, read once, or the list a test installed.
QStringList preferred();

// Replaces preferred() for tests; std::nullopt returns to the environment.
void setOverride(std::optional<QStringList> languages);

} // namespace lumerant::SystemLanguages
