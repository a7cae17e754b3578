#include "util/Cipher.h"

#include "platform/runtime/Paths.h"
#include "util/Status.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>

namespace util {

namespace {

constexpr qsizetype kMarkerLength = 8;
constexpr qsizetype kFieldsEnd = 14;  // marker and the three two-digit fields
constexpr int kMaskRow = 30;

// A key is at most 60 + 30 bytes.
constexpr int kMaxKey = CipherKeyTable::kRowLength + 30;

struct Header {
    int R = 0;
    int O = 0;
    int L = 0;
};

// The key repeated over a block whose length is a multiple of both the key's and a
// word's length, so whole words can be exclusive-ored and every block starts at key byte 1.
class KeyStream {
public:
    KeyStream(const char* key, int keyLength)
    {
        const int period = std::lcm(keyLength, 8);
        length_ = period * ((kTarget + period - 1) / period);
        for (int i = 0; i < length_; ++i)
            bytes_[static_cast<size_t>(i)] = key[i % keyLength];
    }

    // dst[i] = src[i] ^ key[i mod keyLength] for i in [0, count). dst may lie below src.
    void Forward(const char* src, char* dst, qsizetype count) const
    {
        for (qsizetype base = 0; base < count; base += length_)
            Block(src + base, dst + base, std::min<qsizetype>(length_, count - base));
    }

    // In place, for bytes that stand at offset from the start of the text.
    void ForwardAt(qint64 offset, char* data, qsizetype count) const
    {
        qsizetype phase = static_cast<qsizetype>(offset % length_);
        for (qsizetype done = 0; done < count;) {
            const qsizetype n = std::min<qsizetype>(length_ - phase, count - done);
            Block(data + done, data + done, n, phase);
            done += n;
            phase = 0;
        }
    }

    // The same, from the end backwards, for dst lying 8 bytes or more above src.
    void Backward(const char* src, char* dst, qsizetype count) const
    {
        if (count <= 0)
            return;
        for (qsizetype base = ((count - 1) / length_) * length_; base >= 0; base -= length_)
            BlockBackward(src + base, dst + base, std::min<qsizetype>(length_, count - base));
    }

private:
    static constexpr int kTarget = 4096;

    void Block(const char* src, char* dst, qsizetype count, qsizetype phase = 0) const
    {
        const char* key = bytes_.data() + phase;
        qsizetype i = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t s, k;
            std::memcpy(&s, src + i, 8);
            std::memcpy(&k, key + i, 8);
            s ^= k;
            std::memcpy(dst + i, &s, 8);
        }
        for (; i < count; ++i)
            dst[i] = static_cast<char>(src[i] ^ key[i]);
    }

    void BlockBackward(const char* src, char* dst, qsizetype count) const
    {
        const char* key = bytes_.data();
        const qsizetype words = count / 8 * 8;
        for (qsizetype i = count - 1; i >= words; --i)
            dst[i] = static_cast<char>(src[i] ^ key[i]);
        for (qsizetype i = words - 8; i >= 0; i -= 8) {
            uint64_t s, k;
            std::memcpy(&s, src + i, 8);
            std::memcpy(&k, key + i, 8);
            s ^= k;
            std::memcpy(dst + i, &s, 8);
        }
    }

