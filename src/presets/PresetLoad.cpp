// Loading a preset: the choice, the four parts, and the buffers taken apart into the
// object's properties, groups and columns.

#include "presets/PresetSettings.h"
#include "presets/PresetSettingsInternal.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/rqm/ui/PresetDialog.h"

namespace presets {

namespace {

QString Text(const QByteArray& bytes) { return rt::FromCp1252(bytes); }

// The answer's data area, fitted into the transfer buffer (2040 bytes, then blanks).
const QByteArray& DataAreaInBuffer()
{
    // There is one shared buffer, and each call overwrites it, so a part must be copied out before
    // the next one is fetched.
    QByteArray& buffer = util::Util().gGenericCopy;
    buffer = State().gPresetRec.DataArea().leftJustified(util::kGenericCopySize, ' ');
    return buffer;
}

// The whole flag must be that one letter in either case; an empty or longer value is false. The
// letter has to be passed in upper case.
bool FlagIs(const QByteArray& flag, char letter) { return rt::UCase(flag) == QByteArray(1, letter); }

}  // namespace

// False ends the load, and true lets it go on to the exchange. The abandoned state is tested again
// after the list request and after the dialog, since either may have changed it.
bool PresetSettings::ChooseForLoad()
{
    const std::optional<PresetListing> listing = RequestPresetList();
    if (Abandoned())
        return false;
    // Without a listing, or with the choice still pending, no dialog is shown and the load simply
    // continues. The test also guards the dereference of listing below.
    if (!listing || listing->choicePending)
        return true;
    const rqm::ui::PresetDialogAnswer choice = rqm::ui::PickPreset(listing->presets);
    if (Abandoned())
        return false;
    return SendPresetChoice(choice);
}

// Fetches four parts in turn, copies each out of the shared buffer, parses groups and columns into
// locals and assigns the members last. The cancel flag is the exception: it is cleared at the
// start and set when the first answer has status 1.
PresetSettings::Outcome PresetSettings::LoadPreset()
{
    mblnUserCanceledPresetGet = false;
    if (Abandoned() || !ChooseForLoad())
        return Outcome::Failed;

    // Created after the choice is over, and destroyed on each way out, exceptions included.
    FormsDisabled forms;
    typPresetRec& record = State().gPresetRec;
    QByteArray& buffer = util::Util().gGenericCopy;
    // The record is shared state, so it is overlaid with blanks before its fields are set; done
    // later, this would wipe them.
    buffer = QByteArray(util::kGenericCopySize, ' ');
    CopyBufferToPresetRec(record, buffer, typPresetRec::kSize);

    // One part: its records, then the exchange; false when it failed.
    auto receive = [&](int first) {
        // Each part asks for 34 records: 1 to 34, 35 to 68, 69 to 102 and 103 to 136.
        record.SetRecords(first, first + 33);
        return ExchangePart();
    };
    record.SetFunction(1);
    record.SetStatus(0);
    record.SetFixedTexts();
    record.SetDistrict(UserDistrict());
    record.SetFirstPartFlag(true);
    if (!receive(1))
        return Outcome::Failed;
    // Status 1 means a cancel in this first answer only; in the later parts it counts as a
    // failure.
    if (record.Status() == 1) {
        mblnUserCanceledPresetGet = true;
        return Outcome::Cancelled;
    }
    // Built aside: nothing of the object changes before the last part is in.
    typPresetBuf1 buf1;
    CopyGenericTompsbuf1(buf1, DataAreaInBuffer(), typPresetBuf1::kSize);
    // Taken now, because the following exchanges reuse the same record.
    const QByteArray name = record.PresetName();
    const QByteArray desc = record.Description();

    record.SetFunction(5);
    record.SetStatus(0);
    record.SetFirstPartFlag(false);
    if (!receive(35) || record.Status() == 1)
        return Outcome::Failed;
    typPresetBuf2 buf2;
    CopyGenericTompsbuf2(buf2, DataAreaInBuffer(), typPresetBuf2::kSize);
    // The third and fourth parts write only their record numbers over the answer before.
    if (!receive(69) || record.Status() == 1)
        return Outcome::Failed;
    // Kept in mpsbuf3 only; the groups below are built from the second part alone.
    typPresetBuf2 buf3;
    CopyGenericTompsbuf2(buf3, DataAreaInBuffer(), typPresetBuf2::kSize);
    if (!receive(103) || record.Status() == 1)
        return Outcome::Failed;
    typPresetHeaders headers;
    CopyGenericToHeaderBuf(headers, DataAreaInBuffer(), typPresetHeaders::kSize);

    // A copy of the slots, so erasing and refilling them leaves mGroups intact if a stored group
    // is refused with an exception.
    GroupSlots groups = mGroups;
    GetGroupsFromPreset(buf2, true, groups);
    std::shared_ptr<PresetColumns> columns = GetColumnsFromPreset(buf1, headers);

    mpsbuf1 = buf1;
    mpsbuf2 = buf2;
    mpsbuf3 = buf3;
    mpsHeaderBuf = headers;
    mstrName = Text(name);
    mstrDesc = Text(desc);
    mstrFileName = Text(buf1.FileName());
    mstrDelimiter = Text(buf1.Delimiter());
    mblnPurge = FlagIs(buf1.Purge(), 'Y');
    mblnSkipBlankLines = FlagIs(buf1.SkipBlankLines(), 'Y');
    mblnIncludeHeaders = FlagIs(buf1.IncludeHeaders(), 'Y');
    // The default is the reverse of the flags above: a blank gives false for purge but true here,
    // and only "N" turns the rule off.
    mblnSubSetClearRule1 = !FlagIs(buf1.SubSetClearRule(), 'N');
    mGroups = groups;
    mColumns = columns;
    return Outcome::Done;
}

void PresetSettings::GetGroupsFromPreset(const typPresetBuf2& ppsBuf2, bool pblnEraseOldGroups, GroupSlots& into)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub GetGroupsFromPreset"), [&] {
        return errortrap::TraceArgs().Typed("ppsBuf2", "typPresetBuf2").Value("pblnEraseOldGroups", pblnEraseOldGroups).Text();
    });
    if (pblnEraseOldGroups)
        EraseGroupArray(into);
    for (int i = 1; i <= typPresetBuf2::kSlots; ++i) {
        const typPresetGroup stored = ppsBuf2.Group(i);
        const QString option = Text(stored.Option());
        const QString letter = Text(stored.Group());
        const QString depth = Text(stored.Depth());
        const QString mask = Text(stored.Mask());
        // A slot is unused only if all four fields are blank; one that holds just a depth still
        // becomes a group.
        if (rt::Trim(option).isEmpty() && rt::Trim(letter).isEmpty() && rt::Trim(depth).isEmpty() &&
            rt::Trim(mask).isEmpty())
            continue;
        // A stored letter or option that no group may have ends the load here, before the
        // setters' own handlers could leave the group without it: the caller says so and
        // nothing of the preset is taken.
        if (!AcceptsGroupLetter(rt::Trim(letter)))
            throw rt::RuntimeError(rt::ClassError(kErrIllegalGroup), QStringLiteral("PresetGroup:Let Group"),
                                   kIllegalGroupText);
        if (!PresetGroup::AcceptsOption(option))
            throw rt::RuntimeError(rt::ClassError(kErrIllegalGroupOption), QStringLiteral("PresetGroup:Let GroupOption"),
                                   kIllegalGroupOptionText);
        auto group = std::make_shared<PresetGroup>();
        group->Let_Group(rt::Trim(letter));
        group->Let_GroupOption(option);
        group->Let_Depth(depth);
        // The untrimmed mask is passed on, because its leading blanks tell the begin column. A
        // group without a mask keeps columns 0 and 0 and is not general.
        if (!rt::Trim(mask).isEmpty()) {
            int16_t begin = 0;
            int16_t end = 0;
            group->Let_Mask(ConvertMaskForGui(mask, begin, end));
            group->Let_BeginColumn(begin);
            group->Let_EndColumn(end);
            group->Let_IsGeneralMask(!IsMaskRaw(group->Mask()));
        }
        AddGroupTo(into, group);
    }
}

