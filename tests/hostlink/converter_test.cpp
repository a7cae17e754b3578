/*
 * Checks how received print lines, each a carriage-control byte followed by text, become printer
 * output with line ends and page breaks, for MPE and NEBU hosts. The table tests build lines with
 * L and Raw, run them through Convert and compare the joined bytes, the item count and the status
 * texts. ConverterState carries what one line leaves for the next, so each pass starts with a new
 * state and many cases need two or more lines to show an effect. Later tests cover failing lines,
 * the progress callback, the single-buffer pass and call tracing; handlers they install globally
 * are removed again.
 */
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/PrintLineConverter.h"
#include "platform/kernel/NumberConverter.h"
#include "platform/runtime/RuntimeError.h"
#include "util/Status.h"
#include "util/StringBuilder.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using hostlink::ConverterContext;
using hostlink::ConverterState;

// Control bytes and line ends written out, so a failing comparison can be read.
std::string Show(const QByteArray& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        // Where char is signed, bytes from 128 up are negative, and the shift below would then
        // index kHex out of bounds. With the cast, 0xC8 gives 12 and 8 and shows as \xC8.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        // Doubling a real backslash keeps text that happens to read \x41 distinct from an escaped
        // byte.
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 32 && c <= 126) {
                out += static_cast<char>(c);
            } else {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return out;
}

// A text literal with its NULs kept.
template <size_t N>
QByteArray B(const char (&s)[N])
{
    // N counts the terminating NUL of the literal, so N - 1 keeps just the written bytes. The
    // explicit size is what preserves inner NULs; from the pointer alone QByteArray would stop at
    // the first one.
    return QByteArray(s, static_cast<qsizetype>(N - 1));
}

// A received line: the carriage-control byte, then the text.
QByteArray L(int code, const QByteArray& text = {}) { return QByteArray(1, static_cast<char>(code)) + text; }

// A raw sequence line: marker, 255, "ZRV", the length as two bytes, then the data.
QByteArray Raw(int marker, int length, const QByteArray& data)
{
    // The length is written as given and not compared with the data, so a case can claim more or
    // less than it carries: Raw(208, 5, "AB") announces five bytes and holds two. The high byte
    // comes first, as 1000 appears as 03 E8 in the expected outputs, and -1 as FF FF.
    return L(marker, QByteArray("\xFF" "ZRV")) + kernel::NumberToText(length, 4, 0) + data;
}

// A blank line is a space plus CR LF, not a bare CR LF. A bare CR LF in an expected output
// therefore means a line end, not an inserted blank line.
QByteArray Blanks(int lines) { return QByteArray(" \r\n").repeated(lines); }

// Every byte value, so raw data and ordinary text are seen to pass untouched.
QByteArray AllBytes(qsizetype size)
{
    // Leaving the storage uninitialized is fine only because the loop below writes every index.
    // Values wrap, so index 256 holds 0 again.
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(i % 256);
    return data;
}

// The case tables fill this with designated initializers, which must follow the order of
// declaration. A new field has to be placed with that in mind, and its default must leave the
// existing cases unchanged.
struct Opts {
    int tab = 0;
    bool jobStdlist = false;
    int32_t offsetLines = 0;
    int32_t macroRule = 0;
};

struct Case {
    const char* name;
    Opts opts;
    std::vector<QByteArray> lines;  // the received items, numbered from 1
    QByteArray expected;            // the converted items joined
    // A case that leaves this out expects no status text at all, because RunTable compares the
    // list every time.
    QStringList status = {};
};

// Two header lines and a first print line that leave the converter mid-file: the last
// output line ended with CR LF and the unspaced flag is clear.
const std::vector<QByteArray> kHead = {"HEADER 1", "HEADER 2", L(129, "TABLE HEAD")};
const QByteArray kHeadOut = " \r\nTABLE HEAD\r\n";

// The given lines are numbered from 4, which puts them past the start-of-file handling. That lets
// a case look at one transition between lines without page breaks or margins mixed in.
std::vector<QByteArray> Mid(std::initializer_list<QByteArray> lines)
{
    std::vector<QByteArray> all = kHead;
    all.insert(all.end(), lines);
    return all;
}

// The item list is kept next to the joined bytes because joining hides item boundaries; the count
// check in RunTable needs them.
struct PassResult {
    QByteArray joined;
    util::StringBuilder converted;
    QStringList status;
};

