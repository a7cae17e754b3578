#pragma once
// One group of a download preset: a kind of report line that a mask recognises between
// two report columns, the lines that follow it in one record (its depth), a letter that
// names it and an option that says what a match does. Shared by reference among the
// preset, the designer's lists and the extraction run; the four run-state members belong
// to the extraction pass and are never stored.
//
// The two letter setters check their value and raise the class's errors (540, 541)
// before anything changes; every other setter stores what it is given. Getters are plain
// reads: the extraction pass reads them for every report line.

#include "util/PropertyByName.h"
#include "util/MStringSortRoutines.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace presets {

inline constexpr int32_t kErrIllegalGroup = 540;
inline constexpr int32_t kErrIllegalGroupOption = 541;
inline const QString kIllegalGroupText = QStringLiteral("Illegal value for group.");
inline const QString kIllegalGroupOptionText = QStringLiteral("Illegal value for GroupOption.");

// Whether a group letter as given would be taken: upper-cased but not trimmed, it is
// empty, one blank, "A" to "J" or "Z".
bool AcceptsGroupLetter(const QString& text);

class PresetGroup : public util::PropertyByName {
public:
    PresetGroup() = default;

    // The letter, "A" to "J", "Z" or empty; stored upper-cased and trimmed.
    QString Group() const { return mstrGroup; }
    void Let_Group(const QString& pstrGroup);
    // Report lines in one record, as text ("1" to "9"); not checked.
    QString Depth() const { return mstrDepth; }
    void Let_Depth(const QString& pstrDepth);
    QString LastMatchLine() const { return mstrLastMatchLine; }
    void Let_LastMatchLine(const QString& pstrLastMatchLine);
    // "I" include, "X" exclude, "S" subset or empty; the words INCLUDE, EXCLUDE and
    // SUBSET (any case) are taken as their letters.
    QString GroupOption() const { return mstrGroupOption; }
    void Let_GroupOption(const QString& pstrOption);
    bool GroupOptionLinePrinted() const { return mbooGroupOptionLinePrinted; }
    void Let_GroupOptionLinePrinted(bool pbooOptionPassed);
    bool GroupOptionPassed() const { return mbooGroupOptionPassed; }
    void Let_GroupOptionPassed(bool pbooOptionPassed);
    int32_t GroupOptionPassedLine() const { return mlngGroupOptionPassedLine; }
    void Let_GroupOptionPassedLine(int32_t plngOptionPassedline);
    // The mask text, starting at BeginColumn.
    QString Mask() const { return mstrMask; }
    void Let_Mask(const QString& pstrMask);
    int16_t BeginColumn() const { return mintBeginColumn; }
    void Let_BeginColumn(int16_t pintBeginColumn);
    int16_t EndColumn() const { return mintEndColumn; }
    void Let_EndColumn(int16_t pintEndColumn);
    bool IsGeneralMask() const { return mblnIsGeneralMask; }
    void Let_IsGeneralMask(bool pblnGeneralMask);

    // "Group", "GroupOption", "BeginColumn" and "EndColumn", for the object sort; any
    // other name raises 438.
    QVariant GetProperty(const QString& name) const override;

    // Whether an option as given would be taken: empty, one blank, "I", "X" or "S", or the
    // words INCLUDE, EXCLUDE and SUBSET, in any case.
    static bool AcceptsOption(const QString& pstrOption);

private:
    // The letter of an option word, or "Not Found".
    static QString ConvertToOption(const QString& pstrvalue);

    QString mstrGroup;
    QString mstrDepth;
    QString mstrGroupOption;
    QString mstrMask;
    int16_t mintBeginColumn = 0;
    int16_t mintEndColumn = 0;
    bool mblnIsGeneralMask = false;
    bool mbooGroupOptionPassed = false;
    int32_t mlngGroupOptionPassedLine = 0;
    QString mstrLastMatchLine;
    bool mbooGroupOptionLinePrinted = false;
};

using PresetGroupPtr = std::shared_ptr<PresetGroup>;
// An array of groups with its own lower bound; one that was never sized is empty.
using PresetGroupArray = util::BoundedArray<PresetGroupPtr>;

}  // namespace presets
