#pragma once
// A mask made ready once for many lines: the parts of ZRVMask's language cut once, their
// characters turned into the report's bytes (Windows-1252), tested against line bytes
// without a copy. It answers as ZRVMask::CheckForMatch does for every line; a mask
// character the code page cannot hold matches no byte.

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace extract {

class CompiledMask {
public:
    CompiledMask() = default;
    CompiledMask(const QString& mask, int16_t beginColumn) { Compile(mask, beginColumn); }

    void Compile(const QString& mask, int16_t beginColumn);
    bool Matches(QByteArrayView line) const;

private:
    // What one position of a general part accepts.
    enum Code : uint8_t { AnyButBlank, Digit, Blank, Byte, Nothing };
    struct Part {
        int32_t start = 0;       // column of the first character, from 1
        bool general = false;
        std::string bytes;       // the raw text, or the literal byte of each Byte position
        std::vector<Code> codes; // general parts only
    };

    std::vector<Part> parts_;
    bool never_ = false;
};

}  // namespace extract