ConverterContext MakeContext(const Opts& o, bool nebu, QStringList* status)
{
    ConverterContext ctx;
    ctx.nebu = nebu;
    ctx.tab = o.tab;
    ctx.jobStdlist = o.jobStdlist;
    ctx.offsetLines = o.offsetLines;
    ctx.removeOneBlankLineOnMacro = o.macroRule;
    // The lambda holds the bare pointer, so the list must outlive the context and each copy of it.
    // The level check runs inside the callback, so a wrong level fails the test at the moment of
    // the report.
    ctx.status = [status](int16_t level, const QString& text) {
        EXPECT_EQ(level, 1);
        status->push_back(text);
    };
    return ctx;
}

PassResult Convert(const Opts& o, bool nebu, const std::vector<QByteArray>& lines)
{
    PassResult r;
    util::StringBuilder received;
    for (const QByteArray& line : lines)
        received.Add(line);
    ConverterState state;
    // The context is a temporary that ends with this statement, so its pointer to r.status is
    // never used after r is returned. A fresh state per call keeps cases independent of their
    // order in the table.
    RunConversionPass(received, r.converted, state, MakeContext(o, nebu, &r.status), true);
    EXPECT_EQ(received.lCount(), 0);
    r.joined = r.converted.ToString();
    return r;
}

void RunTable(bool nebu, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassResult r = Convert(c.opts, nebu, c.lines);
        EXPECT_EQ(Show(r.joined), Show(c.expected));
        // On tabs 0 and 1 the two header lines produce no items. Five lines on tab 0 give 5 - 3 +
        // 1 = 3 items, two lines give 0, and on tab 2 four lines give 4. Lines that print nothing,
        // such as bad codes, still count as an item.
        const qsizetype first = (c.opts.tab == 0 || c.opts.tab == 1) ? 3 : 1;
        EXPECT_EQ(r.converted.lCount(), std::max<qsizetype>(0, static_cast<qsizetype>(c.lines.size()) - first + 1))
            << "one item per converted line";
        EXPECT_EQ(r.status, c.status);
    }
}

// Longer than the largest raw length of 999, so the six surplus bytes would show up if the
// converter copied the whole line instead of the stated length.
const QByteArray kRawData = AllBytes(1005);

