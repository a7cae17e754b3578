#pragma once
// Colours as the windows' code writes them: one number with red in the lowest byte,
// then green, then blue (0x00BBGGRR), so 16711680 (0xFF0000) is pure blue.

#include <QColor>
#include <cstdint>

namespace controls {

// The colour of an old-style number; an invalid QColor for a number above 0xFFFFFF,
// which is no plain colour (the top byte marks system colours and the like).
QColor ColorFromNumber(uint32_t number);

// The old-style number of a colour (alpha is dropped); 0 for an invalid colour.
uint32_t NumberFromColor(const QColor& color);

}  // namespace controls
