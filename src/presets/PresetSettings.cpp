/*
 * Holds one preset's settings in memory and moves its parts through a transfer buffer shared with
 * the rest of the program. Property setters assign inside a traced step, and the groups sit in
 * slots counted from 1, with element 0 left unused. Get_Preset and Write_Preset run LoadPreset and
 * SavePreset and turn the outcome into a quiet return or an error. During a save each part buffer
 * is copied in turn into the shared buffer and from there into the shared record, so one part must
 * be sent before the next is copied.
 */
#include "presets/PresetSettings.h"

#include "presets/PresetSettingsInternal.h"
#include "presets/PresetTransport.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "util/UtilState.h"

#include <optional>

namespace presets {

// Blanks the shared transfer buffer first, because the shared record is then filled from it. Both
// live outside the object, so making another PresetSettings between filling and sending a part
// would wipe that part.
PresetSettings::PresetSettings()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub Class_Initialize"), QStringLiteral("()"));
    frame.Do(1, [&] {
        QByteArray& buffer = util::Util().gGenericCopy;
        buffer = QByteArray(util::kGenericCopySize, ' ');
        CopyBufferToPresetRec(State().gPresetRec, buffer, typPresetRec::kSize);
    });
}

// Leaves out the unused element 0 and gives the result lower bound 1, so index 1 is slot 1; empty
// slots stay in as null pointers.
PresetGroupArray PresetSettings::Groups() const
{
    return PresetGroupArray(QList<PresetGroupPtr>(mGroups.begin() + 1, mGroups.end()), 1);
}

void PresetSettings::Let_Groups(const PresetGroupArray& pGroups)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Property (Let) Groups"),
                                [] { return errortrap::TraceArgs().Array("pGroups").Text(); });
    frame.Do(1, [&] {
        // An undimensioned or empty array changes nothing; it does not clear the groups.
        if (!util::IsArrayDimensioned(pGroups) || pGroups.UBound() < 1)
            return;
        // Slots above the array's upper bound keep their groups: an array of 3 replaces slots 1 to
        // 3 only. With too many elements the error comes after slots 1 to kGroupSlots have already
        // been replaced.
        for (int32_t i = 1; i <= pGroups.UBound(); ++i) {
            if (i > kGroupSlots)
                rt::Raise(9, QStringLiteral("PresetSettings"));
            mGroups[size_t(i)] = pGroups[i];
        }
    });
}

namespace {

// Shared body of the plain setters. The two names serve the trace only, and the value itself goes
// into the trace text.
template <class T>
void Store(T& member, const T& value, const char* procedure, const char* argument)
{
    errortrap::TraceFrame frame(kSettingsFile, QLatin1String(procedure),
                                [&] { return errortrap::TraceArgs().Value(argument, value).Text(); });
    frame.Do(1, [&] { member = value; });
}

}  // namespace

// Kept at full length; a save cuts it to 16 bytes for the record and to 30 for the first part.
void PresetSettings::Let_Name(const QString& pstrName) { Store(mstrName, pstrName, "Property (Let) Name", "pstrName"); }

void PresetSettings::Let_FileName(const QString& pstrFileName)
{
    Store(mstrFileName, pstrFileName, "Property (Let) FileName", "pstrFileName");
}

void PresetSettings::Let_Desc(const QString& pstrDesc) { Store(mstrDesc, pstrDesc, "Property (Let) Desc", "pstrDesc"); }

void PresetSettings::Let_IncludeHeaders(bool pblnIncludeHeaders)
{
    Store(mblnIncludeHeaders, pblnIncludeHeaders, "Property (Let) IncludeHeaders", "pblnIncludeHeaders");
}

void PresetSettings::Let_SubSetClearRule1(bool pblnSubSetClearRule1)
{
    Store(mblnSubSetClearRule1, pblnSubSetClearRule1, "Property (Let) SubSetClearRule1", "pblnSubSetClearRule1");
}

void PresetSettings::Let_SkipBlankLines(bool pblnSkip)
{
    Store(mblnSkipBlankLines, pblnSkip, "Property (Let) SkipBlankLines", "pblnSkip");
}

void PresetSettings::Let_Purge(bool pblnPurge) { Store(mblnPurge, pblnPurge, "Property (Let) Purge", "pblnPurge"); }

