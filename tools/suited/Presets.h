#pragma once
// The preset exchange of one link: the 2792-byte transfer record in four parts.
//
// Load: the first part (function 1, records 1-34) answers the preset picked for the
// session, else the district's last saved one, else status 1; the later parts (function
// 5, as the answers leave it) answer records 35-68, 69-102 and 103-136 of that preset.
// Save: the first part (function 3) with a blank name gets status 1; otherwise the
// parts are gathered in order and the preset is stored, all 136 records together, only
// when records 103-136 arrive after the others. A part out of order, a damaged record
// or a failed store drops the save: a broken save never replaces a stored preset.
// The district is the session's: a part naming another district is refused, so no
// session reads or writes another district's presets.
// The two-byte number fields go through the kernel's number converter.

#include "suited/Store.h"

#include <functional>
#include <optional>

namespace suited {

namespace preset {
inline constexpr int kRecordSize = 2792;
inline constexpr int kFunction = 0;
inline constexpr int kStatus = 2;
inline constexpr int kDistrict = 16;
inline constexpr int kName = 18;
inline constexpr int kDescription = 40;
inline constexpr int kFirstRecord = 136;
inline constexpr int kLastRecord = 138;
inline constexpr int kData = 412;
inline constexpr int kDataSize = 2040;
}  // namespace preset

struct PresetChoice {
    enum class Kind { None, Pick, Cancel };
    Kind kind = Kind::None;
    QByteArray name;
};

class PresetExchange {
public:
    // The answer to one part for a session of `district`. `takeChoice` is asked once per
    // load, on its first part.
    QByteArray Answer(Store& store, const QByteArray& district, const QByteArray& record,
                      const std::function<PresetChoice()>& takeChoice);
    // Forgets a load or save in progress (the link closed).
    void Reset();

private:
    QByteArray Load(Store& store, const QByteArray& district, QByteArray answer, int function, int first, int last,
                    const std::function<PresetChoice()>& takeChoice);
    QByteArray Save(Store& store, const QByteArray& district, QByteArray answer, int function, int first, int last);

    std::optional<Preset> load_;
    std::optional<Preset> save_;
    int saveNext_ = 0;  // first record of the part the save expects next
};

}  // namespace suited
