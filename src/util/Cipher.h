#pragma once
// The local-copy cipher: print files kept on disk are scrambled so that the report text
// cannot be read from the file directly. Texts are bytes, one character per byte.
//
// Scrambled layout: the marker "~!@#$%^&" in clear; R, O and L as two digits each and the
// first L bytes of the text (P), masked with key row 30; then the whole text exclusive-ored
// with a key made of the first O bytes of row R followed by P, repeated from its start.
//
// The key rows are built in. An installation may replace them with the key file
// "cipherkeys.txt" in the program folder (found whatever its case): 30 lines of exactly
// 60 characters with codes 32 to 125, each ended by LF or CR LF (the last one may have
// no line end), nothing else. A file of any other shape is refused with a status note
// and the built-in rows stay. Copies scrambled with one table unscramble only with it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace util {

// Directions of the cipher; any other value toggles (the marker alone decides).
enum EncryptionRule : int { eEncrypt = 1, eDecrypt = 2 };

inline constexpr char kCipherMarker[] = "~!@#$%^&";
// Texts shorter than this are never converted.
inline constexpr qsizetype kCipherMinimumLength = 30;

// Returns the converted text, or the input unchanged: when it is shorter than 30 bytes,
// when direction 1 meets the marker or direction 2 misses it, and when its header is
// damaged (fields that are not digits, R, O or L out of range, a prefix past the end).
QByteArray StringEncryptORDecrypt(QByteArray strIncomingString, int eER);

// The same conversion in the caller's buffer, which is left untouched wherever the
// function form returns its input unchanged.
void StringEncryptORDecryptSameVar(QByteArray& strIncomingString, int eER);

// Scrambles freshly received host text of 30 bytes or more even when it already begins
// with the marker, so that unscrambling gives it back exactly. Never call it on a copy
// that may already be scrambled. True when the text was scrambled.
bool ScrambleReceivedSameVar(QByteArray& text);

// What happened to a file that was converted whole.
enum class FileCipherOutcome {
    Replaced,     // the file now holds the converted bytes
    Unchanged,    // nothing to convert; the file was not touched
    Missing,      // there is no such file; nothing was created
    Unreadable,   // it could not be read; it was left as it was
    NotReplaced,  // it could not be replaced; the old content stays
};
// True for the outcomes that leave the file other than the caller wanted.
bool FileCipherFailed(FileCipherOutcome outcome);

// Unscrambles the file in place: read whole as bytes, converted with direction 2 and
// replaced atomically; a plain file is left as it is and a missing one stays missing.
// Returns the path in every case; `outcome` tells a failure, which is also noted in the
// status at level 6 unless the file is simply missing.
QString DecryptFile(const QString& strFileIn, FileCipherOutcome* outcome = nullptr);

// The file operations' common road: reads the file whole as bytes, lets `convert` change
// the buffer (it answers false when there is nothing to write) and replaces the file
// atomically. On a failure `error` says why; nothing is noted.
FileCipherOutcome ConvertWholeFile(const QString& path, const std::function<bool(QByteArray&)>& convert,
                                   QString* error = nullptr);

// The key table: 30 rows of 60 characters, row numbers 1 to 30.
struct CipherKeyTable {
    static constexpr int kRows = 30;
    static constexpr int kRowLength = 60;
    std::array<std::array<char, kRowLength>, kRows> rows{};
    const char* Row(int number) const { return rows[static_cast<size_t>(number - 1)].data(); }
    bool operator==(const CipherKeyTable&) const = default;
};

const CipherKeyTable& BuiltInCipherKeys();
// The table in use: the key file's when it is valid, else the built-in one. Read once.
const CipherKeyTable& ActiveCipherKeys();
// Reads the key file again (after the program folder changed; tests).
void ReloadCipherKeys();
// Parses a key file's bytes; on refusal `reason` says what is wrong without quoting the content.
std::optional<CipherKeyTable> ParseCipherKeyFile(const QByteArray& content, QString* reason = nullptr);

inline constexpr char kCipherKeyFileName[] = "cipherkeys.txt";

// Unscrambles a copy a piece at a time, so that the start of a large copy can be shown before
// the rest is read; the pieces together give what StringEncryptORDecryptSameVar with eDecrypt
// gives at once.
inline constexpr qsizetype kCipherHeadLength = 44;  // enough bytes to read any header
class PieceUnscrambler {
public:
    // From the copy's first kCipherHeadLength bytes (all of a shorter copy) and its whole
    // size; nullopt for a copy that eDecrypt would leave as it is.
    static std::optional<PieceUnscrambler> FromHead(QByteArrayView head, qint64 copySize);
    // Where the text starts in the copy.
    qsizetype HeaderLength() const { return headerLength_; }
    // Unscrambles, in place, count bytes that stand at `offset` from the start of the text
    // (the copy's bytes from HeaderLength() + offset).
    void Apply(char* data, qsizetype count, qint64 offset) const;

private:
    PieceUnscrambler() = default;
    std::array<char, CipherKeyTable::kRowLength + 30> key_{};
    int keyLength_ = 0;
    qsizetype headerLength_ = 0;
};

// Test seams. The draw gives R (1-30), O (4-60) and L (4-30) for the next scrambles;
// the replacer stands in for the atomic file replacement. Empty functions restore both.
struct CipherDraw {
    int R = 1;
    int O = 4;
    int L = 4;
};
void SetCipherDrawForTesting(std::function<CipherDraw()> draw);
void SetFileReplacerForTesting(std::function<bool(const QString&, const QByteArray&, QString*)> replacer);

}  // namespace util