// Cases whose outcome is the same for both hosts, given the host's raw marker.
std::vector<Case> SharedCases(int marker)
{
    return {
        // In the middle of a file.
        {"advance 129", {}, Mid({L(129, "BBB")}), kHeadOut + "BBB\r\n"},
        {"advance 130", {}, Mid({L(130, "BBB")}), kHeadOut + Blanks(1) + "BBB\r\n"},
        {"advance 191", {}, Mid({L(191, "BBB")}), kHeadOut + Blanks(62) + "BBB\r\n"},
        {"128 stays open on the report tab", {}, Mid({L(128, "X"), L(129, "Y")}), kHeadOut + "X \r\nY\r\n"},
        {"128 ends its line on the job tab", {.tab = 1}, Mid({L(128, "X"), L(129, "Y")}),
         kHeadOut + "X\r\n \r\nY\r\n"},
        {"128 ends its line for a job stdlist", {.jobStdlist = true}, Mid({L(128, "X"), L(129, "Y")}),
         kHeadOut + "X\r\n \r\nY\r\n"},
        {"32 ends its line yet stays unspaced", {}, Mid({L(32, "X"), L(129, "Y")}), kHeadOut + "X\r\n \r\nY\r\n"},
        {"0 and 208 stay open", {}, Mid({L(0, "X"), L(208, "W"), L(129, "Y")}), kHeadOut + "XW \r\nY\r\n"},
        {"advance after an advance has no blank", {}, Mid({L(129, "X"), L(129, "Y")}), kHeadOut + "X\r\nY\r\n"},
        {"one-byte lines", {}, Mid({L(32), L(129), L(128)}), kHeadOut + "\r\n \r\n\r\n"},
        {"page eject with text", {}, Mid({L(49, "PAGE 2"), L(129, "Y")}), kHeadOut + "\fPAGE 2\r\nY\r\n"},
        {"page eject with margin", {.offsetLines = 2}, Mid({L(49, " PAGE 2 "), L(129, "Y")}),
         kHeadOut + "\f" + Blanks(2) + " PAGE 2 \r\nY\r\n"},
        {"blank page eject leaves the next line unspaced", {}, Mid({L(49, "   "), L(129, "Y")}),
         kHeadOut + "\f \r\nY\r\n"},
        {"bad code A", {}, Mid({L(65, "BAD"), L(129, "Y")}), kHeadOut + "Y\r\n", {"Found bad line char: 65"}},
        {"bad codes keep the flags", {}, Mid({L(128, "X"), L(7, "a"), L(48, "b"), L(127), L(192, "c"), L(255, "d"),
                                              L(129, "Y")}),
         kHeadOut + "X \r\nY\r\n",
         {"Found bad line char: 7", "Found bad line char: 48", "Found bad line char: 127",
          "Found bad line char: 192", "Found bad line char: 255"}},
        {"empty line", {}, Mid({L(128, "X"), QByteArray(), L(129, "Y")}), kHeadOut + "X \r\nY\r\n"},
        {"NUL becomes a blank on ordinary lines", {}, Mid({L(32, B("A\0B\0"))}), kHeadOut + "A B \r\n"},
        {"high bytes and escapes pass", {}, Mid({L(32, "\x1b(s0p\x80\xA0\xFF\x0c\x01")}),
         kHeadOut + "\x1b(s0p\x80\xA0\xFF\x0c\x01\r\n"},
        {"raw 1", {}, Mid({Raw(marker, 1, "QRS")}), kHeadOut + "Q"},
        {"raw data shorter than its length", {}, Mid({Raw(marker, 5, "AB")}), kHeadOut + "AB"},
        {"raw 999 byte for byte", {}, Mid({Raw(marker, 999, kRawData)}), kHeadOut + kRawData.left(999)},

        // At the start of a file.
        {"first line 3 with margin 2", {.offsetLines = 2}, {"H1", "H2", L(32, "TEXT")},
         "\r" + Blanks(2) + "TEXT\r\n"},
        {"first line holding TABLE", {.offsetLines = 2}, {"H1", "H2", L(32, "A TABLE")}, "A TABLE\r\n"},
        {"TABLE is case-sensitive", {}, {"H1", "H2", L(32, "Table")}, "\rTable\r\n"},
        {"first line advancing", {}, {"H1", "H2", L(129, "FIRST")}, "\r \r\nFIRST\r\n"},
        {"first line advancing with TABLE", {}, {"H1", "H2", L(129, "TABLE")}, " \r\nTABLE\r\n"},
        {"two lines on the report tab", {}, {"H1", "H2"}, ""},
        {"job tab starts at line 3 too", {.tab = 1}, {"H1", "H2", L(128, "X"), L(129, "Y")},
         "\rX\r\n \r\nY\r\n"},
        {"other tabs start at line 1; lines 1 to 3 each start a file", {.tab = 2},
         {L(32, "A"), L(32, "B"), L(32, "C"), L(32, "D")}, "\rA\r\n\fB\r\n\fC\r\nD\r\n"},
        {"empty first line gets no page break", {.tab = 3}, {QByteArray(), L(32, "B")}, " \r\n\fB\r\n"},
        {"page eject first, TABLE or not", {.offsetLines = 1}, {"H1", "H2", L(49, "TABLE")},
         "\r \r\nTABLE\r\n"},
        {"margin 20", {.offsetLines = 20}, {"H1", "H2", L(32, "T")}, "\r" + Blanks(20) + "T\r\n"},
        {"margin 21 is none", {.offsetLines = 21}, {"H1", "H2", L(32, "T")}, "\rT\r\n"},
        {"margin -1 is none", {.offsetLines = -1}, {"H1", "H2", L(32, "T")}, "\rT\r\n"},
    };
}

