#pragma once
// The print lines of one host file. A content is stored line by line (each line a
// 2-byte big-endian length and its bytes, so any byte may appear in a line) or as a
// recipe: a few text lines from which the same lines are made again on every read,
// so a million-line report costs a few bytes on disk and is streamed, not held.

#include "hostd/Forms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace hostd {

enum class ReportType { Payroll, Checks, Budget, Attendance, ReportCards, BusRoster, JobListing };

QByteArray ReportTypeText(ReportType type);
bool ReportTypeFromText(const QByteArray& text, ReportType* type);

class Content {
public:
    virtual ~Content() = default;
    virtual qint64 Count() const = 0;
    virtual QByteArray Line(qint64 index) const = 0;  // 0-based
    virtual int OwnWidth() const = 0;                 // widest line, control byte included
    // Appends lines from..from+count-1, each cut or blank-padded to `width`: the records
    // of one data reply, built in one buffer. A line outside the content is all blanks.
    virtual void AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const;
};

class StoredContent : public Content {
public:
    explicit StoredContent(QList<QByteArray> lines);
    qint64 Count() const override { return lines_.size(); }
    QByteArray Line(qint64 index) const override { return lines_.value(index); }
    int OwnWidth() const override { return width_; }
    void AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const override;

private:
    QList<QByteArray> lines_;
    int width_ = 1;
};

struct Recipe {
    ReportType type = ReportType::Payroll;
    HostKind kind = HostKind::Mpe;
    qint64 lines = 0;
    uint64_t seed = 0;
    QByteArray title;  // heading text of every page
    qint64 firstPage = 1;  // the number in the first page's heading
};

class RecipeContent : public Content {
public:
    explicit RecipeContent(Recipe recipe) : r_(std::move(recipe)) {}
    qint64 Count() const override { return r_.lines; }
    QByteArray Line(qint64 index) const override;
    int OwnWidth() const override { return 133; }
    void AppendFitted(qint64 from, qint64 count, int width, QByteArray& out) const override;

private:
    Recipe r_;
};

// Page-structured report lines: a page eject with the title and "PAGE" followed by the
// page number right-aligned in a field of kPageNumberWidth, as host reports head their
// pages; a column heading, a rule and rows, kLinesPerPage lines a page. Line i depends
// only on the recipe and i. With the blank lines the advance codes add (before the
// heading and every tenth row of the first fifty) a page prints 61 lines, and the first
// page 62 with the line that opens a drawn document: the most the district's default
// outputs all hold (its drawn print takes 62, Create PDF and the word processor 66).
inline constexpr int kLinesPerPage = 55;
inline constexpr int kPageNumberWidth = 6;
QByteArray ReportLine(const Recipe& recipe, qint64 index);
// The number of the last page of a recipe's lines.
qint64 LastPage(const Recipe& recipe);

QByteArray EncodeLines(const QList<QByteArray>& lines);
bool DecodeLines(const QByteArray& bytes, QList<QByteArray>* lines);
QByteArray EncodeRecipe(const Recipe& recipe);
bool DecodeRecipe(const QByteArray& bytes, Recipe* recipe);

// Reads "<base>.lines" or "<base>.recipe"; null when neither exists or is readable.
std::unique_ptr<Content> LoadContent(const QString& base);

}  // namespace hostd
