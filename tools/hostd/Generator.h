#pragma once
// The demo district: `hostd --make-demo DIR --kind K --seed N` writes a whole data
// folder, the same bytes for the same seed, kind and end date; `hostd --add-report DIR`
// adds one report file to it later.

#include "hostd/Forms.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace hostd {

struct DemoOptions {
    QString dir;
    HostKind kind = HostKind::Mpe;
    uint64_t seed = 1;
    QDate endDate;          // last day of the 14 months of files
    int users = 40;         // host users
    int reports = 3000;     // report files
    int jobs = 600;         // jobs, each with a $STDLIST and sometimes an OUT file
    qint64 bigLines = 1000000;  // the largest report (a recipe)
    int bigPdfBytes = 3 * 1024 * 1024;
};

bool MakeDemo(const DemoOptions& options, QString* error);

// One new report file for a district, as a host makes it while the daemon runs.
struct AddReportOptions {
    QString dir;
    QByteArray user;               // empty: the first user of users.txt
    qint64 lines = 0;              // 0: from the seed
    QByteArray title;              // the report title; empty: the report type's own
    std::optional<uint64_t> seed;  // none: the new file number
};

// Adds the report (its content, its index record) and its job's $STDLIST listing, dated
// now, under the next free file number, which goes to `fileNumber` (six digits). Every
// file is new or replaced whole by rename; the index files last, so a daemon serving the
// folder sees the new file only once all of it is there.
bool AddReport(const AddReportOptions& options, QByteArray* fileNumber, QString* error);

// The demo's suite user of a host user ("demo." and the host user in lower case).
QByteArray SuiteUserOf(const QByteArray& hostUser);

// The host user the demo session signs on as: the one who owns the most report files (the
// first of `users` on a tie), so the first start has files to show whatever the district's
// size. `ownerOfEachReport` holds one host user per report file.
QByteArray DemoSignedOnUser(const QList<QByteArray>& users, const QList<QByteArray>& ownerOfEachReport);

// The months the demo user's rights let the program look back at by default.
inline constexpr int kDemoLookBackMonths = 6;

// The pages FormSampler heads ("PAGE 1" ...); a report's own pages follow them.
inline constexpr int kSamplerPages = 2;

// The lines of a small report of the given kind that holds every carriage-control
// form: advance codes, page ejects (two of them headed as the report lines head their
// pages), single lines, raw sequences, macro lines (MPE), escape lines and a "TABLE"
// heading.
QList<QByteArray> FormSampler(HostKind kind, uint64_t seed);

}  // namespace hostd