// The position of the text within the stored mask gives the columns. For "   AB #  " the first and
// last non-blanks are at indexes 3 and 6, so begin is 4, end is 7 and the text is "AB #"; the
// inner blank stays. An all-blank mask gives 0, 0 and empty text.
QString PresetSettings::ConvertMaskForGui(const QString& pstrMask, int16_t& pintBeginCol, int16_t& pintEndCol)
{
    pintBeginCol = 0;
    pintEndCol = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < pstrMask.size(); ++i) {
        if (pstrMask.at(i) == QLatin1Char(' '))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first < 0)
        return {};
    pintBeginCol = int16_t(first + 1);
    pintEndCol = int16_t(last + 1);
    return rt::Trim(pstrMask);
}

bool PresetSettings::IsMaskRaw(const QString& pstrMask)
{
    // Raw means free of the characters "#", "@" and "~": "TOTAL" is raw, "##/##" is not, and empty
    // text counts as raw.
    return !pstrMask.contains(QLatin1Char('#')) && !pstrMask.contains(QLatin1Char('@')) &&
           !pstrMask.contains(QLatin1Char('~'));
}

void PresetSettings::EraseGroupArray(GroupSlots& into)
{
    // Drops only this array's references; a group also held elsewhere lives on.
    for (PresetGroupPtr& slot : into)
        slot.reset();
}

