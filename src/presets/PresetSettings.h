#pragma once
// One download preset: its name and descriptions, its output options, up to 24 groups
// and one column collection, loaded from and saved to the settings server as the shared
// preset record in four parts. The designer makes a new one for every load and save.
//
// Loading (Get_Preset): unless a choice for the load is already waiting on the server, the
// district's presets are shown in the settings server's picker and the choice goes to the
// server; then the four parts come in. Everything is built aside and taken over only
// after the fourth part, so a load that fails or is cancelled changes nothing but
// UserCanceledPresetGet. A cancel sets that flag; a failure raises kErrPresetNotLoaded.
//
// Saving (Write_Preset): a named preset needs a delimiter (kErrNoDelimiter) and at most
// 15 groups, all in slots 1 to 15 (kErrTooManyGroups); a preset without a name asks for
// one first, and Cancel there ends the save with nothing sent. A save that the server
// refuses or that breaks off raises kErrPresetNotSaved; the server keeps a save only when
// all four parts arrived.
//
// While the four parts travel every window of the program is disabled; every road out
// enables them again. Once the program's closing has begun, or the caller no longer wants
// the preset (SetStillWanted), nothing further goes out: the load or save fails.
// The errors of both reach the caller whatever its error handling.

#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"
#include "presets/PresetRecords.h"

#include "platform/runtime/DateTime.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace presets {

inline constexpr int32_t kErrNoDelimiter = 653;
inline constexpr int32_t kErrTooManyGroups = 654;
inline constexpr int32_t kErrPresetNotLoaded = 655;
inline constexpr int32_t kErrPresetNotSaved = 656;

class PresetSettings {
public:
    static constexpr int kGroupSlots = 24;
    // Only this many group slots fit the data area of a part.
    static constexpr int kStoredGroups = 15;

    // Blanks the transfer buffer and the shared preset record.
    PresetSettings();
    PresetSettings(const PresetSettings&) = delete;
    PresetSettings& operator=(const PresetSettings&) = delete;

    // A new array of the 24 slots, indexed 1 to 24, holding the same groups (null where
    // empty).
    PresetGroupArray Groups() const;
    // Slot i takes element i for i from 1 to the array's upper bound; slots above it keep
    // theirs. An empty array, or one whose upper bound is below 1, changes nothing. A
    // position the array lacks, or above 24, ends the copy with error 9; the slots set
    // before it stay set.
    void Let_Groups(const PresetGroupArray& pGroups);
    QString Name() const { return mstrName; }
    void Let_Name(const QString& pstrName);
    QString FileName() const { return mstrFileName; }
    void Let_FileName(const QString& pstrFileName);
    // The description a load brought; a save sends Description instead.
    QString Desc() const { return mstrDesc; }
    void Let_Desc(const QString& pstrDesc);
    bool IncludeHeaders() const { return mblnIncludeHeaders; }
    void Let_IncludeHeaders(bool pblnIncludeHeaders);
    bool SubSetClearRule1() const { return mblnSubSetClearRule1; }
    void Let_SubSetClearRule1(bool pblnSubSetClearRule1);
    bool SkipBlankLines() const { return mblnSkipBlankLines; }
    void Let_SkipBlankLines(bool pblnSkip);
    // Loaded from the stored flag; a save stores "Y" whatever it holds.
    bool Purge() const { return mblnPurge; }
    void Let_Purge(bool pblnPurge);
    // One character: the first of the trimmed text given, a blank when none; not
    // upper-cased or checked. Empty until first set.
    QString Delimiter() const { return mstrDelimiter; }
    void Let_Delimiter(const QString& pstrDelimiter);
    QString DI() const { return mstrDI; }
    void Let_DI(const QString& pstrDI);
    QString category() const { return mstrCategory; }
    void Let_category(const QString& pstrCat);
    QString Description() const { return mstrDescription; }
    void Let_Description(const QString& pstrDesc);
    QString OPR() const { return mstrOPR; }
    void Let_OPR(const QString& pstrOPR);
    rt::Date ModDate() const { return mdteModDate; }
    void Let_ModDate(const rt::Date& pdteDate);
    // Never traced.
    void Let_Password(const QString& pstrPassword);
    QString Password() const { return mstrPassword; }
    QString AllowAccess() const { return mstrAllowAccess; }
    void Let_AllowAccess(const QString& pstrCode);
    bool UserCanceledPresetGet() const { return mblnUserCanceledPresetGet; }
    // The held collection, made empty on the first read; the same one until a set or a
    // load replaces it.
    std::shared_ptr<PresetColumns> Columns();
    // Shares the collection given; none makes the next read make a new one.
    void Set_Columns(std::shared_ptr<PresetColumns> pcColumns);

