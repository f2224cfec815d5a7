#pragma once

#include <optional>

#include <QString>

namespace lumerant {

// Names, e-mail addresses and organisation names come from the identity service and the backend:
// drawn on one line, line breaks and other control characters become spaces, and directional
// embeddings, overrides and isolates are dropped so that such a text cannot reorder what is drawn
// around it.
QString oneLine(const QString &text);

// A name that is empty or only white space counts as none.
std::optional<QString> presentName(const std::optional<QString> &name);

} // namespace lumerant
