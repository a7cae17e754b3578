// The net utility stand-in: one command line per run; the exit status tells how it went.
#include "platform/runtime/Paths.h"
#include "zrvnetutl/NetUtil.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The documents it prepares hold report text, as the files they come from do.
    rt::MakeNewFilesPrivate();
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    const netutl::Outcome outcome = netutl::Execute(args, rt::DataFolder());
    if (outcome.status != netutl::Status::Ok)
        std::fprintf(stderr, "zrvnetutl: %s\n", outcome.detail.toLocal8Bit().constData());
    return static_cast<int>(outcome.status);
}
