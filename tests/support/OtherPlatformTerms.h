#pragma once

#include <optional>

#include <QString>

namespace lumerant::test {

// The names of another desktop platform's parts (its computers, file manager, store, keyring,
// settings application, dock and menu bar) in the four interface languages, which no interface
// text of this Linux application may use. The first one the text uses, or none.
std::optional<QString> otherPlatformTerm(const QString &text);

} // namespace lumerant::test