    // Into the first empty slot; with all 24 taken the group is not kept.
    void AddGroup(const PresetGroupPtr& ppgGroup);

    void Get_Preset();
    void Write_Preset();
    // Asked after each dialog of a load or save (they let events run): false, as when the
    // window that asked has gone meanwhile, ends it there.
    void SetStillWanted(std::function<bool()> stillWanted) { mStillWanted = std::move(stillWanted); }

private:
    using GroupSlots = std::array<PresetGroupPtr, kGroupSlots + 1>;  // element 0 unused
    enum class Outcome { Done, Cancelled, Failed, NoDelimiter, TooManyGroups };

    static void AddGroupTo(GroupSlots& into, const PresetGroupPtr& group);
    bool DelimiterMissing() const;
    // The program closes or the caller has gone: nothing more goes to the server.
    bool Abandoned() const;

    // Loading.
    Outcome LoadPreset();
    bool ChooseForLoad();
    void GetGroupsFromPreset(const typPresetBuf2& ppsBuf2, bool pblnEraseOldGroups, GroupSlots& into);
    QString ConvertMaskForGui(const QString& pstrMask, int16_t& pintBeginCol, int16_t& pintEndCol);
    bool IsMaskRaw(const QString& pstrMask);
    void EraseGroupArray(GroupSlots& into);
    std::shared_ptr<PresetColumns> GetColumnsFromPreset(const typPresetBuf1& ppsBuf1, const typPresetHeaders& headers);
    ProcessOption GetColumnOption(const QString& pstrOption);

    // Saving.
    Outcome SavePreset();
    void FillBuf1();
    void FillBufHeader();
    void FillBuf2();
    void FillEmptyBuf3();
    typPresetColumn ConvertToColumnType(const PresetColumn& ppsColumn);
    typPresetGroup ConvertToOptionType(PresetGroup& ppgGroup);
    QString ProcessOptionToString(ProcessOption pValue);

    // The copies between the part buffers and the transfer buffer.
    static void CopyGenericTompsbuf1(typPresetBuf1& pmpsBuf1, const QByteArray& pGeneric, qsizetype lngLength);
    static void CopyGenericTompsbuf2(typPresetBuf2& pmpsBuf2, const QByteArray& pGeneric, qsizetype lngLength);
    static void CopyGenericToHeaderBuf(typPresetHeaders& pmpsHeaderBuf, const QByteArray& pGeneric, qsizetype lngLength);
    static void Copympsbuf1ToGeneric(QByteArray& pGeneric, const typPresetBuf1& pmpsBuf1, qsizetype lngLength);
    static void Copympsbuf2ToGeneric(QByteArray& pGeneric, const typPresetBuf2& pmpsBuf2, qsizetype lngLength);
    static void CopyHeaderBufToGeneric(QByteArray& pGeneric, const typPresetHeaders& pmpsHeaderBuf, qsizetype lngLength);

    GroupSlots mGroups;
    QString mstrName;
    QString mstrFileName;
    QString mstrDesc;
    bool mblnIncludeHeaders = false;
    bool mblnSubSetClearRule1 = false;
    bool mblnSkipBlankLines = false;
    bool mblnPurge = false;
    QString mstrDelimiter;
    QString mstrDI;
    QString mstrCategory;
    QString mstrDescription;
    QString mstrOPR;
    rt::Date mdteModDate;
    QString mstrPassword;
    QString mstrAllowAccess;
    bool mblnUserCanceledPresetGet = false;
    std::shared_ptr<PresetColumns> mColumns;
    std::function<bool()> mStillWanted;

    typPresetBuf1 mpsbuf1;
    typPresetBuf2 mpsbuf2;
    typPresetBuf2 mpsbuf3;
    typPresetHeaders mpsHeaderBuf;
};

}  // namespace presets
