#pragma once
// What the preset object's load and save share.

#include "presets/PresetTransport.h"

#include "ui/EnableForms.h"
#include "util/UtilState.h"

#include <QString>

namespace presets {

inline const QString kSettingsFile = QStringLiteral("PresetSettings");

// The stored codes of the column options 0 to 7; blanks stand for none.
inline constexpr const char* kOptionCodes[] = {"U", "D", "S", "SN", "T", "TS", "Y6", "Y8"};

// Every window of the program disabled for as long as it lives.
class FormsDisabled {
public:
    FormsDisabled() { ui::EnableAllForms(false); }
    ~FormsDisabled() { ui::EnableAllForms(true); }
    FormsDisabled(const FormsDisabled&) = delete;
    FormsDisabled& operator=(const FormsDisabled&) = delete;
};

inline bool ClosingBegun() { return util::Util().gbooClosing; }

// One part out and its answer in: false when the program is closing (nothing goes out)
// or the answer did not carry the record.
inline bool ExchangePart()
{
    if (ClosingBegun())
        return false;
    return ProcessPresetRequest();
}

}  // namespace presets