    std::array<char, kTarget + 8 * kMaxKey> bytes_;
    int length_ = 0;
};

bool HasMarker(QByteArrayView text)
{
    return text.size() >= kMarkerLength && std::memcmp(text.data(), kCipherMarker, kMarkerLength) == 0;
}

enum class Action { None, Scramble, Unscramble };

Action Decide(const QByteArray& text, int eER)
{
    if (text.size() < kCipherMinimumLength)
        return Action::None;
    const bool marked = HasMarker(text);
    if ((eER == eEncrypt && marked) || (eER == eDecrypt && !marked))
        return Action::None;
    return marked ? Action::Unscramble : Action::Scramble;
}

// One generator for the program, seeded once from the system's entropy source.
std::function<CipherDraw()>& DrawSeam()
{
    static std::function<CipherDraw()> seam;
    return seam;
}

CipherDraw Draw()
{
    if (DrawSeam())
        return DrawSeam()();
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    CipherDraw d;
    d.R = std::uniform_int_distribution<int>(1, 30)(generator);
    d.O = std::uniform_int_distribution<int>(4, CipherKeyTable::kRowLength)(generator);
    d.L = std::uniform_int_distribution<int>(4, 30)(generator);
    return d;
}

// Reads and checks characters 9 to 14 and the prefix length against the text's whole size;
// nothing past the bytes at hand is read.
std::optional<Header> ReadHeader(QByteArrayView s, qint64 total, const char* mask)
{
    if (s.size() < kFieldsEnd)
        return std::nullopt;
    int fields[3];
    for (int f = 0; f < 3; ++f) {
        const qsizetype p = kMarkerLength + 2 * f;
        const char hi = static_cast<char>(s[p] ^ mask[p - kMarkerLength]);
        const char lo = static_cast<char>(s[p + 1] ^ mask[p + 1 - kMarkerLength]);
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
            return std::nullopt;
        fields[f] = (hi - '0') * 10 + (lo - '0');
    }
    const Header h{fields[0], fields[1], fields[2]};
    if (h.R < 1 || h.R > 30 || h.O < 4 || h.O > CipherKeyTable::kRowLength || h.L < 4 || h.L > 30)
        return std::nullopt;
    if (kFieldsEnd + h.L > total)
        return std::nullopt;
    return h;
}

// The key's prefix in clear, from the L bytes after the fields.
void UnmaskPrefix(const char* s, const Header& h, const char* mask, char* prefix)
{
    for (int i = 0; i < h.L; ++i)
        prefix[i] = static_cast<char>(s[kFieldsEnd + i] ^ mask[6 + i]);
}

// Key: the first O bytes of row R, then the prefix in clear.
int BuildKey(char* key, const CipherKeyTable& keys, int R, int O, const char* prefix, int L)
{
    std::memcpy(key, keys.Row(R), static_cast<size_t>(O));
    std::memcpy(key + O, prefix, static_cast<size_t>(L));
    return O + L;
}

// Writes the marker, the masked fields and the masked prefix into out[0, 14 + L).
void WriteHeader(char* out, const char* mask, const CipherDraw& d, const char* prefix)
{
    std::memcpy(out, kCipherMarker, kMarkerLength);
    const int fields[3] = {d.R, d.O, d.L};
    for (int f = 0; f < 3; ++f) {
        out[kMarkerLength + 2 * f] = static_cast<char>('0' + fields[f] / 10);
        out[kMarkerLength + 2 * f + 1] = static_cast<char>('0' + fields[f] % 10);
    }
    std::memcpy(out + kFieldsEnd, prefix, static_cast<size_t>(d.L));
    for (qsizetype p = kMarkerLength; p < kFieldsEnd + d.L; ++p)
        out[p] = static_cast<char>(out[p] ^ mask[p - kMarkerLength]);
}

QByteArray Scrambled(const QByteArray& text)
{
    const CipherKeyTable& keys = ActiveCipherKeys();
    const CipherDraw d = Draw();
    const qsizetype n = text.size();
    char key[kMaxKey];
    const KeyStream stream(key, BuildKey(key, keys, d.R, d.O, text.constData(), d.L));
    QByteArray out(kFieldsEnd + d.L + n, Qt::Uninitialized);
    WriteHeader(out.data(), keys.Row(kMaskRow), d, text.constData());
    stream.Forward(text.constData(), out.data() + kFieldsEnd + d.L, n);
    return out;
}

// In the caller's buffer: grown by the header, the text moved up while it is enciphered
// (from the end, so nothing is overwritten before it is read), then the header written.
void ScrambleInPlace(QByteArray& text)
{
    const CipherKeyTable& keys = ActiveCipherKeys();
    const CipherDraw d = Draw();
    const qsizetype n = text.size();
    char key[kMaxKey];
    char prefix[30];
    std::memcpy(prefix, text.constData(), static_cast<size_t>(d.L));
    const KeyStream stream(key, BuildKey(key, keys, d.R, d.O, prefix, d.L));
    const qsizetype shift = kFieldsEnd + d.L;
    text.resize(n + shift);
    char* data = text.data();
    stream.Backward(data, data + shift, n);
    WriteHeader(data, keys.Row(kMaskRow), d, prefix);
}

bool UnscrambleInPlaceOrCopy(QByteArray& text, QByteArray* copyTo)
{
    const CipherKeyTable& keys = ActiveCipherKeys();
    const char* mask = keys.Row(kMaskRow);
    const std::optional<Header> h = ReadHeader(text, text.size(), mask);
    if (!h)
        return false;
    char prefix[30];
    UnmaskPrefix(text.constData(), *h, mask, prefix);
    char key[kMaxKey];
    const KeyStream stream(key, BuildKey(key, keys, h->R, h->O, prefix, h->L));
    const qsizetype shift = kFieldsEnd + h->L;
    const qsizetype n = text.size() - shift;
    if (copyTo) {
        *copyTo = QByteArray(n, Qt::Uninitialized);
        stream.Forward(text.constData() + shift, copyTo->data(), n);
    } else {
        char* data = text.data();
        stream.Forward(data + shift, data, n);
        text.truncate(n);
    }
    return true;
}

std::function<bool(const QString&, const QByteArray&, QString*)>& ReplacerSeam()
{
    static std::function<bool(const QString&, const QByteArray&, QString*)> seam;
    return seam;
}

}  // namespace

