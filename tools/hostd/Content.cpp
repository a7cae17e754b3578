/*
 * Turns host files into print lines and back, and hands them out singly or as fixed-width records.
 * LoadContent picks the form on disk: DecodeLines feeds a StoredContent that holds its lines,
 * DecodeRecipe feeds a RecipeContent that makes them on demand. Both ReportLine and the recipe's
 * AppendFitted end in WriteReportLine, which seeds a generator from the recipe's seed and the
 * line's index, so lines can be read in any order and repeatedly with the same result. EncodeLines
 * and EncodeRecipe write the forms the two decoders accept.
 */
#include "hostd/Content.h"

#include <QFile>
#include <cstring>
#include <string_view>

namespace hostd {

namespace {
// The position of a name is the numeric value of its ReportType, in both directions. A new type
// needs its name at the same place here and a higher bound in ReportTypeFromText.
const char* const kTypeNames[] = {"payroll", "checks", "budget", "attendance", "reportcards",
                                  "busroster", "joblisting"};

// Order and length of these four tables are part of the output: PickView turns a random draw into
// an index, so adding or moving an entry changes the lines that existing seeds produce.
constexpr std::string_view kFirst[] = {"ANNA", "BEN", "CARLA", "DAVID", "ELLEN", "FRANK", "GRACE",
                              "HENRY", "IRIS", "JONAS", "KAREN", "LEO", "MARTA", "NOAH"};
constexpr std::string_view kLast[] = {"ABBOTT", "BERG", "COLLINS", "DUARTE", "ENGEL", "FOSTER",
                             "GARCIA", "HOLM", "IVERS", "JANSEN", "KOVAC", "LINDQVIST"};
constexpr std::string_view kSchools[] = {"NORTH ELEM", "SOUTH ELEM", "RIVER MIDDLE", "OAK HIGH",
                                "HILL HIGH", "LAKE ELEM"};
constexpr std::string_view kAccounts[] = {"SALARIES", "BENEFITS", "SUPPLIES", "TRANSPORT", "UTILITIES",
                                 "TEXTBOOKS", "REPAIRS"};
}  // namespace

QByteArray ReportTypeText(ReportType type) { return kTypeNames[int(type)]; }

// The match is exact, case included. When no name fits, *type keeps its old value.
bool ReportTypeFromText(const QByteArray& text, ReportType* type) {
    for (int i = 0; i < 7; ++i)
        if (text == kTypeNames[i]) {
            *type = ReportType(i);
            return true;
        }
    return false;
}

StoredContent::StoredContent(QList<QByteArray> lines) : lines_(std::move(lines)) {
    // width_ starts at 1, so a content without lines, or with empty ones, still reports a usable
    // record width.
    for (const QByteArray& l : lines_)
        width_ = qMax(width_, int(l.size()));
}

namespace {

// Writes one print line into a fixed buffer without allocating: a transfer of a
// million-line recipe makes every line anew, so this is the daemon's hot path.
class LineWriter {
public:
    // There are no bounds checks in this class: `start` must point to a buffer that holds the
    // longest line the caller builds.
    explicit LineWriter(char* start) : begin_(start), p_(start) {}
    int Size() const { return int(p_ - begin_); }
    char* At() const { return p_; }
    void Char(char c) { *p_++ = c; }
    void Add(const char* s, size_t n) {
        std::memcpy(p_, s, n);
        p_ += n;
    }
    void Add(std::string_view s) { Add(s.data(), s.size()); }
    void Fill(char c, qsizetype n) {
        // Number and Money pass width minus digit count, which is negative when the digits
        // overflow the field; it then adds no padding and the number is written whole.
        if (n > 0) {
            std::memset(p_, c, size_t(n));
            p_ += n;
        }
    }
    // What was written since `from`, cut or blank-padded to `width`.
    void FitFrom(char* from, int width) {
        // Cutting just moves the write position back. The surplus bytes stay in the buffer until
        // later text overwrites them, and Size() does not count them.
        if (p_ - from > width)
            p_ = from + width;
        else
            Fill(' ', width - (p_ - from));
    }
    void Fitted(std::string_view s, int width) {
        char* from = p_;
        // The text is cut before it is copied, so a very long title cannot run past the buffer
        // before FitFrom gets to trim it.
        Add(s.substr(0, size_t(width)));
        FitFrom(from, width);
    }
    // A number right-justified in `width` (never cut), like number().rightJustified().
    void Number(qint64 v, int width = 0, char fill = ' ') {
        char digits[24];
        int k = 0;
        const bool negative = v < 0;
        // The sign is removed in unsigned arithmetic, because negating the lowest qint64 as a
        // signed value would overflow.
        uint64_t u = negative ? 0 - uint64_t(v) : uint64_t(v);
        // Digits are gathered lowest first and written out backwards below. The loop runs at least
        // once, so 0 prints as "0".
        do {
            digits[k++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative)
            digits[k++] = '-';
        Fill(fill, width - k);
        while (k)
            *p_++ = digits[--k];
    }
    void Money(uint64_t cents, int width) {
        char digits[32];
        int k = 0;
        // The two cent digits are always written, then the point, then the whole part, all in
        // reverse: 123456 is stored as "65.4321" and comes out as "1234.56", and 5 comes out as
        // "0.05".
        const uint64_t c = cents % 100;
        digits[k++] = char('0' + c % 10);
        digits[k++] = char('0' + c / 10);
        digits[k++] = '.';
        uint64_t whole = cents / 100;
        do {
            digits[k++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        Fill(' ', width - k);
        while (k)
            *p_++ = digits[--k];
    }

private:
    char* begin_;
    char* p_;
};

// The widest line: control byte, a 110-byte heading, "PAGE" and 20 digits.
constexpr int kLineBuffer = 256;

// The table's length comes from its type, so the draw's bound follows the table. One pick costs
// one draw.
template <size_t N> std::string_view PickView(Rng& rng, const std::string_view (&items)[N]) {
    return items[rng.Below(int(N))];
}

std::string_view Heading(ReportType type) {
    switch (type) {
    case ReportType::Payroll:
        return "EMPLOYEE                      ID       GROSS        TAX         NET";
    case ReportType::Checks:
        return "CHECK#   PAYEE                          AMOUNT   DATE";
    case ReportType::Budget:
        return "ACCOUNT          BUDGET        SPENT      BALANCE";
    case ReportType::Attendance:
        return "STUDENT                       SCHOOL         PRESENT ABSENT TARDY";
    case ReportType::ReportCards:
        return "STUDENT                       MATH ENGL SCI  HIST ART";
    case ReportType::BusRoster:
        return "ROUTE STOP  STUDENT                       SCHOOL";
    case ReportType::JobListing:
        break;
    }
    return ":JOB STEP OUTPUT";
}

// Line `index` of the recipe into `buffer` (kLineBuffer bytes); its length. The random
// draws come in a fixed order: the lines of every demo district depend on it.
int WriteReportLine(const Recipe& r, qint64 index, char* buffer) {
    LineWriter w(buffer);
    // Index 0 is row 0 of the first page. With 55 lines a page, index 120 is row 10 of page
    // firstPage + 2.
    const qint64 page = r.firstPage + index / kLinesPerPage;
    const int row = int(index % kLinesPerPage);
    if (row == 0) {
        w.Char('1');
        w.Char(' ');
        w.Fitted(std::string_view(r.title.constData(), size_t(r.title.size())), 109);
        w.Add("PAGE");
        w.Number(page, kPageNumberWidth);
        return w.Size();
    }
    const std::string_view heading = Heading(r.type);
    if (row == 1) {
        w.Char(char(uint8_t(130)));
        w.Char(' ');
        w.Add(heading);
        return w.Size();
    }
    if (row == 2) {
        w.Char(char(uint8_t(129)));
        w.Char(' ');
        w.Fill('-', qsizetype(heading.size()));
        return w.Size();
    }
    // Code 130 goes to rows 3, 13, 23, 33 and 43; row 53 is left out by the limit of 50. With the
    // column heading that makes six such lines, which brings the 55 lines of a page to the 61
    // printed ones.
    w.Char(char(uint8_t(row % 10 == 3 && row < 50 ? 130 : 129)));
    w.Char(' ');
    // A fresh generator for each line is what makes a line independent of the ones read before it.
    Rng rng(Mix(r.seed, uint64_t(index)));
    // Both names are drawn before the type is looked at, even for a job listing, which prints no
    // name. Moving or skipping these draws would shift the values drawn after them.
    const std::string_view first = PickView(rng, kFirst);
    const std::string_view last = PickView(rng, kLast);
    // This makes no draws, so it can be called wherever the name column stands without changing
    // other values.
    auto name = [&] {
        char* from = w.At();
        w.Add(last);
        w.Add(", ");
        w.Add(first);
        w.FitFrom(from, 30);
    };
    switch (r.type) {
    case ReportType::Payroll: {
        // Amounts are in cents. The net is taken as a difference, so rounding loses nothing: a
        // gross of 200003 gives a tax of 40000 and a net of 160003.
        const uint64_t gross = 150000 + rng.Below(450000);
        const uint64_t tax = gross / 5;
        const int id = 100000 + rng.Below(899999);
        name();
        w.Number(id);
        w.Add("  ");
        w.Money(gross, 10);
        w.Char(' ');
        w.Money(tax, 10);
        w.Char(' ');
        w.Money(gross - tax, 11);
        break;
    }
    case ReportType::Checks: {
        // The day is drawn before the month although it prints after it. Days stop at 28 so that
        // the date exists in every month.
        const int day = 1 + rng.Below(28);
        const int month = 1 + rng.Below(12);
        const uint64_t amount = 1000 + rng.Below(2000000);
        // The number follows the line index, and the three heading lines of a page use up indexes
        // too: the first check is 0200003, and the numbers skip three at each new page.
        w.Number(200000 + index, 7, '0');
        w.Add("  ");
        name();
        w.Money(amount, 10);
        w.Add("   ");
        w.Number(month, 2, '0');
        w.Char('/');
        w.Number(day, 2, '0');
        break;
    }
    case ReportType::Budget: {
        const uint64_t budget = 1000000 + rng.Below(90000000);
        // Spending is a whole percentage below 100, so the balance stays positive: a budget of
        // 1234567 at 50 percent gives 12345 * 50 = 617250 spent and 617317 left.
        const uint64_t spent = budget / 100 * uint64_t(rng.Below(100));
        const int number = rng.Below(999);
        const std::string_view account = PickView(rng, kAccounts);
        // Account and number share one 14-byte column. The longest pair, such as "TRANSPORT 998",
        // takes 13, so a blank remains before the money.
        char* from = w.At();
        w.Add(account);
        w.Char(' ');
        w.Number(number);
        w.FitFrom(from, 14);
        w.Money(budget, 12);
        w.Char(' ');
        w.Money(spent, 12);
        w.Char(' ');
        w.Money(budget - spent, 12);
        break;
    }
    case ReportType::Attendance: {
        // Values are drawn from the last count back to the first, then the school; the printed
        // order is the reverse for the counts.
        const int tardy = rng.Below(9);
        const int absent = rng.Below(20);
        const int present = 150 + rng.Below(30);
        const std::string_view school = PickView(rng, kSchools);
        name();
        w.Fitted(school, 15);
        w.Number(present, 7);
        w.Number(absent, 7);
        w.Number(tardy, 6);
        break;
    }
    case ReportType::ReportCards:
        name();
        for (int k = 0; k < 5; ++k) {
            // The sign is drawn before the grade but printed after it. The third sign is a blank,
            // so a plain grade keeps the same five-byte column.
            const char sign = "+- "[rng.Below(3)];
            const char grade = "ABCDF"[rng.Below(5)];
            w.Char(grade);
            w.Char(sign);
            w.Fill(' ', 3);
        }
        break;
    case ReportType::BusRoster: {
        const std::string_view school = PickView(rng, kSchools);
        const int stop = 1 + rng.Below(30);
        const int route = 1 + rng.Below(40);
        w.Number(route, 5);
        w.Number(stop, 5);
        w.Add("  ");
        name();
        // The school ends the line unpadded, so these lines differ in length until AppendFitted
        // fills them.
        w.Add(school);
        break;
    }
    case ReportType::JobListing:
        w.Add("STEP ");
        // This is the index in the whole content, headings included, so the first step printed is
        // 3.
        w.Number(index);
        w.Char(' ');
        w.Number(qint64(rng.Next() % 100000));
        w.Add(" RECORDS PROCESSED");
        break;
    }
    return w.Size();
}

}  // namespace

QByteArray ReportLine(const Recipe& r, qint64 index) {
    char buffer[kLineBuffer];
    // The bytes are copied out of the stack buffer before it goes away.
    return QByteArray(buffer, WriteReportLine(r, index, buffer));
}

// One is taken off because a full page must not count as the start of another: 55 lines end on
// firstPage, 56 on the next. No lines at all also give firstPage.
qint64 LastPage(const Recipe& r) { return r.firstPage + qMax<qint64>(0, r.lines - 1) / kLinesPerPage; }

namespace {
void AppendOne(const char* line, qsizetype size, int width, char* to) {
    const qsizetype kept = qMin<qsizetype>(size, width);
    std::memcpy(to, line, size_t(kept));
    std::memset(to + kept, ' ', size_t(width - kept));
}
}  // namespace

// Works through Line() for any content, relying on it to return an empty array outside the range.
// The room is made once up front, after what `out` already holds.
void Content::AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const {
    if (count <= 0 || width <= 0)
        return;
    const qsizetype at = out.size();
    out.resize(at + count * width);
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray line = Line(from + i);
        AppendOne(line.constData(), line.size(), width, out.data() + at + i * width);
    }
}

void StoredContent::AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const {
    if (count <= 0 || width <= 0)
        return;
    const qsizetype at = out.size();
    out.resize(at + count * width);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 k = from + i;
        const bool in = k >= 0 && k < lines_.size();
        AppendOne(in ? lines_[k].constData() : "", in ? lines_[k].size() : 0, width,
                  out.data() + at + i * width);
    }
}

QByteArray RecipeContent::Line(qint64 index) const {
    if (index < 0 || index >= r_.lines)
        return {};
    return ReportLine(r_, index);
}

void RecipeContent::AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const {
    if (count <= 0 || width <= 0)
        return;
    const qsizetype at = out.size();
    out.resize(at + count * width);
    char* p = out.data() + at;
    char buffer[kLineBuffer];
    // The line is written into the shared buffer while the arguments are evaluated, so it is there
    // when AppendOne copies it. Outside the range the size is 0 and the buffer's old bytes are not
    // used.
    for (qint64 i = from; i < from + count; ++i, p += width)
        AppendOne(buffer, i >= 0 && i < r_.lines ? WriteReportLine(r_, i, buffer) : 0, width, p);
}

QByteArray EncodeLines(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines) {
        // Two length bytes can express at most 65535, so a longer line is cut to that. A line of
        // 300 bytes starts with 0x01 0x2C.
        const int n = int(qMin<qsizetype>(l.size(), 0xFFFF));
        out += char(uint8_t(n >> 8));
        out += char(uint8_t(n & 0xFF));
        out += l.left(n);
    }
    return out;
}

// Empty input is a valid content without lines. On false the list may hold the lines read before
// the broken one, so the caller must discard it.
bool DecodeLines(const QByteArray& bytes, QList<QByteArray>* lines) {
    lines->clear();
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 2 > bytes.size())
            return false;
        // The casts keep bytes of 0x80 and above from becoming negative before they are joined.
        const int n = (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]);
        at += 2;
        if (at + n > bytes.size())
            return false;
        lines->append(bytes.mid(at, n));
        at += n;
    }
    return true;
}