// The first list is taken by value and extended, so a freshly built SharedCases result can be
// moved in while the host's own table stays untouched.
std::vector<Case> Join(std::vector<Case> a, const std::vector<Case>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(PrintLineConverter, MpeLines)
{
    // Lengths 1 to 999 are raw on MPE; for 0, 1000 and -1 the whole line is ordinary text after
    // its control byte 208, with NULs turned into blanks. Raw data leaves the line open, so a
    // following 129 only adds " \r\n". The macro mark comes from the line before: after "&f4x" and
    // a blank page eject, code 130 gives two blank lines, after "abc" only one.
    const std::vector<Case> mpe = {
        {"macro line, rule 1: no blank before the advance", {.macroRule = 1},
         Mid({L(128, "&F4x"), L(129, "Y")}), kHeadOut + "&F4xY\r\n"},
        {"macro line, rule 0", {}, Mid({L(128, "&f4x"), L(129, "Y")}), kHeadOut + "&f4x \r\nY\r\n"},
        {"macro rule cleared by a raw line", {.macroRule = 1},
         Mid({Raw(208, 3, "ESC"), L(128, "&f4x"), L(129, "Y")}), kHeadOut + "ESC&f4x \r\nY\r\n"},
        {"blank page eject after a macro line: one extra blank", {},
         Mid({L(32, "&f4x"), L(49, "   "), L(130, "Y")}), kHeadOut + "&f4x\r\n\f \r\n \r\nY\r\n"},
        {"blank page eject after a plain line", {}, Mid({L(32, "abc"), L(49, "   "), L(130, "Y")}),
         kHeadOut + "abc\r\n\f \r\nY\r\n"},
        {"an empty line clears the macro mark", {}, Mid({L(32, "&f4x"), QByteArray(), L(49, " "), L(130, "Y")}),
         kHeadOut + "&f4x\r\n \r\n\f \r\nY\r\n"},
        {"raw lines count as macro lines", {}, Mid({Raw(208, 4, "&f4x"), L(49), L(129, "Y")}),
         kHeadOut + "&f4x\f \r\n \r\nY\r\n"},
        {"raw 5 then the next line at once", {}, Mid({Raw(208, 5, "ABCDE"), L(129, "Y")}),
         kHeadOut + "ABCDE \r\nY\r\n"},
        {"raw 0 is an ordinary line", {}, Mid({Raw(208, 0, "ABC"), L(129, "Y")}),
         kHeadOut + "\xFFZRV  ABC \r\nY\r\n"},
        {"raw 1000 is an ordinary line", {.tab = 1}, Mid({Raw(208, 1000, "ABC")}),
         kHeadOut + "\xFFZRV\x03\xE8" "ABC\r\n"},
        {"raw -1 is an ordinary line", {}, Mid({Raw(208, -1, "A")}), kHeadOut + "\xFFZRV\xFF\xFF" "A"},
        {"marker too short for its length", {}, Mid({B("\xD0\xFFZRV"), B("\xD0\xFFZRV\0"), L(129, "Y")}),
         kHeadOut + "\xFFZRV\xFFZRV  \r\nY\r\n"},
        {"the NEBU marker is ordinary text", {}, Mid({Raw(128, 5, B("AB\0DE"))}),
         kHeadOut + "\xFFZRV \x05" "AB DE"},
    };
    // 208 is the raw marker for MPE. The shared cases take it as an argument because 128, the
    // marker for NEBU, is just an ordinary stay-open code here.
    RunTable(false, Join(SharedCases(208), mpe));
}

TEST(PrintLineConverter, NebuLines)
{
    // Unlike MPE, raw data leaves a new line owed, which the next ordinary line writes before its
    // own text: "ABCDE", then CR LF, then the usual blank line and Y. Further raw lines and empty
    // lines pass that debt on. A marker line with an unusable length starts with the new line
    // itself. An escape sequence on the first line delays the top margin to the first advance:
    // with margin 2 and code 130, 2 + 1 blank lines precede TEXT.
    const std::vector<Case> nebu = {
        {"no macro rule", {.macroRule = 1}, Mid({L(128, "&F4X"), L(129, "Y")}), kHeadOut + "&F4X \r\nY\r\n"},
        {"no extra blank after a macro line", {}, Mid({L(32, "&f4x"), L(49, "   "), L(130, "Y")}),
         kHeadOut + "&f4x\r\n\f \r\nY\r\n"},
        {"raw 5 then a new line", {}, Mid({Raw(128, 5, "ABCDE"), L(129, "Y")}),
         kHeadOut + "ABCDE\r\n \r\nY\r\n"},
        {"an empty line does not use up the new line", {}, Mid({Raw(128, 2, "AB"), QByteArray(), L(32, "Z")}),
         kHeadOut + "AB \r\n\r\nZ\r\n"},
        {"raw lines in a row join", {}, Mid({Raw(128, 2, "AB"), Raw(128, 2, "CD"), L(32, "Z")}),
         kHeadOut + "ABCD\r\nZ\r\n"},
        {"raw 0 starts with its own new line", {}, Mid({Raw(128, 0, "ABC"), L(129, "Y")}),
         kHeadOut + "\r\n\xFFZRV  ABC \r\nY\r\n"},
        {"raw 1000 starts with its own new line", {.tab = 1}, Mid({Raw(128, 1000, "ABC")}),
         kHeadOut + "\r\n\xFFZRV\x03\xE8" "ABC\r\n"},
        {"marker too short for its length", {}, Mid({B("\x80\xFFZRV"), B("\x80\xFFZRV\0")}),
         kHeadOut + "\r\n\xFFZRV\r\n\xFFZRV "},
        {"the MPE marker is ordinary text", {}, Mid({Raw(208, 5, B("AB\0DE"))}),
         kHeadOut + "\xFFZRV \x05" "AB DE"},
        {"escape first line: form feed now, margin at the first advance", {.offsetLines = 2},
         {"H1", "H2", L(128, "\x1b&l1O"), L(32, "A"), L(130, "TEXT")},
         "\r\x1b&l1O" "A\r\n" + Blanks(2) + Blanks(1) + "TEXT\r\n"},
        {"escape first line then an unspaced advance", {.offsetLines = 1},
         {"H1", "H2", L(128, "\x1b" "E"), L(129, "TEXT")}, "\r\x1b" "E" + Blanks(1) + Blanks(1) + "TEXT\r\n"},
        {"the margin is owed once", {.offsetLines = 1},
         {"H1", "H2", L(128, "\x1b" "E"), L(129, "A"), L(129, "B")}, "\r\x1b" "E \r\n \r\nA\r\nB\r\n"},
        {"a later start line drops the owed margin", {.tab = 2, .offsetLines = 1},
         {L(128, "\x1b" "E"), L(129, "A")}, "\r\x1b" "E\f \r\n \r\nA\r\n"},
    };
    RunTable(true, Join(SharedCases(128), nebu));
}

// A line that fails costs only its own item: the next line converts as if it had not been there.
TEST(PrintLineConverter, FailingLineLeavesAnEmptyItem)
{
    struct Failing {
        const char* name;
        bool nebu;
        bool stdException;
        std::vector<QByteArray> lines;
        QByteArray expected;
        QString report;
    };
    // Each case puts the bad code 65 between two good lines, so both the state before the failure
    // and the state after it show in the output. The bad code itself does not throw; the status
    // callback below does, which makes the converter fail in the middle of its work.
    const Failing cases[] = {
        {"MPE, run-time error", false, false, Mid({L(128, "X"), L(65, "BAD"), L(129, "Y")}),
         kHeadOut + "X \r\nY\r\n", "ERROR in ProcessCmd - bad line"},
        {"MPE, other exception", false, true, Mid({L(128, "X"), L(65, "BAD"), L(129, "Y")}),
         kHeadOut + "X \r\nY\r\n", "ERROR in ProcessCmd - gone wrong"},
        // The failing line had already begun its new line after the raw data; that is dropped.
        {"NEBU, after a raw line", true, false, Mid({Raw(128, 2, "AB"), L(65, "BAD"), L(32, "Z")}),
         kHeadOut + "ABZ\r\n", "ERROR in ProcessCmd - bad line"},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.name);
        util::StringBuilder received;
        for (const QByteArray& line : c.lines)
            received.Add(line);
        util::StringBuilder converted;
        ConverterState state;
        QStringList status;
        ConverterContext ctx;
        ctx.nebu = c.nebu;
        const bool stdException = c.stdException;
        ctx.status = [&status, stdException](int16_t level, const QString& text) {
            // Only the converter's own report throws. The pass then reports the failure through
            // this same callback, and that second text must get through to be recorded.
            if (text.startsWith(QStringLiteral("Found bad line char:"))) {
                if (stdException)
                    throw std::runtime_error("gone wrong");
                throw rt::RuntimeError(rt::ClassError(77), QStringLiteral("test"), QStringLiteral("bad line"));
            }
            EXPECT_EQ(level, 1);
            status.push_back(text);
        };
        RunConversionPass(received, converted, state, ctx, false);
        EXPECT_EQ(Show(converted.ToString()), Show(c.expected));
        // Six lines less the two headers give four items: the table head, the good line, the
        // failed one and the last. The assertion stops the test before Item(3) is read from a
        // shorter list.
        ASSERT_EQ(converted.lCount(), 4);
        EXPECT_TRUE(converted.Item(3).isEmpty());
        EXPECT_EQ(status, QStringList{c.report});
    }
}

