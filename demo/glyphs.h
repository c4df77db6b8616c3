// Small button glyphs of our own, drawn in code.
#pragma once

#include <QIcon>

namespace glintrail::demo {

QIcon DashedRectangleGlyph();
QIcon ArrowGlyph();
QIcon RefreshGlyph();
QIcon TextGlyph();
QIcon MagnifierGlyph();
QIcon GrowGlyph();

}  // namespace glintrail::demo