// The first page is written just when it differs from the default of 1, which DecodeRecipe leaves
// in a fresh Recipe.
QByteArray EncodeRecipe(const Recipe& r) {
    return "recipe 1\ntype " + ReportTypeText(r.type) + "\nkind " + KindText(r.kind) + "\nlines " +
           QByteArray::number(r.lines) + "\nseed " + QByteArray::number(qulonglong(r.seed)) +
           "\ntitle " + r.title + "\n" + (r.firstPage != 1 ? "firstpage " + QByteArray::number(r.firstPage) + "\n" : "");
}

// Unknown keys are skipped, which also covers the "recipe 1" line and the empty piece after the
// last newline. "lines" is the one required key; for other absent keys *r keeps what the caller
// put there.
bool DecodeRecipe(const QByteArray& bytes, Recipe* r) {
    bool haveLines = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const qsizetype sp = line.indexOf(' ');
        const QByteArray key = sp < 0 ? line : line.left(sp);
        // The value is everything after the first blank, so a title keeps its inner blanks.
        const QByteArray value = sp < 0 ? QByteArray() : line.mid(sp + 1);
        bool ok = true;
        if (key == "type")
            ok = ReportTypeFromText(value, &r->type);
        else if (key == "kind")
            r->kind = KindFromText(value);
        else if (key == "lines") {
            r->lines = value.toLongLong(&ok);
            ok = ok && r->lines >= 0;
            haveLines = ok;
        } else if (key == "seed")
            r->seed = value.toULongLong(&ok);
        else if (key == "title")
            r->title = value;
        else if (key == "firstpage")
            r->firstPage = value.toLongLong(&ok);
        if (!ok)
            return false;
    }
    return haveLines;
}

// Stored lines win over a recipe of the same name. A ".lines" file that opens but is damaged gives
// null; the recipe is not tried in its place.
std::unique_ptr<Content> LoadContent(const QString& base) {
    QFile stored(base + ".lines");
    if (stored.open(QIODevice::ReadOnly)) {
        QList<QByteArray> lines;
        if (!DecodeLines(stored.readAll(), &lines))
            return nullptr;
        return std::make_unique<StoredContent>(std::move(lines));
    }
    QFile recipe(base + ".recipe");
    if (recipe.open(QIODevice::ReadOnly)) {
        Recipe r;
        if (!DecodeRecipe(recipe.readAll(), &r))
            return nullptr;
        return std::make_unique<RecipeContent>(std::move(r));
    }
    return nullptr;
}

}  // namespace hostd