TEST(PrintLineConverter, PassEmptiesAndReportsEachLine)
{
    // The flag only decides whether a received item is emptied as soon as it is converted. The
    // list itself is empty after the pass either way.
    for (const bool emptyReceived : {false, true}) {
        SCOPED_TRACE(emptyReceived ? "emptying" : "keeping");
        util::StringBuilder received;
        for (const QByteArray& line : {QByteArray("H1"), QByteArray("H2"), L(32, "A"), L(32, "B"), L(32, "C")})
            received.Add(line);
        util::StringBuilder converted;
        // Old content that must be gone afterwards: the pass starts its output list anew rather
        // than adding to it.
        converted.Add("left from before");
        ConverterState state;
        ConverterContext ctx;
        std::vector<std::pair<qint64, qint64>> calls;
        RunConversionPass(received, converted, state, ctx, emptyReceived, [&](qint64 i, qint64 count) {
            calls.emplace_back(i, count);
            // The callback runs after its line has been converted, so with emptying on, item i is
            // already blank while item i + 1 still has its text.
            EXPECT_EQ(received.Item(static_cast<int32_t>(i)).isEmpty(), emptyReceived);
            // The last call has i equal to count, and there is no item after it to look at.
            if (i < count) {
                EXPECT_FALSE(received.Item(static_cast<int32_t>(i + 1)).isEmpty()) << "not yet converted";
            }
        });
        // The numbers are those of the received list, header lines included: five lines starting
        // at 3 give calls for 3, 4 and 5, each with the full count of 5.
        EXPECT_EQ(calls, (std::vector<std::pair<qint64, qint64>>{{3, 5}, {4, 5}, {5, 5}}));
        EXPECT_EQ(received.lCount(), 0);
        EXPECT_EQ(Show(converted.ToString()), Show("\rA\r\nB\r\nC\r\n"));
    }
}

