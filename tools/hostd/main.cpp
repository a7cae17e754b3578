// hostd: the stand-in host command daemon.
//   hostd --data DIR --port 0 --port-file FILE [--log F] [--faults F] [--once]
//         [--link-bytes N] [--idle-ms N]
//   hostd --make-demo DIR --kind MPE|NEBU --seed N [--end-date YYYYMMDD] [--users N]
//         [--reports N] [--jobs N] [--big-lines N] [--big-pdf BYTES]
//   hostd --fill-seed-port SEED PORT
//   hostd --add-report DIR [--user USER] [--lines N] [--title TEXT] [--seed N]
// Prints "READY <port>" once it listens; --fill-seed-port prints the seed's session id,
// --add-report the new file's number.
#include "hostd/Daemon.h"
#include "hostd/Generator.h"
#include "hostd/SuitedSeed.h"

#include <QByteArray>
#include <QChar>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

int Fail(const QString& text) {
    std::fprintf(stderr, "hostd: %s\n", qPrintable(text));
    return 2;
}

// The line count field holds four bytes; a recipe makes any number of lines cheaply.
constexpr qint64 kMaxAddedLines = 100000000;

// A report title is one field of the index record, printable, one byte per character.
bool TitleFits(const QString& title) {
    if (title.trimmed().isEmpty() || title.size() > 30)
        return false;
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if (!((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF)))
            return false;
    }
    return true;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const QString& name) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    QString error;
    if (args.contains("--fill-seed-port")) {
        const qsizetype i = args.indexOf("--fill-seed-port");
        if (i + 2 >= args.size())
            return Fail("--fill-seed-port needs a seed file and a port");
        bool ok = false;
        const int port = args[i + 2].toInt(&ok);
        QByteArray sessionId;
        if (!ok || !hostd::FillSeedPort(args[i + 1], port, &sessionId, &error))
            return Fail(ok ? error : "--fill-seed-port needs a port number");
        std::printf("%s\n", sessionId.constData());
        return 0;
    }
    if (args.contains("--add-report")) {
        hostd::AddReportOptions o;
        o.dir = value("--add-report");
        if (o.dir.isEmpty())
            return Fail("--add-report needs a district folder");
        bool ok = true;
        if (args.contains("--user")) {
            o.user = value("--user").trimmed().toLatin1();
            if (o.user.isEmpty())
                return Fail("--user needs a host user");
        }
        if (args.contains("--lines")) {
            o.lines = value("--lines").toLongLong(&ok);
            if (!ok || o.lines < 1 || o.lines > kMaxAddedLines)
                return Fail("--lines needs a number from 1 to " + QString::number(kMaxAddedLines));
        }
        if (args.contains("--title")) {
            const QString title = value("--title");
            if (!TitleFits(title))
                return Fail("--title needs 1 to 30 printable Latin-1 characters");
            o.title = title.toLatin1();
        }
        if (args.contains("--seed")) {
            o.seed = value("--seed").toULongLong(&ok);
            if (!ok)
                return Fail("--seed needs a number");
        }
        QByteArray number;
        if (!hostd::AddReport(o, &number, &error))
            return Fail(error);
        std::printf("%s\n", number.constData());
        return 0;
    }
    if (args.contains("--make-demo")) {
        hostd::DemoOptions o;
        o.dir = value("--make-demo");
        if (o.dir.isEmpty())
            return Fail("--make-demo needs a folder");
        o.kind = hostd::KindFromText(value("--kind").toLatin1());
        bool ok = true;
        if (!value("--seed").isEmpty())
            o.seed = value("--seed").toULongLong(&ok);
        if (!ok)
            return Fail("--seed needs a number");
        const QString endDate = value("--end-date");
        o.endDate = endDate.isEmpty() ? QDate::currentDate() : QDate::fromString(endDate, "yyyyMMdd");
        if (!o.endDate.isValid())
            return Fail("--end-date needs YYYYMMDD");
        if (!value("--users").isEmpty()) {
            o.users = value("--users").toInt(&ok);
            if (!ok || o.users < 1 || o.users > 200)
                return Fail("--users needs a number from 1 to 200");
        }
        if (!value("--reports").isEmpty())
            o.reports = value("--reports").toInt();
        if (!value("--jobs").isEmpty())
            o.jobs = qMax(1, value("--jobs").toInt());
        if (!value("--big-lines").isEmpty())
            o.bigLines = value("--big-lines").toLongLong();
        if (!value("--big-pdf").isEmpty())
            o.bigPdfBytes = value("--big-pdf").toInt();
        if (!hostd::MakeDemo(o, &error))
            return Fail(error);
        if (!hostd::WriteSuitedSeed(o, QDir(o.dir).filePath("suited-seed.json"), &error))
            return Fail(error);
        return 0;
    }
    // Each window of a transfer allocates and frees a few 70-140 KB buffers; left to its
    // defaults the allocator hands such memory back to the system and faults it in again
    // every time.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    hostd::DaemonOptions o;
    o.dataDir = value("--data");
    if (o.dataDir.isEmpty())
        return Fail("--data DIR is needed");
    bool ok = true;
    o.port = quint16(value("--port").isEmpty() ? 0 : value("--port").toUShort(&ok));
    if (!ok)
        return Fail("--port needs a number");
    o.portFile = value("--port-file");
    o.logPath = value("--log");
    o.faultsPath = value("--faults");
    o.once = args.contains("--once");
    if (!value("--link-bytes").isEmpty()) {
        o.linkBytes = value("--link-bytes").toLongLong(&ok);
        if (!ok || o.linkBytes < 1024)
            return Fail("--link-bytes needs a number of bytes, at least 1024");
    }
    if (!value("--idle-ms").isEmpty()) {
        o.idleMs = value("--idle-ms").toInt(&ok);
        if (!ok || o.idleMs < 1)
            return Fail("--idle-ms needs a number of milliseconds, at least 1");
    }
    hostd::Daemon daemon;
    QObject::connect(&daemon, &hostd::Daemon::Finished, &app, &QCoreApplication::quit);
    // SIGTERM and SIGINT end the event loop, so the daemon ends with status 0.
    std::unique_ptr<QSocketNotifier> terminate;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, OnTerminate);
        std::signal(SIGINT, OnTerminate);
    }
    if (!daemon.Start(o, &error))
        return Fail(error);
    // For whoever started us: the port is also in the port file by now.
    std::printf("READY %u\n", unsigned(daemon.Port()));
    std::fflush(stdout);
    return app.exec();
}
