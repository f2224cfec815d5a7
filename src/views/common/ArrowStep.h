#pragma once

#include <optional>

#include <Qt>

namespace lumerant {

// The preview viewers' keys: Up and Down step through sources or tasks, Left and Right through
// the results of the current one.
struct ArrowStep
{
    bool vertical = false;
    int step = 0;
};

inline std::optional<ArrowStep> arrowStep(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return ArrowStep{true, -1};
    case Qt::Key_Down:
        return ArrowStep{true, 1};
    case Qt::Key_Left:
        return ArrowStep{false, -1};
    case Qt::Key_Right:
        return ArrowStep{false, 1};
    default:
        return std::nullopt;
    }
}

} // namespace lumerant