// Events run between lines; a received list emptied meanwhile ends the pass quietly.
TEST(PrintLineConverter, PassStopsWhenTheReceivedListIsEmptiedMeanwhile)
{
    util::StringBuilder received;
    for (const QByteArray& line : {L(32, "A"), L(32, "B"), L(32, "C")})
        received.Add(line);
    util::StringBuilder converted;
    ConverterState state;
    QStringList status;
    ConverterContext ctx = MakeContext({.tab = 2}, false, &status);
    RunConversionPass(received, converted, state, ctx, true, [&](qint64, qint64) { received.Clear(); });
    EXPECT_EQ(converted.lCount(), 1);
    // The leading form feed has become a carriage return even though the pass ended early.
    EXPECT_EQ(Show(converted.ToString()), Show("\rA\r\n"));
    EXPECT_TRUE(status.isEmpty());
}

// Without a status callback the bad-code line goes to the status window at level 1.
TEST(PrintLineConverter, BadCodeGoesToTheStatusWindowByDefault)
{
    // The display level and handler are global, so the test begins and ends with a reset to keep
    // other tests unaffected.
    util::ResetUtilForTesting();
    util::Util().intStatusDisplayLevel = 1;
    QStringList shown;
    util::SetStatusDisplay([&shown](const QString& line) { shown.push_back(line); });
    ConverterState state;
    const ConverterContext ctx;
    EXPECT_TRUE(hostlink::ProcessWriteLineMPE(state, 5, L(65, "x"), ctx).isEmpty());
    EXPECT_TRUE(hostlink::ProcessWriteLineNEBU(state, 5, L(66, "x"), ctx).isEmpty());
    // The handler refers to the local list and has to go before that list does. It is removed
    // ahead of the size assertion, since a failed ASSERT returns at once and would skip the
    // cleanup.
    util::SetStatusDisplay({});
    util::ResetUtilForTesting();
    ASSERT_EQ(shown.size(), 2);
    // Only the end is compared, which leaves room for whatever the status window puts in front of
    // the message.
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Found bad line char: 65"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("Found bad line char: 66"))) << shown[1].toStdString();
}

