// The control centre's session and settings server stand-in.
//   suited --socket NAME --data DIR [--seed FILE] [--link-bytes N] [--idle-ms N]
//   suited admin NAME COMMAND ...
#include "suited/Admin.h"
#include "suited/LinkGuard.h"
#include "suited/Service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <optional>

namespace {

// Returns 2, the exit status for a bad command line, so that a caller can end with a plain return
// of this call. The defaults and least values it prints are the constants the option parser works
// with, so the text follows them when they change.
int Usage()
{
    std::fprintf(stderr,
                 "usage: suited --socket NAME --data DIR [--seed FILE] [--link-bytes N] [--idle-ms N]\n"
                 "         --link-bytes N  the most unsent output plus unfinished input one link may hold\n"
                 "                         before the server stops reading it (default %lld, at least %lld)\n"
                 "         --idle-ms N     a link is closed when it stays at that bound, holds part of a\n"
                 "                         frame with no new byte, or sends no whole frame after connecting,\n"
                 "                         for this long (default %lld, at least %lld); quiet links stay\n"
                 "       suited admin NAME push SID KEY=VALUE... [--during MEMBER]\n"
                 "       suited admin NAME fail gone|busy|noanswer|error|close|garbage|hugelength|oversize|cut|late\n"
                 "                   [count=N] [skip=N] [member=M] [carry=C] [number=E]\n"
                 "       suited admin NAME release|restore|list|shutdown\n"
                 "       suited admin NAME set SID NAME VALUE | host APP MODULE ADDRESS PORT\n"
                 "       suited admin NAME pick SID PRESET | cancel SID\n",
                 static_cast<long long>(suited::kDefaultLinkBytes), static_cast<long long>(suited::kLeastLinkBytes),
                 static_cast<long long>(suited::kDefaultIdleMs), static_cast<long long>(suited::kLeastIdleMs));
    return 2;
}

// A whole number of at least `least`; none for anything else.
std::optional<qint64> Number(const QString& text, qint64 least)
{
    // The text is read as decimal. toLongLong clears ok for empty text, for trailing letters as in
    // "4096x" and for a value too large for 64 bits, so all of these give none rather than 0 or a
    // partial number.
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < least)
        return std::nullopt;
    return n;
}

// Exit status: 0 when the answer's "ok" is true, 1 when the call fails or the answer says
// otherwise, 2 when the words do not form a request. The first argument is the server's name, the
// rest is the command.
int Admin(const QStringList& args)
{
    if (args.size() < 2)
        return Usage();
    QString why;
    const auto request = suited::AdminRequestFromArgs(args.mid(1), &why);
    if (!request) {
        std::fprintf(stderr, "suited admin: %s\n", why.toLocal8Bit().constData());
        return 2;
    }
    const auto answer = suited::AdminCall(args[0], *request, 5000, &why);
    if (!answer) {
        std::fprintf(stderr, "suited admin: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", QJsonDocument(*answer).toJson(QJsonDocument::Compact).constData());
    // An answer without "ok", or with one that is not a boolean, reads as false and so exits with
    // 1.
    return answer->value(QStringLiteral("ok")).toBool() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Only the first word selects this mode; further on, "admin" is an unknown option unless it is
    // an option's value.
    if (!args.isEmpty() && args[0] == QLatin1String("admin"))
        return Admin(args.mid(1));

    suited::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Every option takes a value, so a last word with nothing after it is refused here. The
        // args[++i] below rely on this check to stay inside the list.
        if (i + 1 >= args.size())
            return Usage();
        if (a == QLatin1String("--socket"))
            options.socket = args[++i];
        else if (a == QLatin1String("--data"))
            options.dataFolder = args[++i];
        else if (a == QLatin1String("--seed"))
            options.seed = args[++i];
        else if (a == QLatin1String("--link-bytes")) {
            // A value under the least one ends in the usage text; it is not raised to the bound.
            const auto n = Number(args[++i], suited::kLeastLinkBytes);
            if (!n)
                return Usage();
            options.limits.bytes = *n;
        } else if (a == QLatin1String("--idle-ms")) {
            const auto n = Number(args[++i], suited::kLeastIdleMs);
            if (!n)
                return Usage();
            options.limits.idleMs = *n;
        } else
            return Usage();
    }
    // Checked after the loop because options may come in any order. A repeated option keeps its
    // last value.
    if (options.socket.isEmpty() || options.dataFolder.isEmpty())
        return Usage();
    return suited::Run(options);
}