// Each column goes into the slot of its stored number, so unused records leave gaps and slot 0
// stays empty. Unlike a bad group, a bad column does not fail the load.
std::shared_ptr<PresetColumns> PresetSettings::GetColumnsFromPreset(const typPresetBuf1& ppsBuf1,
                                                                    const typPresetHeaders& headers)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub GetColumnsFromPreset"), [] {
        return errortrap::TraceArgs().Typed("ppsBuf1", "typPresetBuf1").Typed("pHeaders", "typPresetHeaders").Text();
    });
    auto columns = std::make_shared<PresetColumns>();
    // The first record that cannot be read ends the reading without a word; the columns
    // before it stay.
    try {
        for (int i = 1; i <= typPresetBuf1::kSlots; ++i) {
            const typPresetColumn stored = ppsBuf1.Column(i);
            const QString link = rt::Trim(Text(stored.GroupLink()));
            // Option and header are not looked at, so a record with nothing but those is skipped.
            if (link.isEmpty() && rt::Trim(stored.BeginColumn()).isEmpty() && rt::Trim(stored.EndColumn()).isEmpty() &&
                rt::Trim(stored.LineLink()).isEmpty())
                continue;
            // Checked here rather than by the setter, whose refusal would be reported.
            if (!AcceptsGroupLetter(link))
                break;
            auto column = std::make_shared<PresetColumn>();
            column->Let_GroupLink(link);
            // CInt may throw on text that is no number. AddColumn comes last, so the half-filled
            // column is then discarded and never reaches the collection.
            column->Let_LineLink(rt::CInt(stored.LineLink()));
            column->Let_BeginColumn(rt::CInt(stored.BeginColumn()));
            column->Let_EndColumn(rt::CInt(stored.EndColumn()));
            // Option and header lie in tables apart from the column record, joined to it by the
            // same index i.
            column->Let_ColumnOption(GetColumnOption(Text(ppsBuf1.Option(i))));
            column->Let_Header(rt::Trim(Text(headers.Header(i))));
            columns->AddColumn(column, int16_t(i));
        }
    } catch (const rt::RuntimeError&) {
    }
    return columns;
}

// The index of the matching code is cast to the enum, so kOptionCodes must keep the order of
// ProcessOption: a match at index 3 gives RemoveAllNonNumbers. Case matters. A code not in the
// table gives NoOption rather than 0, which would mean Upshift.
ProcessOption PresetSettings::GetColumnOption(const QString& pstrOption)
{
    const QString code = rt::Trim(pstrOption);
    for (int i = 0; i < int(std::size(kOptionCodes)); ++i)
        if (code == QLatin1String(kOptionCodes[i]))
            return ProcessOption(i);
    return NoOption;
}

}  // namespace presets