TEST(PrintLineConverter, TopMarginLines)
{
    // Both edges of the accepted range are covered: 20 still gives 20 blank lines, while 21 and -1
    // give none rather than being clamped.
    const std::pair<int32_t, QByteArray> cases[] = {
        {0, ""}, {1, " \r\n"}, {2, " \r\n \r\n"}, {20, Blanks(20)}, {21, ""}, {-1, ""},
    };
    for (const auto& [offset, expected] : cases)
        EXPECT_EQ(Show(hostlink::GetTopMarginLines(offset)), Show(expected)) << offset;
}

TEST(PrintLineConverter, StripBadCharsInPlace)
{
    // Bytes outside 32 to 126 each become one blank, so the length never changes. The second row
    // has seven bytes: NUL, 0x1F and a real blank give three blanks, ~ stays, and 0x7F, 0x80 and
    // 0xFF give three more.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\tb\xC8" "c", "a b c"},
        {B("\0\x1f \x7e\x7f\x80\xff"), "   ~   "},
        {"", ""},
        {"plain text", "plain text"},
    };
    for (const auto& [in, expected] : cases) {
        QByteArray text = in;
        QByteArray& result = hostlink::StripBadChars(text);
        // Comparing addresses proves that the function returns its own argument, changed in place,
        // and not a copy.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(Show(text), Show(expected));
    }
}

TEST(PrintLineConverter, LeadingFormFeedsBecomeCarriageReturns)
{
    // The scan runs on across item borders until the first printable character, and a blank counts
    // as one: " \f" stays as it is. CR, LF, escape and 0x80 do not stop it, so the form feed after
    // "\x1b" is still replaced. In "\f\fX\f" the last one follows X and is kept.
    const std::pair<QList<QByteArray>, QList<QByteArray>> cases[] = {
        {{"\r\n", "\f", "A", "\f"}, {"\r\n", "\r", "A", "\f"}},
        {{"\f\fX\f"}, {"\r\rX\f"}},
        {{"", "\x1b\f", "\x80\f", "\f\n" "B\f"}, {"", "\x1b\r", "\x80\r", "\r\n" "B\f"}},
        {{"\f", "\f"}, {"\r", "\r"}},
        {{" \f", "\f"}, {" \f", "\f"}},
        {{}, {}},
    };
    for (const auto& [in, expected] : cases) {
        util::StringBuilder items;
        for (const QByteArray& item : in)
            items.Add(item);
        hostlink::RemoveLeadingFormFeedInBuffer(items);
        // The count must match before the loop, because expected is indexed by the item number
        // less one.
        ASSERT_EQ(items.lCount(), expected.size());
        for (int32_t i = 1; i <= items.lCount(); ++i)
            EXPECT_EQ(Show(items.Item(i)), Show(expected[i - 1])) << "item " << i;
    }
}

