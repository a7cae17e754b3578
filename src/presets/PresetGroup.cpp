/*
 * Holds the values of one mask group and decides which group letters and options are acceptable.
 * The setters store inside a TraceFrame; those for the letter and the option first check and
 * normalise, so the stored forms are upper-case letters or empty text. AcceptsGroupLetter and
 * AcceptsOption expose the same rules without storing, which lets a loader refuse a bad value
 * before it builds a group. The mask, its columns and the general-mask flag are independent fields
 * that the caller must keep in step.
 */
#include "presets/PresetGroup.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

namespace presets {

namespace {

const QString kFile = QStringLiteral("PresetGroup");
// The marker ConvertToOption returns for an unknown word. Its callers compare against it, and it
// is never stored as an option.
const QString kNotFound = QStringLiteral("Not Found");

}  // namespace

bool AcceptsGroupLetter(const QString& text)
{
    // Case is ignored but blanks are not: "c" passes, while " C" and two blanks fail on their
    // length.
    const QString upper = rt::UCase(text);
    if (upper.isEmpty() || upper == QLatin1String(" "))
        return true;
    if (upper.size() != 1)
        return false;
    const QChar c = upper.at(0);
    // "Z" stands outside the range "A" to "J", so it needs its own test; "K" to "Y" are refused.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('J')) || c == QLatin1Char('Z');
}

void PresetGroup::Let_Group(const QString& pstrGroup)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) Group"),
                                [&] { return errortrap::TraceArgs().Value("pstrGroup", pstrGroup).Text(); });
    frame.Do(1, [&] {
        // Thrown before the assignment, so a refused letter leaves the former one standing.
        if (!AcceptsGroupLetter(pstrGroup))
            throw rt::RuntimeError(rt::ClassError(kErrIllegalGroup), QStringLiteral("PresetGroup:Let Group"),
                                   kIllegalGroupText);
        // After the check, trimming can only turn the single blank into empty text, so "no letter"
        // has one stored form.
        mstrGroup = rt::Trim(rt::UCase(pstrGroup));
    });
}

void PresetGroup::Let_Depth(const QString& pstrDepth)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) Depth"),
                                [&] { return errortrap::TraceArgs().Value("pstrDepth", pstrDepth).Text(); });
    frame.Do(1, [&] { mstrDepth = pstrDepth; });
}

void PresetGroup::Let_LastMatchLine(const QString& pstrLastMatchLine)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) LastMatchLine"), [&] {
        // A report line: traced as its length, never its text.
        const QByteArray length = QByteArray::number(pstrLastMatchLine.size()) + " bytes";
        // The pointer from constData() is valid only as long as the named byte array, which lives
        // until the lambda returns.
        return errortrap::TraceArgs().Typed("pstrLastMatchLine", length.constData()).Text();
    });
    frame.Do(1, [&] { mstrLastMatchLine = pstrLastMatchLine; });
}

// Knows the whole words only: "include" gives "I", but "I" itself or " INCLUDE" gives the marker.
// Callers therefore have to test the single letters themselves.
QString PresetGroup::ConvertToOption(const QString& pstrvalue)
{
    const QString upper = rt::UCase(pstrvalue);
    if (upper == QLatin1String("INCLUDE"))
        return QStringLiteral("I");
    if (upper == QLatin1String("EXCLUDE"))
        return QStringLiteral("X");
    if (upper == QLatin1String("SUBSET"))
        return QStringLiteral("S");
    return kNotFound;
}

bool PresetGroup::AcceptsOption(const QString& pstrOption)
{
    // Must accept exactly what Let_GroupOption stores without throwing, because the preset loader
    // relies on this answer before it calls the setter. Change the two together.
    const QString upper = rt::UCase(pstrOption);
    return upper.isEmpty() || upper == QLatin1String(" ") || upper == QLatin1String("I") || upper == QLatin1String("X") ||
           upper == QLatin1String("S") || ConvertToOption(upper) != kNotFound;
}

