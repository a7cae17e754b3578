// The control centre's session and settings server stand-in.
//   suited --socket NAME --data DIR [--seed FILE]
//   suited admin NAME COMMAND ...
#include "suited/Admin.h"
#include "suited/Service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: suited --socket NAME --data DIR [--seed FILE]\n"
                 "       suited admin NAME push SID KEY=VALUE... [--during MEMBER]\n"
                 "       suited admin NAME fail gone|busy|noanswer|error [count=N] [member=M] [carry=C] [number=E]\n"
                 "       suited admin NAME restore|list|shutdown\n"
                 "       suited admin NAME set SID NAME VALUE | host APP MODULE ADDRESS PORT\n"
                 "       suited admin NAME pick SID PRESET | cancel SID\n");
    return 2;
}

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
    return answer->value(QStringLiteral("ok")).toBool() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!args.isEmpty() && args[0] == QLatin1String("admin"))
        return Admin(args.mid(1));

    suited::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return Usage();
        if (a == QLatin1String("--socket"))
            options.socket = args[++i];
        else if (a == QLatin1String("--data"))
            options.dataFolder = args[++i];
        else if (a == QLatin1String("--seed"))
            options.seed = args[++i];
        else
            return Usage();
    }
    if (options.socket.isEmpty() || options.dataFolder.isEmpty())
        return Usage();
    return suited::Run(options);
}