namespace {

TEST(PrintLineConverterPass, TheOneBufferPassGivesTheItemPassJoined)
{
    // Every control-code class, raw sequences, NUL, escape, empty lines and a bad code, on
    // both host kinds and from both first lines.
    QList<QByteArray> lines = {" HEADER 1", " HEADER 2", "1PAGE 1", QByteArray(" A\0B", 4), "\x81" "ADV", "\x83" "TWO",
                               QByteArray("\xD0\xFFZRV\x00\x03XYZ", 10), QByteArray("\x80\xFFZRV\x00\x02QR", 9),
                               "", "0ZERO", "AQUIT", " \x1b(s12H", "1", " &f4X", "\x81" "AFTER"};
    // Both raw markers, 208 and 128, are among the lines, so each host meets its own marker and
    // the other's as plain text.
    for (bool nebu : {false, true}) {
        for (int tab : {0, 2}) {
            hostlink::ConverterContext ctx;
            ctx.nebu = nebu;
            ctx.tab = tab;
            ctx.offsetLines = 2;
            // The bad codes in the list would otherwise be reported to the status window.
            ctx.status = [](int16_t, const QString&) {};
            // Each pass empties its received list, so the two runs need separate copies as well as
            // separate states.
            util::StringBuilder a, b, items;
            for (const QByteArray& l : lines) {
                a.Add(l);
                b.Add(l);
            }
            hostlink::ConverterState sa, sb;
            hostlink::RunConversionPass(a, items, sa, ctx, true);
            QByteArray one;
            hostlink::RunConversionPassInto(b, one, sb, ctx, true);
            EXPECT_EQ(one, items.ToString()) << "nebu " << nebu << " tab " << tab;
            EXPECT_EQ(b.lCount(), 0);
        }
    }
}

// The procedures of a conversion trace their calls as a trace destination asks for them, a
// line only by its length (report text is district data). A run-time error in a converter
// reaches the pass under the converter's name, and no error window opens for it.
TEST(PrintLineConverterFrames, EachProcedureTracesItsCallAndAFailingLineNamesItsConverter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    int dialogs = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return int16_t(errortrap::ACTION_NEXT);
    });

    for (const bool nebu : {false, true}) {
        hostlink::ConverterContext ctx;
        ctx.nebu = nebu;
        // A margin above zero makes the first printed line ask for its top margin, which puts
        // GetTopMarginLines in the trace.
        ctx.offsetLines = 2;
        ctx.status = [](int16_t, const QString&) {};
        util::StringBuilder received;
        for (const QByteArray& l : {QByteArray(" HEADER 1"), QByteArray(" HEADER 2"), QByteArray(" PUPIL"),
                                    QByteArray("\x81" "SECRET")})
            received.Add(l);
        hostlink::ConverterState state;
        QByteArray out;
        hostlink::RunConversionPassInto(received, out, state, ctx, true);
    }
    QByteArray reply("A\tB\xC8Z");
    hostlink::StripBadChars(reply);
    util::StringBuilder items;
    items.Add("\f");
    hostlink::RemoveLeadingFormFeedInBuffer(items);

    const QString log = testsupport::ReadTraceLog(trace.fsPlainLogFile);
    // The byte counts include the control byte: " PUPIL" is 6 and the 0x81 line with SECRET is 7.
    // Indexes 3 and 4 are positions in the received list.
    testsupport::ExpectEnteredAndLeft(
        log,
        {"CSocketMgr : Sub ProcessWriteLineMPE : (lngIndex=3, strLine=<6 bytes>)",
         "CSocketMgr : Sub ProcessWriteLineMPE : (lngIndex=4, strLine=<7 bytes>)",
         "CSocketMgr : Sub ProcessWriteLineNEBU : (lngIndex=3, strLine=<6 bytes>)",
         "CSocketMgr : Function GetTopMarginLines : ()", "CSocketMgr : Sub RemoveLeadingFormFeedInBuffer : ()",
         "CSocketMgr : Function StripBadChars : (strIn=<5 bytes>)"});
    EXPECT_FALSE(log.contains(QStringLiteral("PUPIL")));
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET")));

    // A line that fails: the error keeps its number and description and names its converter.
    for (const bool nebu : {false, true}) {
        hostlink::ConverterContext ctx;
        ctx.nebu = nebu;
        ctx.status = [](int16_t, const QString&) {
            throw rt::RuntimeError(rt::ClassError(77), QStringLiteral("test"), QStringLiteral("bad line"));
        };
        hostlink::ConverterState state;
        try {
            if (nebu)
                hostlink::ProcessWriteLineNEBU(state, 5, L(65, "BAD"), ctx);
            else
                hostlink::ProcessWriteLineMPE(state, 5, L(65, "BAD"), ctx);
            // Reached only if the converter returns normally, which means that it swallowed the
            // error thrown by the callback.
            ADD_FAILURE() << "no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.Number(), rt::ClassError(77));
            EXPECT_EQ(e.Description(), QStringLiteral("bad line"));
            // The error was thrown with the source "test"; the converter replaces that with its
            // own name and leaves number and description alone.
            EXPECT_EQ(e.Source(), nebu ? QStringLiteral("ProcessWriteLineNEBU") : QStringLiteral("ProcessWriteLineMPE"));
        }
    }
    EXPECT_EQ(dialogs, 0);
    // Zero depth shows that every traced call was also left, including the two that ended by an
    // exception.
    EXPECT_EQ(errortrap::DavuZedi().fsDepth, 0);
    // The handler refers to the local counter, so it is taken out before the test returns.
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

}  // namespace
