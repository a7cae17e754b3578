// The stored preset record, loaded in its four parts from a settings server that serves
// the input's bytes:
//   a load that is refused (a group letter or option no group may have, a part the server
//     does not answer or refuses) raises only the load's own errors and leaves the preset
//     object exactly as it was;
//   a preset that loaded saves, and what it saved loads back with the same groups, columns
//     and options; saving that again sends the same bytes (the save's normal form: file name
//     from the preset name, purge set, the save's description, depths as two digits).
//
// Input: one byte of flags, the 16-byte name, the 30-byte description, then the data areas
// of the four parts (2040 bytes each; what is missing is blank).

#include "FuzzTarget.h"
#include "errortrap/DavuZedi.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "presets/PresetGroup.h"
#include "presets/PresetSettings.h"
#include "presets/PresetTransport.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

using namespace presets;

namespace {

constexpr int kArea = typPresetRec::kDataSize;

// The windows' busy pointer needs a GUI application; the libFuzzer program has none.
void NeedGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// Everything a load may change, as text.
struct Snapshot {
    QStringList fields;
    QStringList depths;  // what a save keeps of each group's depth
    bool operator==(const Snapshot&) const = default;
};

QString Yes(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// The groups slot by slot; `depths` gets each group's depth as the number a save keeps (a
// whole number of 0 to 99), "-" for none and "?" for a depth of any other form.
QStringList Groups(const PresetSettings& p, QStringList* depths)
{
    QStringList out;
    const PresetGroupArray groups = p.Groups();
    for (int i = 1; i <= PresetSettings::kGroupSlots; ++i) {
        const PresetGroupPtr& g = groups[i];
        if (!g) {
            out << QString();
            if (depths)
                *depths << QStringLiteral("-");
            continue;
        }
        QStringList fields{g->Group(), g->GroupOption(), g->Mask(), QString::number(g->BeginColumn()),
                           QString::number(g->EndColumn()), Yes(g->IsGeneralMask())};
        if (depths) {
            const double v = rt::Val(rt::ToCp1252(g->Depth()));
            *depths << (v >= 0 && v <= 99 && v == std::floor(v) ? QString::number(v) : QStringLiteral("?"));
        } else {
            fields << g->Depth();
        }
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QStringList Columns(PresetSettings& p)
{
    QStringList out;
    const auto columns = p.Columns();
    for (int i = PresetColumns::kFirstSlot; i <= PresetColumns::kLastSlot; ++i) {
        const PresetColumnPtr& c = columns->Slot(i);
        out << (c ? QStringList{c->GroupLink(), QString::number(c->LineLink()), QString::number(c->BeginColumn()),
                                QString::number(c->EndColumn()), QString::number(int(c->ColumnOption())), c->Header()}
                        .join(QLatin1Char('|'))
                  : QString());
    }
    return out;
}

Snapshot Whole(PresetSettings& p)
{
    Snapshot s;
    s.fields << p.Name() << p.Desc() << p.FileName() << p.Delimiter() << Yes(p.Purge()) << Yes(p.SkipBlankLines())
             << Yes(p.IncludeHeaders()) << Yes(p.SubSetClearRule1()) << Groups(p, nullptr) << Columns(p);
    return s;
}

// What a save keeps: all but the fields the save writes from elsewhere.
Snapshot Kept(PresetSettings& p)
{
    Snapshot s;
    s.fields << p.Name() << p.Delimiter() << Yes(p.SkipBlankLines()) << Yes(p.IncludeHeaders())
             << Yes(p.SubSetClearRule1()) << Groups(p, &s.depths) << Columns(p);
    return s;
}

// Whether a preset loaded back keeps what the first held; a depth the save cannot keep
// as it was comes back as some two characters.
bool KeptAlike(const Snapshot& first, const Snapshot& back)
{
    if (first.fields != back.fields || first.depths.size() != back.depths.size())
        return false;
    for (qsizetype i = 0; i < first.depths.size(); ++i)
        if (first.depths[i] != QStringLiteral("?") && first.depths[i] != back.depths[i])
            return false;
    return true;
}

// A settings server holding one preset: a pick is already waiting, and each part of a load
// is answered with its record carrying the part's data area (the name and description in
// the first). `failAt` (1 to 4) answers that part with status 1, or without the record.
struct Server {
    QByteArray name, desc;
    std::array<QByteArray, 4> areas;
    int failAt = 0;
    bool failWithoutRecord = false;
    std::vector<QByteArray> saved;  // the records a save sent
    int part = 0;

    void Install()
    {
        State().MessageToRQM = [this](kernel::ZRVCollection& to, kernel::ZRVCollection& from) {
            const QByteArray cmd = to.Text("CMD");
            if (cmd == "PresetList") {
                from.Add(QByteArray("0"), "PresetCount");
                from.Add(QByteArray("Pick"), "PresetPending");
                return;
            }
            if (cmd != "Preset")
                return;
            typPresetRec record = typPresetRec::FromBytes(to.Text("Preset_Rec"));
            ++part;
            const int function = record.Function();
            if (function == 3 || function == 6) {
                saved.push_back(record.Bytes());
                record.SetStatus(0);
                from.Add(record.Bytes(), "Preset_Rec");
                return;
            }
            if (part == failAt) {
                if (failWithoutRecord)
                    return;
                record.SetStatus(1);
                from.Add(record.Bytes(), "Preset_Rec");
                return;
            }
            record.SetStatus(0);
            if (part == 1) {
                record.SetPresetName(name);
                record.SetDescription(desc);
            }
            record.SetDataArea(areas[size_t(part - 1)]);
            from.Add(record.Bytes(), "Preset_Rec");
        };
    }
    // Serves what a save sent.
    void Serve(const std::vector<QByteArray>& records)
    {
        const typPresetRec first = typPresetRec::FromBytes(records[0]);
        name = first.PresetName();
        desc = first.Description();
        for (size_t i = 0; i < 4; ++i)
            areas[i] = typPresetRec::FromBytes(records[i]).DataArea();
        failAt = 0;
        part = 0;
        saved.clear();
    }
};

bool IsLoadError(const rt::RuntimeError& e)
{
    return e.Number() == rt::ClassError(kErrPresetNotLoaded) || e.Number() == rt::ClassError(kErrIllegalGroup) ||
           e.Number() == rt::ClassError(kErrIllegalGroupOption);
}

// A preset the designer already held, which a refused load must leave alone.
void Held(PresetSettings& p)
{
    p.Let_Name(QStringLiteral("HELD"));
    p.Let_Delimiter(QStringLiteral(","));
    p.Let_SkipBlankLines(true);
    auto group = std::make_shared<PresetGroup>();
    group->Let_Group(QStringLiteral("B"));
    group->Let_GroupOption(QStringLiteral("I"));
    group->Let_Mask(QStringLiteral("TOTAL ##"));
    group->Let_BeginColumn(4);
    p.AddGroup(group);
    auto column = std::make_shared<PresetColumn>();
    column->Let_GroupLink(QStringLiteral("B"));
    column->Let_BeginColumn(10);
    column->Let_EndColumn(12);
    p.Columns()->AddColumn(column, 1);
}

// The records a save of `p` sends; none when the save was refused for what the preset holds.
std::optional<std::vector<QByteArray>> Save(PresetSettings& p, Server& server)
{
    server.saved.clear();
    try {
        p.Write_Preset();
    } catch (const rt::RuntimeError& e) {
        fuzz::Check(e.Number() == rt::ClassError(kErrNoDelimiter), "a save is refused only for its delimiter");
        fuzz::Check(server.saved.empty(), "a refused save sends nothing");
        return std::nullopt;
    }
    if (server.saved.empty())
        return std::nullopt;  // no name, and the prompt was cancelled
    fuzz::Check(server.saved.size() == 4, "a save sends four parts");
    return server.saved;
}

}  // namespace

ZRV_FUZZ_TARGET(PresetRecord) {
    NeedGuiApplication();
    // Errors reach the target as they reach the designer, not through the error dialog.
    const fuzz::Scoped trapping(errortrap::DavuZedi().fsDisabled, int16_t(-1));
    util::Util().gbooClosing = false;
    // The presets' state and dialogs for this run, put back however the run ends. A preset
    // without a name asks for one: the prompt is cancelled.
    struct Stage {
        Stage()
        {
            ResetStateForTesting();
            rqm::ui::SetPresetDialogHandler([](const rqm::ui::PresetDialogCall&) { return rqm::ui::PresetDialogAnswer(); });
        }
        ~Stage()
        {
            rqm::ui::SetPresetDialogHandler({});
            ResetStateForTesting();
        }
    } stage;

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const uint8_t flags = input.isEmpty() ? 0 : uint8_t(input[0]);
    Server server;
    server.name = input.mid(1, 16);
    server.desc = input.mid(17, 30);
    for (int i = 0; i < 4; ++i)
        server.areas[size_t(i)] = input.mid(47 + i * kArea, kArea);
    if (flags & 0x80) {
        server.failAt = 1 + (flags & 3);
        server.failWithoutRecord = flags & 4;
    }
    server.Install();

    PresetSettings loaded;
    Held(loaded);
    const Snapshot before = Whole(loaded);
    try {
        loaded.Get_Preset();
    } catch (const rt::RuntimeError& e) {
        fuzz::Check(IsLoadError(e), "a load raises only its own errors");
        fuzz::Check(Whole(loaded) == before, "a refused load changes nothing");
        fuzz::Check(!loaded.UserCanceledPresetGet(), "a refused load is no cancel");
        return;
    }
    if (loaded.UserCanceledPresetGet()) {
        fuzz::Check(server.failAt == 1 && !server.failWithoutRecord, "only a refused first part cancels");
        fuzz::Check(Whole(loaded) == before, "a cancelled load changes nothing");
        return;
    }
    fuzz::Check(server.failAt == 0, "a load with a refused part fails");

    // Taken before the save, which puts a group without a column at column 1.
    const Snapshot kept = Kept(loaded);
    const auto first = Save(loaded, server);
    if (!first)
        return;
    server.Serve(*first);
    PresetSettings again;
    try {
        again.Get_Preset();
    } catch (const rt::RuntimeError&) {
        fuzz::Check(false, "what a save sent loads back");
    }
    fuzz::Check(KeptAlike(kept, Kept(again)), "a saved preset loads back with its groups, columns and options");
    const auto second = Save(again, server);
    fuzz::Check(second && *second == *first, "saving a preset again sends the same bytes");
}
