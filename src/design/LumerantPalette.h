#pragma once

#include <QColor>

namespace lumerant {

// The five brand colours, sRGB with full opacity; users apply their own opacities.
struct LumerantPalette
{
    static QColor ink() { return QColor::fromRgbF(0.1f, 0.095f, 0.085f); }
    static QColor coral() { return QColor::fromRgbF(0.91f, 0.31f, 0.2f); }
    static QColor sand() { return QColor::fromRgbF(0.96f, 0.925f, 0.86f); }
    static QColor cream() { return QColor::fromRgbF(0.985f, 0.975f, 0.945f); }
    static QColor staffGold() { return QColor::fromRgbF(0.88f, 0.61f, 0.06f); }
};

} // namespace lumerant
