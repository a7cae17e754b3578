#include "hostd/Content.h"

#include <QFile>

namespace hostd {

namespace {
const char* const kTypeNames[] = {"payroll", "checks", "budget", "attendance", "reportcards",
                                  "busroster", "joblisting"};

QByteArray Fit(const QByteArray& text, int width) {
    return text.left(width).leftJustified(width, ' ');
}

QByteArray Money(uint64_t cents) {
    const QByteArray whole = QByteArray::number(qulonglong(cents / 100));
    return whole + "." + QByteArray::number(qulonglong(cents % 100)).rightJustified(2, '0');
}

const char* const kFirst[] = {"ANNA", "BEN", "CARLA", "DAVID", "ELLEN", "FRANK", "GRACE",
                              "HENRY", "IRIS", "JONAS", "KAREN", "LEO", "MARTA", "NOAH"};
const char* const kLast[] = {"ABBOTT", "BERG", "COLLINS", "DUARTE", "ENGEL", "FOSTER",
                             "GARCIA", "HOLM", "IVERS", "JANSEN", "KOVAC", "LINDQVIST"};
const char* const kSchools[] = {"NORTH ELEM", "SOUTH ELEM", "RIVER MIDDLE", "OAK HIGH",
                                "HILL HIGH", "LAKE ELEM"};
const char* const kAccounts[] = {"SALARIES", "BENEFITS", "SUPPLIES", "TRANSPORT", "UTILITIES",
                                 "TEXTBOOKS", "REPAIRS"};
}  // namespace

QByteArray ReportTypeText(ReportType type) { return kTypeNames[int(type)]; }

bool ReportTypeFromText(const QByteArray& text, ReportType* type) {
    for (int i = 0; i < 7; ++i)
        if (text == kTypeNames[i]) {
            *type = ReportType(i);
            return true;
        }
    return false;
}

StoredContent::StoredContent(QList<QByteArray> lines) : lines_(std::move(lines)) {
    for (const QByteArray& l : lines_)
        width_ = qMax(width_, int(l.size()));
}

QByteArray ReportLine(const Recipe& r, qint64 index) {
    const qint64 page = index / 60 + 1;
    const int row = int(index % 60);
    Rng rng(Mix(r.seed, uint64_t(index)));
    if (row == 0) {
        const QByteArray head = Fit(" " + r.title, 110) + "PAGE " + QByteArray::number(page);
        return forms::Eject(head);
    }
    QByteArray heading, body;
    const QByteArray name = QByteArray(rng.Pick(kLast)) + ", " + rng.Pick(kFirst);
    switch (r.type) {
    case ReportType::Payroll:
        heading = "EMPLOYEE                      ID       GROSS        TAX         NET";
        {
            const uint64_t gross = 150000 + rng.Below(450000);
            const uint64_t tax = gross / 5;
            body = Fit(name, 30) + QByteArray::number(100000 + rng.Below(899999)) + "  " +
                   Money(gross).rightJustified(10) + " " + Money(tax).rightJustified(10) + " " +
                   Money(gross - tax).rightJustified(11);
        }
        break;
    case ReportType::Checks:
        heading = "CHECK#   PAYEE                          AMOUNT   DATE";
        body = QByteArray::number(200000 + index).rightJustified(7, '0') + "  " + Fit(name, 30) +
               Money(1000 + rng.Below(2000000)).rightJustified(10) + "   " +
               QByteArray::number(1 + rng.Below(12)).rightJustified(2, '0') + "/" +
               QByteArray::number(1 + rng.Below(28)).rightJustified(2, '0');
        break;
    case ReportType::Budget:
        heading = "ACCOUNT          BUDGET        SPENT      BALANCE";
        {
            const uint64_t budget = 1000000 + rng.Below(90000000);
            const uint64_t spent = budget / 100 * uint64_t(rng.Below(100));
            body = Fit(QByteArray(rng.Pick(kAccounts)) + " " + QByteArray::number(rng.Below(999)), 14) +
                   Money(budget).rightJustified(12) + " " + Money(spent).rightJustified(12) + " " +
                   Money(budget - spent).rightJustified(12);
        }
        break;
    case ReportType::Attendance:
        heading = "STUDENT                       SCHOOL         PRESENT ABSENT TARDY";
        body = Fit(name, 30) + Fit(rng.Pick(kSchools), 15) +
               QByteArray::number(150 + rng.Below(30)).rightJustified(7) +
               QByteArray::number(rng.Below(20)).rightJustified(7) +
               QByteArray::number(rng.Below(9)).rightJustified(6);
        break;
    case ReportType::ReportCards:
        heading = "STUDENT                       MATH ENGL SCI  HIST ART";
        body = Fit(name, 30);
        for (int k = 0; k < 5; ++k)
            body += Fit(QByteArray(1, "ABCDF"[rng.Below(5)]) + "+- "[rng.Below(3)], 5);
        break;
    case ReportType::BusRoster:
        heading = "ROUTE STOP  STUDENT                       SCHOOL";
        body = QByteArray::number(1 + rng.Below(40)).rightJustified(5) +
               QByteArray::number(1 + rng.Below(30)).rightJustified(5) + "  " + Fit(name, 30) +
               rng.Pick(kSchools);
        break;
    case ReportType::JobListing:
        heading = ":JOB STEP OUTPUT";
        body = "STEP " + QByteArray::number(index) + " " + QByteArray::number(rng.Next() % 100000) +
               " RECORDS PROCESSED";
        break;
    }
    if (row == 1)
        return forms::Advance(1, " " + heading);
    if (row == 2)
        return forms::Advance(0, " " + QByteArray(int(heading.size()), '-'));
    return forms::Advance(row % 10 == 3 ? 1 : 0, " " + body);
}

QByteArray RecipeContent::Line(qint64 index) const {
    if (index < 0 || index >= r_.lines)
        return {};
    return ReportLine(r_, index);
}

QByteArray EncodeLines(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines) {
        const int n = int(qMin<qsizetype>(l.size(), 0xFFFF));
        out += char(uint8_t(n >> 8));
        out += char(uint8_t(n & 0xFF));
        out += l.left(n);
    }
    return out;
}

bool DecodeLines(const QByteArray& bytes, QList<QByteArray>* lines) {
    lines->clear();
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 2 > bytes.size())
            return false;
        const int n = (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]);
        at += 2;
        if (at + n > bytes.size())
            return false;
        lines->append(bytes.mid(at, n));
        at += n;
    }
    return true;
}

QByteArray EncodeRecipe(const Recipe& r) {
    return "recipe 1\ntype " + ReportTypeText(r.type) + "\nkind " + KindText(r.kind) + "\nlines " +
           QByteArray::number(r.lines) + "\nseed " + QByteArray::number(qulonglong(r.seed)) +
           "\ntitle " + r.title + "\n";
}

bool DecodeRecipe(const QByteArray& bytes, Recipe* r) {
    bool haveLines = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const qsizetype sp = line.indexOf(' ');
        const QByteArray key = sp < 0 ? line : line.left(sp);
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
        if (!ok)
            return false;
    }
    return haveLines;
}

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