void PresetSettings::Let_Delimiter(const QString& pstrDelimiter)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Property (Let) Delimiter"),
                                [&] { return errortrap::TraceArgs().Value("pstrDelimiter", pstrDelimiter).Text(); });
    frame.Do(1, [&] {
        const QString trimmed = rt::Trim(pstrDelimiter);
        // Keeps one character: " ; " gives ";" and "ab" gives "a". Empty text becomes a single
        // blank, which DelimiterMissing still counts as missing.
        mstrDelimiter = trimmed.isEmpty() ? QStringLiteral(" ") : trimmed.left(1);
    });
}

void PresetSettings::Let_DI(const QString& pstrDI) { Store(mstrDI, pstrDI, "Property (Let) DI", "pstrDI"); }

void PresetSettings::Let_category(const QString& pstrCat)
{
    Store(mstrCategory, pstrCat, "Property (Let) category", "pstrCat");
}

// This text, not the one from Let_Desc, is what a save sends, cut to 30 bytes.
void PresetSettings::Let_Description(const QString& pstrDesc)
{
    Store(mstrDescription, pstrDesc, "Property (Let) Description", "pstrDesc");
}

void PresetSettings::Let_OPR(const QString& pstrOPR) { Store(mstrOPR, pstrOPR, "Property (Let) OPR", "pstrOPR"); }

void PresetSettings::Let_ModDate(const rt::Date& pdteDate)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Property (Let) ModDate"),
                                [&] { return errortrap::TraceArgs().Value("pdteDate", pdteDate.ToQDateTime()).Text(); });
    frame.Do(1, [&] { mdteModDate = pdteDate; });
}

// Does not go through Store, which would write the value into the trace text; Secret is given the
// argument's name alone.
void PresetSettings::Let_Password(const QString& pstrPassword)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Property (Let) Password"),
                                [] { return errortrap::TraceArgs().Secret("pstrPassword").Text(); });
    frame.Do(1, [&] { mstrPassword = pstrPassword; });
}

void PresetSettings::Let_AllowAccess(const QString& pstrCode)
{
    Store(mstrAllowAccess, pstrCode, "Property (Let) AllowAccess", "pstrCode");
}

// Creates the collection on first use, so callers get a real object even after Set_Columns was
// given null. The object is shared: changes made through the pointer show up in the next save.
std::shared_ptr<PresetColumns> PresetSettings::Columns()
{
    if (!mColumns)
        mColumns = std::make_shared<PresetColumns>();
    return mColumns;
}

void PresetSettings::Set_Columns(std::shared_ptr<PresetColumns> pcColumns)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Property (Set) Columns"),
                                [] { return errortrap::TraceArgs().Typed("pcColumns", "PresetColumns").Text(); });
    frame.Do(1, [&] { mColumns = std::move(pcColumns); });
}

// Fills the lowest free slot, so with slots 1 and 3 taken the group lands in 2. When no slot is
// free the array stays as it is.
void PresetSettings::AddGroupTo(GroupSlots& into, const PresetGroupPtr& group)
{
    for (size_t i = 1; i < into.size(); ++i) {
        if (!into[i]) {
            into[i] = group;
            return;
        }
    }
}

void PresetSettings::AddGroup(const PresetGroupPtr& ppgGroup)
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub AddGroup"),
                                [] { return errortrap::TraceArgs().Typed("ppgGroup", "PresetGroup").Text(); });
    frame.Do(1, [&] { AddGroupTo(mGroups, ppgGroup); });
}

// An unnamed preset is not reported, whatever its delimiter. That is why SavePreset asks again
// once the prompt has supplied a name.
bool PresetSettings::DelimiterMissing() const
{
    return !rt::Trim(mstrName).isEmpty() && rt::Trim(mstrDelimiter).isEmpty();
}

// Without a mStillWanted callback the work counts as wanted until closing begins. The callback is
// not called once closing has begun.
bool PresetSettings::Abandoned() const { return ClosingBegun() || (mStillWanted && !mStillWanted()); }

void PresetSettings::CopyGenericTompsbuf1(typPresetBuf1& pmpsBuf1, const QByteArray& pGeneric, qsizetype lngLength)
{
    pmpsBuf1.CopyFrom(pGeneric, lngLength);
}

