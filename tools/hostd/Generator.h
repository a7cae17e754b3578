#pragma once
// The demo district: `hostd --make-demo DIR --kind K --seed N` writes a whole data
// folder, the same bytes for the same seed, kind and end date.

#include "hostd/Forms.h"

#include <QDate>
#include <QString>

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

// The demo's suite user of a host user ("demo." and the host user in lower case).
QByteArray SuiteUserOf(const QByteArray& hostUser);

// The lines of a small report of the given kind that holds every carriage-control
// form: advance codes, page ejects, single lines, raw sequences, macro lines (MPE),
// escape lines and a "TABLE" heading.
QList<QByteArray> FormSampler(HostKind kind, uint64_t seed);

}  // namespace hostd
