#pragma once

#include <QString>

namespace lumerant {

// Leaves the text as the clipboard's only content, as plain text.
void copyPlainText(const QString &text);

} // namespace lumerant
