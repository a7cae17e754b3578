#pragma once
// One mask over a report line: pieces of text, each at its own column, with blanks between
// them where the line may hold anything. A piece holding "@" (any non-blank), "#" (a digit
// 0 to 9) or "~" (a blank) is tested character by character; any other piece must stand in
// the line exactly, in the same case, at its column. This is the mask editor's object and
// the reference for the form the extraction pass compiles (CompiledMask).

#include <QString>
#include <cstdint>
#include <vector>

namespace extract {

class ZRVMask {
public:
    ZRVMask();
    ~ZRVMask() = default;
    ZRVMask(const ZRVMask&) = default;
    ZRVMask& operator=(const ZRVMask&) = default;

    QString MatchLine() const;
    void Let_MatchLine(const QString& pstrLine);
    QString Mask() const;
    void Let_Mask(const QString& pstrMask);
    // The class of the part the last check looked at last; what a caller sets changes no result.
    bool GeneralMask() const;
    void Let_GeneralMask(bool pblnGeneral);
    int16_t BeginColumn() const;
    void Let_BeginColumn(int16_t pintCol);
    // Carried for the mask's maker and the presets; no check reads it.
    int16_t EndColumn() const;
    void Let_EndColumn(int16_t pintCol);

    // Whether MatchLine satisfies every part of Mask at its column. Never raises.
    bool CheckForMatch();

    // How many masks were ever made in this process, so tests can tell that a road made none.
    static int64_t Made();

private:
    struct typMaskPart {
        QString MaskPart;
        int32_t StartColumn = 0;
    };

    void GetMaskParts();
    static int32_t CountLeadingSpaces(QString pstrString);
    static bool DoesMaskHaveGeneralChars(const QString& pstrMaskPart);
    static bool CheckChunk(QString pstrChunk, QString pstrMask);

    QString mstrMatchLine;
    QString mstrMask;
    bool mblnGeneralMask = false;
    int16_t mintBeginColumn = 1;
    int16_t mintEndColumn = 0;
    std::vector<typMaskPart> mMaskParts;
};

}  // namespace extract
