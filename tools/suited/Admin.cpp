/*
 * Turns an admin command line into one JSON request, and carries such a request to the admin
 * socket for one answer. AdminRequestFromArgs checks only the shape of the words; whether a
 * session or failure kind exists is not looked at here. AdminCall blocks while it connects, writes
 * one line and reads one line back, on a socket that lives for that call alone. Both fail alike:
 * none is returned, with the reason in `why` if the caller gave one.
 */
#include "suited/Admin.h"

#include "suited/Bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

namespace suited {

namespace {

// Command-line words are the bytes the terminal gave.
QString Word(const QString& arg)
{
    // Under a UTF-8 locale a typed é becomes the two characters U+00C3 U+00A9, one per byte.
    return TextOfBytes(arg.toLocal8Bit());
}

}  // namespace

std::optional<QJsonObject> AdminRequestFromArgs(const QStringList& args, QString* why)
{
    auto fail = [&](const QString& text) -> std::optional<QJsonObject> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (args.isEmpty())
        return fail(QStringLiteral("no admin command"));
    const QString cmd = args[0];
    QJsonObject request{{QStringLiteral("cmd"), cmd}};
    // args[0] is the command itself, so a command with 3 operands needs exactly 4 words; extra
    // words are refused as well as missing ones.
    auto need = [&](int count) { return args.size() == count + 1; };
    if (cmd == QLatin1String("push")) {
        if (args.size() < 3)
            return fail(QStringLiteral("push SID KEY=VALUE... [--during MEMBER]"));
        request[QStringLiteral("session")] = Word(args[1]);
        QJsonArray collection;
        for (int i = 2; i < args.size(); ++i) {
            // A trailing --during with no member after it does not match here; it falls to the
            // KEY=VALUE check and is refused there, having no '='.
            if (args[i] == QLatin1String("--during") && i + 1 < args.size()) {
                request[QStringLiteral("during")] = args[++i];
                continue;
            }
            const QString w = Word(args[i]);
            const qsizetype eq = w.indexOf(QLatin1Char('='));
            // Refuses both a missing '=' (-1) and an empty key (0). Only the first '=' splits, so
            // A=B=C gives key A and value B=C, and A= gives an empty value.
            if (eq <= 0)
                return fail(QStringLiteral("push: KEY=VALUE expected, not \"%1\"").arg(args[i]));
            collection.append(QJsonArray{w.left(eq), w.mid(eq + 1)});
        }
        request[QStringLiteral("collection")] = collection;
    } else if (cmd == QLatin1String("fail")) {
        if (args.size() < 2)
            return fail(QStringLiteral("fail gone|busy|noanswer|error|close|garbage|hugelength|oversize|cut|late "
                                       "[count=N] [skip=N] [member=M] [carry=C] [number=E]"));
        request[QStringLiteral("kind")] = args[1];
        for (int i = 2; i < args.size(); ++i) {
            const qsizetype eq = args[i].indexOf(QLatin1Char('='));
            const QString key = args[i].left(eq);
            const QString value = args[i].mid(eq + 1);
            if (key == QLatin1String("count") || key == QLatin1String("number") || key == QLatin1String("skip"))
                request[key] = value.toInt();
            else if (key == QLatin1String("member") || key == QLatin1String("carry"))
                request[key] = Word(value);
            else
                return fail(QStringLiteral("fail: unknown \"%1\"").arg(args[i]));
        }
    } else if (cmd == QLatin1String("set")) {
        if (!need(3))
            return fail(QStringLiteral("set SID NAME VALUE"));
        request[QStringLiteral("session")] = Word(args[1]);
        request[QStringLiteral("name")] = args[2];
        request[QStringLiteral("value")] = Word(args[3]);
    } else if (cmd == QLatin1String("host")) {
        if (!need(4))
            return fail(QStringLiteral("host APP MODULE ADDRESS PORT"));
        request[QStringLiteral("app")] = Word(args[1]);
        request[QStringLiteral("module")] = Word(args[2]);
        request[QStringLiteral("address")] = Word(args[3]);
        request[QStringLiteral("port")] = Word(args[4]);
    } else if (cmd == QLatin1String("pick")) {
        if (!need(2))
            return fail(QStringLiteral("pick SID NAME"));
        request[QStringLiteral("session")] = Word(args[1]);
        request[QStringLiteral("name")] = Word(args[2]);
    } else if (cmd == QLatin1String("cancel")) {
        if (!need(1))
            return fail(QStringLiteral("cancel SID"));
        request[QStringLiteral("session")] = Word(args[1]);
    } else if (cmd == QLatin1String("restore") || cmd == QLatin1String("release") || cmd == QLatin1String("list") ||
               cmd == QLatin1String("shutdown")) {
        if (!need(0))
            return fail(cmd + QStringLiteral(" takes nothing more"));
    } else {
        return fail(QStringLiteral("unknown admin command \"%1\"").arg(cmd));
    }
    return request;
}

std::optional<QJsonObject> AdminCall(const QString& name, const QJsonObject& request, int timeoutMs, QString* why)
{
    auto fail = [&](const QString& text) -> std::optional<QJsonObject> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    QLocalSocket socket;
    socket.connectToServer(name + QStringLiteral(".admin"));
    if (!socket.waitForConnected(timeoutMs))
        return fail(QStringLiteral("%1.admin: %2").arg(name, socket.errorString()));
    // The newline ends the request; compact JSON has none of its own, since line breaks inside
    // strings are escaped.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(QStringLiteral("%1.admin: %2").arg(name, socket.errorString()));
    QByteArray line;
    while (!line.contains('\n')) {
        // timeoutMs limits each wait, not the whole call: an answer that comes in pieces starts
        // the time anew with each piece.
        if (!socket.waitForReadyRead(timeoutMs)) {
            // The wait also ends false when the other side closes, so what is still buffered gets
            // one last look for a complete line.
            line += socket.readAll();
            if (line.contains('\n'))
                break;
            return fail(QStringLiteral("%1.admin: no answer").arg(name));
        }
        line += socket.readAll();
    }
    // Both ways out of the loop need a newline in `line`, so indexOf cannot give -1 here; bytes
    // after the first line are dropped.
    line.truncate(line.indexOf('\n'));
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return fail(QStringLiteral("%1.admin: an answer that is not JSON").arg(name));
    // An answer with "ok":false is returned like any other, so the caller must look at `ok`
    // itself.
    return doc.object();
}

}  // namespace suited