QByteArray StringEncryptORDecrypt(QByteArray strIncomingString, int eER)
{
    // A text handed over whole (a temporary or a moved buffer) is converted where it lies.
    StringEncryptORDecryptSameVar(strIncomingString, eER);
    return strIncomingString;
}

void StringEncryptORDecryptSameVar(QByteArray& strIncomingString, int eER)
{
    switch (Decide(strIncomingString, eER)) {
    case Action::None:
        return;
    case Action::Scramble:
        // A buffer shared with another variable would be copied whole before growing;
        // building the result directly costs the same and reads the text once.
        if (strIncomingString.isDetached())
            ScrambleInPlace(strIncomingString);
        else
            strIncomingString = Scrambled(strIncomingString);
        return;
    case Action::Unscramble:
        if (strIncomingString.isDetached()) {
            UnscrambleInPlaceOrCopy(strIncomingString, nullptr);
        } else {
            QByteArray out;
            if (UnscrambleInPlaceOrCopy(strIncomingString, &out))
                strIncomingString = std::move(out);
        }
        return;
    }
}

bool ScrambleReceivedSameVar(QByteArray& text)
{
    if (text.size() < kCipherMinimumLength)
        return false;
    if (text.isDetached())
        ScrambleInPlace(text);
    else
        text = Scrambled(text);
    return true;
}

bool FileCipherFailed(FileCipherOutcome outcome)
{
    return outcome != FileCipherOutcome::Replaced && outcome != FileCipherOutcome::Unchanged;
}

FileCipherOutcome ConvertWholeFile(const QString& path, const std::function<bool(QByteArray&)>& convert,
                                   QString* error)
{
    // The name as given, as the writer below takes it: a "\" in it is a letter.
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("no such file");
        return FileCipherOutcome::Missing;
    }
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString().isEmpty() ? QStringLiteral("not a regular file") : file.errorString();
        return FileCipherOutcome::Unreadable;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return FileCipherOutcome::Unreadable;
    }
    file.close();
    if (!convert(content))
        return FileCipherOutcome::Unchanged;
    QString why;
    const bool written = ReplacerSeam() ? ReplacerSeam()(path, content, &why)
                                        : rt::AtomicWriteFile(path, content, &why);
    if (!written) {
        if (error)
            *error = why;
        return FileCipherOutcome::NotReplaced;
    }
    return FileCipherOutcome::Replaced;
}

QString DecryptFile(const QString& strFileIn, FileCipherOutcome* outcome)
{
    QString error;
    const FileCipherOutcome result = ConvertWholeFile(
        strFileIn,
        [](QByteArray& content) {
            const qsizetype before = content.size();
            StringEncryptORDecryptSameVar(content, eDecrypt);
            // A plain file, or one whose header is damaged, is left as it is.
            return content.size() != before;
        },
        &error);
    if (FileCipherFailed(result) && result != FileCipherOutcome::Missing)
        Add_status(6, QStringLiteral("The local copy %1 could not be unscrambled: %2")
                          .arg(strFileIn, error));
    if (outcome)
        *outcome = result;
    return strFileIn;
}

std::optional<PieceUnscrambler> PieceUnscrambler::FromHead(QByteArrayView head, qint64 copySize)
{
    if (copySize < kCipherMinimumLength || head.size() < std::min<qint64>(copySize, kCipherHeadLength))
        return std::nullopt;
    if (!HasMarker(head))
        return std::nullopt;
    const CipherKeyTable& keys = ActiveCipherKeys();
    const char* mask = keys.Row(kMaskRow);
    const std::optional<Header> h = ReadHeader(head, copySize, mask);
    if (!h)
        return std::nullopt;
    char prefix[30];
    UnmaskPrefix(head.data(), *h, mask, prefix);
    PieceUnscrambler u;
    u.keyLength_ = BuildKey(u.key_.data(), keys, h->R, h->O, prefix, h->L);
    u.headerLength_ = kFieldsEnd + h->L;
    return u;
}

void PieceUnscrambler::Apply(char* data, qsizetype count, qint64 offset) const
{
    if (count <= 0)
        return;
    const KeyStream stream(key_.data(), keyLength_);
    stream.ForwardAt(offset, data, count);
}

void SetCipherDrawForTesting(std::function<CipherDraw()> draw) { DrawSeam() = std::move(draw); }

void SetFileReplacerForTesting(std::function<bool(const QString&, const QByteArray&, QString*)> replacer)
{
    ReplacerSeam() = std::move(replacer);
}

}  // namespace util