void PresetGroup::Let_GroupOption(const QString& pstrOption)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) GroupOption"),
                                [&] { return errortrap::TraceArgs().Value("pstrOption", pstrOption).Text(); });
    frame.Do(1, [&] {
        const QString upper = rt::UCase(pstrOption);
        // Letters first, then the blank forms, then the words: "x" is stored as "X", one blank as
        // empty and "Exclude" as "X". Text such as " I" fits none of them and raises 541 with the
        // old option kept.
        if (upper == QLatin1String("I") || upper == QLatin1String("X") || upper == QLatin1String("S")) {
            mstrGroupOption = upper;
            return;
        }
        if (upper.isEmpty() || upper == QLatin1String(" ")) {
            mstrGroupOption.clear();
            return;
        }
        const QString letter = ConvertToOption(pstrOption);
        if (letter == kNotFound)
            throw rt::RuntimeError(rt::ClassError(kErrIllegalGroupOption), QStringLiteral("PresetGroup:Let GroupOption"),
                                   kIllegalGroupOptionText);
        mstrGroupOption = letter;
    });
}

void PresetGroup::Let_GroupOptionLinePrinted(bool pbooOptionPassed)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) GroupOptionLinePrinted"), [&] {
        return errortrap::TraceArgs().Value("pbooOptionPassed", pbooOptionPassed).Text();
    });
    // The parameter has the same name as the one in the setter below, but the two flags are
    // separate members and neither setter touches the other's.
    frame.Do(1, [&] { mbooGroupOptionLinePrinted = pbooOptionPassed; });
}

void PresetGroup::Let_GroupOptionPassed(bool pbooOptionPassed)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) GroupOptionPassed"), [&] {
        return errortrap::TraceArgs().Value("pbooOptionPassed", pbooOptionPassed).Text();
    });
    frame.Do(1, [&] { mbooGroupOptionPassed = pbooOptionPassed; });
}

void PresetGroup::Let_GroupOptionPassedLine(int32_t plngOptionPassedline)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) GroupOptionPassedLine"), [&] {
        return errortrap::TraceArgs().Value("plngOptionPassedline", plngOptionPassedline).Text();
    });
    frame.Do(1, [&] { mlngGroupOptionPassedLine = plngOptionPassedline; });
}

void PresetGroup::Let_Mask(const QString& pstrMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) Mask"),
                                [&] { return errortrap::TraceArgs().Value("pstrMask", pstrMask).Text(); });
    // Stores the text alone. The begin column, end column and general-mask flag are not worked out
    // from it, so a caller that changes the mask sets them too.
    frame.Do(1, [&] { mstrMask = pstrMask; });
}

void PresetGroup::Let_BeginColumn(int16_t pintBeginColumn)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) BeginColumn"), [&] {
        return errortrap::TraceArgs().Value("pintBeginColumn", int(pintBeginColumn)).Text();
    });
    // Not compared with the end column, so the two can be set in either order.
    frame.Do(1, [&] { mintBeginColumn = pintBeginColumn; });
}

void PresetGroup::Let_EndColumn(int16_t pintEndColumn)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) EndColumn"), [&] {
        return errortrap::TraceArgs().Value("pintEndColumn", int(pintEndColumn)).Text();
    });
    frame.Do(1, [&] { mintEndColumn = pintEndColumn; });
}

void PresetGroup::Let_IsGeneralMask(bool pblnGeneralMask)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) IsGeneralMask"), [&] {
        return errortrap::TraceArgs().Value("pblnGeneralMask", pblnGeneralMask).Text();
    });
    frame.Do(1, [&] { mblnIsGeneralMask = pblnGeneralMask; });
}

QVariant PresetGroup::GetProperty(const QString& name) const
{
    // Names match exactly, case included: "group" raises 438. The letter and option come back as
    // text, the columns as integers.
    if (name == QLatin1String("Group"))
        return mstrGroup;
    if (name == QLatin1String("GroupOption"))
        return mstrGroupOption;
    if (name == QLatin1String("BeginColumn"))
        return int(mintBeginColumn);
    if (name == QLatin1String("EndColumn"))
        return int(mintEndColumn);
    // Nothing is returned after this, so the function relies on Raise leaving by an exception.
    rt::Raise(438, kFile);
}

}  // namespace presets
