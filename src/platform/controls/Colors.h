#pragma once
// Colours as the windows' code writes them: one number with red in the lowest byte,
// then green, then blue (0x00BBGGRR), so 16711680 (0xFF0000) is pure blue.

#include <QColor>
#include <cstdint>

namespace controls {

// The system colour of the tool-tip background, which the grids stripe their rows with.
inline constexpr uint32_t kSysColorInfoBackground = 0x80000018u;

// The colour of an old-style number. Above 0xFFFFFF the top byte marks system colours and
// the like: kSysColorInfoBackground is the tool-tip background of the running style, any
// other such number an invalid QColor.
QColor ColorFromNumber(uint32_t number);

// The old-style number of a colour (alpha is dropped); 0 for an invalid colour.
uint32_t NumberFromColor(const QColor& color);

}  // namespace controls
