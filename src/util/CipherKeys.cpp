// The key rows of the local-copy cipher: the built-in table and the installation's key file.
// The built-in rows were drawn once at random and must never change: a copy scrambled with
// them unscrambles only with them. Key content is never logged or shown.

#include "util/Cipher.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Paths.h"
#include "util/Status.h"

#include <QFileInfo>
#include <cstring>

namespace util {

namespace {

// The extra byte in each row holds the terminating zero of its string literal. A literal that is
// too long does not compile, but a short one compiles and is filled up with zero bytes, so check
// the length when touching a row.
const char kBuiltInRows[CipherKeyTable::kRows][CipherKeyTable::kRowLength + 1] = {
    {"fA>?LK)WS5RLM1H!WAvOsdfn\"_[dZm@II<7vb2qrLo.}Oo {3I5\"!tF%3}ZQ"},  // 1
    {"k%GRz\"&UwSYgG\"uXW;MhSB2!WXZ80<T+/IY]bF\\?r(bnwZ/Z=R>\"C+L7]/1U"},  // 2
    {"b5f6K!C<S_.eCH+wm\"&oDZVg\\}R<(UvA6F !5r%Ir[3kbr5\\=H=3H>C{&pyn"},  // 3
    {"J}ERm]z?jGY?[dh[+L5I_{g4WU 6i?`_7}1<gUoQ54Pk</sPO@z>/Xp*{GFE"},  // 4
    {":v_!GD5,+\\|@S_v7:nz$#%%Hy0S2//y`pDeB*}(L$e?)_a.fZwaIB>2K5gl3"},  // 5
    {"{+o\\\"?\\49-wE>:yJ.{NW+!9vJ%g:|7XYuCsVNnE,`xoiqL)>ae\\zI9oXCVLF"},  // 6
    {",gnz/.ZN5!\\*k[X-,93x}SsrF{)d`[kZCRC?&3J6<0T/)ks:\"5\\@\"pu'd9,J"},  // 7
    {"=rOLzPmxqp2`Oyw,@g^:E\\6YbDFR?A\\nQZ4M29_/Lxszmad-w .G<g\\UXJi6"},  // 8
    {"S:{WO!_$ZN@wm_qAg:`/dH(<L;@}Y<XVqqCp$y7jE2HeQAAN?_@X3+&E*(\"$"},  // 9
    {"!5$=HVL8#M.@v18ANst#TW(0v/S+V42(@cJ[q.`L1FArSJakQ|E^CKE.[W=M"},  // 10
    {"B8{+P$hu%Yq7|2+,sL^L(V8s!Q)C#H}/mK[bt9MCr*)F,At F][=3\\*#xWO9"},  // 11
    {"J4SVPH40 t.lyF/.34C\\k4a%SkGE{QJ&brO{L2rN_(}'&r2\"=:I9{LkrfHS7"},  // 12
    {"iaU.@;!\"G`*o39aDJv_42b$ASA_N_u}d$C!G%g<z,G Ua\\.|BY8-DUsM6m\"<"},  // 13
    {"]h7(ev#R<r K}%R5<0>n#hwqJ\"}\"]xJfj.9pl-4d8R#30XG Blr1DA`D?*Sw"},  // 14
    {"'?F:U3bk9?AWFKjrh8'*s_<!c\\B|bpY?+zLoA+mG\"hfmnE1l9wCTeHz2W(:n"},  // 15
    {"%]4w-)N!9_ojf=rl1ot*rS`NGe-X[i`F(2z}n|X)``nt5#/T8`GL5Xi91+O3"},  // 16
    {"s{:!h)^@J%Cg<u0\\=vnqy9'&)6+s4f ;bM-mPoc/DYemXvU|Zp ,C9L{QNbd"},  // 17
    {",&P2hh?15uK\\5L,5A#=vRTm2,-{oNW5Ly2{`e>(svUS37\"J6<.3#XM9$9oj7"},  // 18
    {"J-Uk\\;:T7tQ@*S]L:qH7\\<B$),AHJdCLVFz][xa|a5T}3\\(W<Tpk{,2|7gkt"},  // 19
    {"Y4dCenin{`K\"&MGvR<d{S=6b-Lwd.\"K.c3V2YfBp\\s9Y>3ys4R*^{%-!f?MN"},  // 20
    {")>oeq+CjrgT%_%F5,>7*ME@p[h<&@x(]MdH)%xfv`T1qnn#tBM)pYGH/MdzJ"},  // 21
    {"&xO=>.vTo{vl{.sG`9pkQe OZ'[IvW8|q8T_nd8Q^'?n2.u'>Cz=kS.^+MXZ"},  // 22
    {"S0>&bxr)5{Z[)jY9P{F&> $0fkj4qV)w,b.Ph]UE5H+6?=e5Ft8EwIo,_-!A"},  // 23
    {"U_1yH8J<r'%qHuO/N\"*7VF@J\"*N'p=%IKn=d#-,L7ODsNuYuvN bF72T`,F8"},  // 24
    {"G+\"b9M/je7Qg-KGA/!I=@m}@\\p#I/3CW3wxYcXw1:WS q'T?7_.|EdWjR?W\\"},  // 25
    {"j1<d0f5BbIX(r+j5BuffQgK\":\"dITseJSIChi:S%d'e<*QW]!Bg$$%j[yOg6"},  // 26
    {"Z,9i*vPM]a)[3BcR|er)&c?e_#QmILT0N5VT<@cA3NG1<hs;[ugn;:bc#h5a"},  // 27
    {"F4\\0yn6@c*4JkoYvzd#bkI1sj`H!:GC&hV`P]x$Ip\\'(CS]GKu>C>})mJ#s0"},  // 28
    {"i>}Ye+-:MR?RO}U9}DoL?qhl_nhLFk+*5n0:+d,p-#.HDrO !\"P^(0i3Y;V}"},  // 29
    {"oYPD[wBw3L0\\NX^/v2U)oUI|WjB:9q*K.E1R!LHQ9dd-PotK7vSS\";q`wfU7"},  // 30
};

CipherKeyTable MakeBuiltIn()
{
    CipherKeyTable table;
    // Copies exactly kRowLength bytes, which leaves the literal's terminating zero behind; a row
    // in the table is plain characters without an end mark.
    for (int r = 0; r < CipherKeyTable::kRows; ++r)
        std::memcpy(table.rows[static_cast<size_t>(r)].data(), kBuiltInRows[r], CipherKeyTable::kRowLength);
    return table;
}

// The cast makes the test independent of whether char is signed: byte 0xE9 is compared as 233 and
// fails. Codes 126 and 127 fail too.
bool IsKeyCode(char c) { return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 125; }

CipherKeyTable LoadActive()
{
    const QString path = rt::FindAnyCase(rt::App().Path, QString::fromLatin1(kCipherKeyFileName));
    // Having no key file is the normal case and falls back without a status message. A folder of
    // that name counts as no file.
    if (!QFileInfo(path).isFile())
        return BuiltInCipherKeys();
    // The table is a few kilobytes; a larger file is no key file.
    constexpr qint64 kMostBytes = 64 * 1024;
    // Reading and parsing share this text, so whichever step refuses the file supplies the reason
    // for the message below.
    QString reason;
    std::optional<CipherKeyTable> table;
    if (const std::optional<QByteArray> bytes = rt::ReadPlacedFile(path, kMostBytes, &reason))
        table = ParseCipherKeyFile(*bytes, &reason);
    if (table)
        return *table;
    // The parser's reasons carry only line numbers, lengths and limits, which keeps key content
    // out of this message.
    Add_status(6, QStringLiteral("The cipher key file %1 is refused (%2); the built-in keys stay in use.")
                      .arg(rt::NativePath(path), reason));
    return BuiltInCipherKeys();
}

// Holds the cached table; an empty optional means it has not been loaded yet. As a function-local
// static it is built on first use, whatever the order in which other static objects are set up.
std::optional<CipherKeyTable>& Active()
{
    static std::optional<CipherKeyTable> active;
    return active;
}

}  // namespace

const CipherKeyTable& BuiltInCipherKeys()
{
    static const CipherKeyTable table = MakeBuiltIn();
    return table;
}

const CipherKeyTable& ActiveCipherKeys()
{
    auto& active = Active();
    // A refused file also fills the cache, with the built-in rows, so the file is not read again
    // and its message not repeated at each call. The returned reference points into the cache: do
    // not keep it across ReloadCipherKeys.
    if (!active)
        active = LoadActive();
    return *active;
}

// Only empties the cache; the file is read again when ActiveCipherKeys is next called.
void ReloadCipherKeys() { Active().reset(); }

// Accepts a file only as a whole: one bad line and no table comes back, so rows from a file never
// mix with built-in ones.
std::optional<CipherKeyTable> ParseCipherKeyFile(const QByteArray& content, QString* reason)
{
    auto refuse = [&](const QString& why) -> std::optional<CipherKeyTable> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    CipherKeyTable table;
    qsizetype pos = 0;
    for (int r = 0; r < CipherKeyTable::kRows; ++r) {
        // At this point r lines have been read in full, so an empty file reports 0 lines, and one
        // that ends after its fifth line break reports 5.
        if (pos >= content.size())
            return refuse(QStringLiteral("it has %1 lines, not %2").arg(r).arg(CipherKeyTable::kRows));
        qsizetype end = content.indexOf('\n', pos);
        // The start of the following line is fixed before end is moved. A last line without a line
        // break runs to the end of the content.
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        // Takes off one carriage return, so CR LF files pass. For "AB\r\n" at pos 0, end goes from
        // 3 to 2, next is 4 and the length is 2. The test against pos keeps an empty line from
        // looking at the byte before it.
        if (end > pos && content[end - 1] == '\r')
            --end;
        const qsizetype length = end - pos;
        if (length != CipherKeyTable::kRowLength)
            return refuse(QStringLiteral("line %1 has %2 characters, not %3")
                              .arg(r + 1)
                              .arg(length)
                              .arg(CipherKeyTable::kRowLength));
        auto& row = table.rows[static_cast<size_t>(r)];
        for (qsizetype i = 0; i < length; ++i) {
            const char c = content.at(pos + i);
            if (!IsKeyCode(c))
                return refuse(QStringLiteral("line %1 has a character outside codes 32 to 125").arg(r + 1));
            row[static_cast<size_t>(i)] = c;
        }
        pos = next;
    }
    // One line break after the last row is accepted, as pos then equals the size. Anything
    // further, even a blank line, refuses the file.
    if (pos < content.size())
        return refuse(QStringLiteral("it goes on after line %1").arg(CipherKeyTable::kRows));
    return table;
}

}  // namespace util
