#pragma once
// The preset record's exchange with the settings server, the presets' state object and
// the two carried requests around a load or a save: the list of the district's presets
// and the choice for the next load.
//
// Every request goes through the session object's MessageToRQM, which swallows a failed
// call (a lost server starts the program's closing); the caller then finds the reply
// without the keys it expects. Without a session object nothing is sent and no reply comes.

#include "presets/PresetRecords.h"

#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/ui/PresetDialog.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace presets {

struct PresetsState {
    // The one preset record; between two parts it holds the server's last answer.
    typPresetRec gPresetRec;
    // Replaces the session's MessageToRQM (tests).
    std::function<void(kernel::ZRVCollection& qcolMTXParmsTo, kernel::ZRVCollection& qcolMTXParmsFrom)> MessageToRQM;
};

PresetsState& State();
// A fresh state (tests).
void ResetStateForTesting();

// The first `lngLength` bytes of the destination become those of the source; the rest stays.
void CopyPresetRecToBuffer(QByteArray& pGeneric, const typPresetRec& pPresetRec, qsizetype lngLength);
void CopyBufferToPresetRec(typPresetRec& pPresetRec, const QByteArray& pGeneric, qsizetype lngLength);

// Sends gPresetRec ("CMD" "Preset", the record under "Preset_Rec") and puts the answer in
// its place, through the transfer buffer, which holds the answer afterwards (padded to
// its 8000 bytes). An answer without "Preset_Rec" leaves the record and the buffer blank;
// false then.
[[nodiscard]] bool ProcessPresetRequest();

// The district's presets as the server lists them ("PresetList"), and whether a pick or a
// cancel is already waiting for the session's next load.
struct PresetListing {
    QList<rqm::ui::StoredPreset> presets;
    bool choicePending = false;
};
// None when no list came.
std::optional<PresetListing> RequestPresetList();

// The choice for the session's next load ("PresetChoice"): the preset of that name, or a
// cancel for none. False when the server did not take it.
[[nodiscard]] bool SendPresetChoice(const std::optional<QByteArray>& pick);

// The first two bytes of the session's district number; empty without a session.
QByteArray UserDistrict();

}  // namespace presets
