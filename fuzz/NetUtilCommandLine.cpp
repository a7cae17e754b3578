// The net utility's command line: the pairs are the line's non-blank pieces between ";",
// split at their first "=", keys trimmed and values as given; a key finds its first pair.

#include "FuzzTarget.h"
#include "zrvnetutl/NetUtil.h"

#include <QByteArray>

// Reads the same text twice, once with the parser and once with plain Qt calls, and compares the
// two results. The first loop walks pieces and pairs in step, the second looks each key up again,
// and the last check ties the command to the front pair.
ZRV_FUZZ_TARGET(NetUtilCommandLine) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const netutl::CommandLine line = netutl::CommandLine::Parse(text);
    fuzz::Check(line.Text() == text, "the line is kept as given");

    // Counts pairs, not pieces: in "a=1; ;b" the blank piece leaves it at 1, so "b" is compared
    // with the second pair.
    size_t next = 0;
    for (const QByteArray& piece : text.split(';')) {
        if (piece.trimmed().isEmpty())
            continue;
        fuzz::Check(next < line.Pairs().size(), "every non-blank piece gives a pair");
        const netutl::Pair& pair = line.Pairs()[next++];
        // "a=b=c" gives key "a" and value "b=c"; without "=" the whole piece is the key and the
        // value is empty.
        const qsizetype eq = piece.indexOf('=');
        fuzz::Check(pair.key == (eq < 0 ? piece : piece.left(eq)).trimmed(), "the key is the piece before its first =, trimmed");
        fuzz::Check(pair.value == (eq < 0 ? QByteArray() : piece.mid(eq + 1)), "the value is the rest as given");
    }
    fuzz::Check(next == line.Pairs().size(), "no pair without its piece");

    for (const netutl::Pair& pair : line.Pairs()) {
        const auto value = line.Value(pair.key);
        fuzz::Check(value.has_value(), "each key is found");
        // Stops at the pair itself at the latest. For "A=1;a=2" both lookups must give "1".
        for (const netutl::Pair& earlier : line.Pairs()) {
            if (earlier.key.compare(pair.key, Qt::CaseInsensitive) == 0) {
                fuzz::Check(*value == earlier.value, "a key finds its first pair");
                break;
            }
        }
    }
    const QByteArray command = line.Command();
    if (!command.isEmpty())
        fuzz::Check(line.Pairs().front().key.compare("cmd", Qt::CaseInsensitive) == 0, "the command is the first pair's");
}