// A full data area of 2040 bytes covers 15 slots of 136, so such a copy leaves slots 16 to 24
// untouched.
void PresetSettings::CopyGenericTompsbuf2(typPresetBuf2& pmpsBuf2, const QByteArray& pGeneric, qsizetype lngLength)
{
    pmpsBuf2.CopyFrom(pGeneric, lngLength);
}

void PresetSettings::CopyGenericToHeaderBuf(typPresetHeaders& pmpsHeaderBuf, const QByteArray& pGeneric,
                                            qsizetype lngLength)
{
    pmpsHeaderBuf.CopyFrom(pGeneric, lngLength);
}

namespace {
void CopyToGeneric(QByteArray& generic, const QByteArray& source, qsizetype length)
{
    // Replacing n bytes with n bytes keeps the buffer's size. Bytes beyond n still belong to the
    // previous part, so the sender must pass on the same length: 563 for the first part, with the
    // rest padded in the record.
    const qsizetype n = std::min({length, generic.size(), source.size()});
    generic.replace(0, n, source.left(n));
}
}  // namespace

void PresetSettings::Copympsbuf1ToGeneric(QByteArray& pGeneric, const typPresetBuf1& pmpsBuf1, qsizetype lngLength)
{
    CopyToGeneric(pGeneric, pmpsBuf1.Bytes(), lngLength);
}

// Also carries the blank third part, which has the same type.
void PresetSettings::Copympsbuf2ToGeneric(QByteArray& pGeneric, const typPresetBuf2& pmpsBuf2, qsizetype lngLength)
{
    CopyToGeneric(pGeneric, pmpsBuf2.Bytes(), lngLength);
}

void PresetSettings::CopyHeaderBufToGeneric(QByteArray& pGeneric, const typPresetHeaders& pmpsHeaderBuf,
                                            qsizetype lngLength)
{
    CopyToGeneric(pGeneric, pmpsHeaderBuf.Bytes(), lngLength);
}

void PresetSettings::Get_Preset()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub Get_Preset"), QStringLiteral("()"));
    // A stored group that the group class refuses goes to the caller, which tells the user;
    // nothing of the preset is taken.
    frame.Filter(rt::ClassError(kErrIllegalGroup), errortrap::ErrorFilter::GoOnUncleared)
        .Filter(rt::ClassError(kErrIllegalGroupOption), errortrap::ErrorFilter::GoOnUncleared);
    // Failed stands until LoadPreset returns, so a step cut short by an error is not taken for
    // success.
    Outcome outcome = Outcome::Failed;
    frame.Do(1, [&] { outcome = LoadPreset(); });
    // The filtered group errors are still pending here. The error is copied before the frame is
    // cleared, then thrown unchanged so the caller sees which rule the group broke.
    if (const std::optional<rt::RuntimeError> refused = frame.PendingError()) {
        frame.ClearError();
        throw *refused;
    }
    if (outcome == Outcome::Failed)
        throw rt::RuntimeError(rt::ClassError(kErrPresetNotLoaded), QStringLiteral("PresetSettings:Get_Preset"),
                               QStringLiteral("The preset could not be loaded from the settings server."));
}

void PresetSettings::Write_Preset()
{
    errortrap::TraceFrame frame(kSettingsFile, QStringLiteral("Sub Write_Preset"), QStringLiteral("()"));
    Outcome outcome = Outcome::Failed;
    frame.Do(1, [&] { outcome = SavePreset(); });
    const QString source = QStringLiteral("PresetSettings:Write_Preset");
    // Errors are raised here, outside the traced step. A cancelled name prompt returns just like a
    // finished save, so callers cannot tell the two apart.
    switch (outcome) {
    case Outcome::Done:
    case Outcome::Cancelled:
        return;
    case Outcome::NoDelimiter:
        throw rt::RuntimeError(rt::ClassError(kErrNoDelimiter), source, QStringLiteral("The delimiter has not been set."));
    case Outcome::TooManyGroups:
        throw rt::RuntimeError(rt::ClassError(kErrTooManyGroups), source,
                               QStringLiteral("A preset can keep at most 15 groups. Remove the groups after the 15th "
                                              "and save again."));
    // Covers an abandoned save, a failed exchange and a refusal by the server. Earlier parts may
    // already have been sent by then.
    case Outcome::Failed:
        throw rt::RuntimeError(rt::ClassError(kErrPresetNotSaved), source,
                               QStringLiteral("The preset could not be saved on the settings server."));
    }
}

}  // namespace presets
