/*
 * Turns INI text into a map of path to value and back. Reading takes one logical line at a time:
 * ReadLine finds its bounds and its first "=" outside quotes, then key and value are unescaped and
 * StoredToValue undoes the "@" forms. Writing goes the other way, ValueToStored before
 * EscapeValue. The two directions have to change together, since the reader must undo what the
 * writer escapes.
 */
#include "platform/registry/IniText.h"

#include <QStringList>

namespace registry {

namespace {

const char kHex[] = "0123456789ABCDEF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The bytes ReadLine stops at. Its last branch takes whatever is left for a ";", so a character
// added here needs a branch of its own there.
bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '\\' || c == '"' || c == ';' || c == '='; }

// Takes either case and gives -1 for anything else. Octal reading uses it too, so that caller
// checks the upper bound itself.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One logical line: a quoted value may run over line ends, a backslash carries the line
// on, and a ";" outside quotes starts a comment.
bool ReadLine(QByteArrayView data, qsizetype& pos, qsizetype& lineStart, qsizetype& lineLen, qsizetype& equalsPos)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    while (lineStart < size && IsSpace(data[lineStart]))
        ++lineStart;
    qsizetype i = lineStart;
    while (i < size) {
        char ch = data[i];
        while (!IsSpecial(ch)) {
            if (++i == size)
                goto done;
            ch = data[i];
        }
        // From here i is one past the special character, hence the comparisons with lineStart + 1
        // and the steps back by one.
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                // The line end is left for the next call, which skips it as leading space.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // The character after a backslash is passed over, so \" does not toggle the quotes. A
            // two-byte line end counts as one, or its second half would end the line.
            if (i < size) {
                const char next = data[i++];
                if (i < size) {
                    const char after = data[i];
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsSpace(data[i]))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                // The ";" stays unread, so the next call finds it at its line start and drops the
                // comment: a=1;x gives "a=1" and nothing more.
                --i;
                goto done;
            }
        }
    }
done:
    // Each stop above leaves at least one byte in the line, so a length of 0 means the data has
    // run out, which ends the loop in ParseIni.
    pos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// Turns "%" with two hex digits, or "%U" with four, into one UTF-16 unit, and "\" into "/":
// sec\a%20b becomes "sec/a b". Other bytes are gathered and decoded together, since a UTF-8
// character may take several. A "%" without enough digits stays as it is.
QString UnescapeKey(QByteArrayView key)
{
    QString out;
    QByteArray run;
    auto flush = [&] {
        out += QString::fromUtf8(run);
        run.clear();
    };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c == '\\') {
            run += '/';
            continue;
        }
        if (c != '%' || i == key.size() - 1) {
            run += c;
            continue;
        }
        const bool wide = key[i + 1] == 'U';
        const qsizetype digits = wide ? 4 : 2;
        const qsizetype from = i + 1 + (wide ? 1 : 0);
        int value = 0;
        bool ok = from + digits <= key.size();
        for (qsizetype k = 0; ok && k < digits; ++k) {
            const int v = HexValue(key[from + k]);
            ok = v >= 0;
            value = value * 16 + v;
        }
        if (!ok) {
            run += c;
            continue;
        }
        flush();
        out += QChar(char16_t(value));
        i = from + digits - 1;
    }
    flush();
    return out;
}

// Works by UTF-16 unit: U+00E9 becomes %E9 and U+20AC becomes %U20AC. A surrogate pair goes out as
// two %U escapes, which UnescapeKey appends in turn, making the pair again.
QByteArray EscapeKey(const QString& key)
{
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        }
    }
    return out;
}

// Cuts blanks and tabs off the end, but never below limit characters.
void ChopTrailingSpaces(QString& text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// The value's text: quotes group, escapes as in C, unquoted commas make a list (joined
// again by ", ", as a person who wrote them meant one text), outer blanks cut.
QString UnescapeValue(QByteArrayView text)
{
    QString current;
    QStringList pieces;
    bool list = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    // Trimming stops at this length. Escaped characters are meant, so after a\t and some blanks
    // the tab stays and the blanks go.
    qsizetype chopLimit = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        chopLimit = current.size();
    };
    // Takes digits for as long as they fit the base, however many: \101 starts with 1, then
    // 1*8+0=8 and 8*8+1=65, an "A". EscapeValue has to allow for this.
    auto number = [&](int base, int firstDigit) {
        int value = firstDigit;
        for (;;) {
            if (i >= text.size())
                break;
            const int v = HexValue(text[i]);
            if (v < 0 || v >= base)
                break;
            value = value * base + v;
            ++i;
        }
        current += QChar(char16_t(value));
    };
    skipSpaces();
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
            if (i >= text.size())
                break;
            const char e = text[i++];
            switch (e) {
            case 'a': current += QLatin1Char('\a'); break;
            case 'b': current += QLatin1Char('\b'); break;
            case 'f': current += QLatin1Char('\f'); break;
            case 'n': current += QLatin1Char('\n'); break;
            case 'r': current += QLatin1Char('\r'); break;
            case 't': current += QLatin1Char('\t'); break;
            case 'v': current += QLatin1Char('\v'); break;
            case '"':
            case '?':
            case '\'':
            case '\\': current += QLatin1Char(e); break;
            case 'x':
                // Without a hex digit after it, \x adds nothing, and neither does an unknown
                // escape.
                if (i < text.size() && HexValue(text[i]) >= 0)
                    number(16, 0);
                break;
            default:
                if (e >= '0' && e <= '7') {
                    number(8, e - '0');
                } else if (e == '\n' || e == '\r') {
                    if (i < text.size() && (text[i] == '\n' || text[i] == '\r') && text[i] != e)
                        ++i;
                }
                break;
            }
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            // A piece that had quotes is not trimmed at its end, so quoted blanks stay.
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                ChopTrailingSpaces(current, chopLimit);
            list = true;
            pieces << current;
            current.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            // Starting past i takes in a comma inside quotes, which would otherwise stop the scan
            // at once. The stop characters are ASCII, so no UTF-8 sequence is split.
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != '\\' && text[j] != '"' && text[j] != ',')
                ++j;
            current += QString::fromUtf8(text.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        ChopTrailingSpaces(current, chopLimit);
    if (list) {
        // The last piece has no comma after it. Thus a , b,c gives three trimmed pieces and the
        // text "a, b, c".
        pieces << current;
        return pieces.join(QStringLiteral(", "));
    }
    return current;
}

// The stored text back to the value: "@@" stands for a leading "@", "@String(...)" for a
// text with NUL characters, "@ByteArray(...)" for bytes; "@Invalid()" is no value.
bool StoredToValue(const QString& stored, QString& value)
{
    if (stored.startsWith(QLatin1Char('@'))) {
        if (stored.endsWith(QLatin1Char(')'))) {
            if (stored.startsWith(QLatin1String("@String("))) {
                // Drops the 8 characters of the opening and the closing ")": of the 11 in
                // @String(ab), two are left.
                value = stored.mid(8, stored.size() - 9);
                return true;
            }
            if (stored.startsWith(QLatin1String("@ByteArray("))) {
                value = QString::fromLatin1(stored.mid(11, stored.size() - 12).toLatin1());
                return true;
            }
            if (stored == QLatin1String("@Invalid()"))
                return false;
        }
        if (stored.startsWith(QLatin1String("@@"))) {
            value = stored.mid(1);
            return true;
        }
    }
    value = stored;
    return true;
}

// The NUL test comes first: inside "@String(" a leading "@" needs no doubling, as StoredToValue
// takes the content as it is. Elsewhere doubling keeps a plain text such as "@Invalid()" from
// being read as a special form.
QString ValueToStored(const QString& value)
{
    if (value.contains(QChar(0)))
        return QStringLiteral("@String(") + value + QLatin1Char(')');
    if (value.startsWith(QLatin1Char('@')))
        return QLatin1Char('@') + value;
    return value;
}

QByteArray EscapeValue(const QString& stored)
{
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    // Plain characters go out as UTF-8, a run at a time (pairs of surrogates stay whole).
    QString plain;
    auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar qc : stored) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // A digit here would be read as part of the escape before it: U+0001 and "a" go out as
        // \x1\x61, since \x1a would be U+001A. The flag stays set because this escape is numeric
        // too. The range test guards the cast, which would turn U+0130 into "0".
        if (escapeNextIfHex && c < 0x80 && HexValue(char(c)) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        const char* escape = nullptr;
        switch (c) {
        case '\a': escape = "\\a"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        case '\v': escape = "\\v"; break;
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        default: break;
        }
        if (escape) {
            flush();
            out += escape;
        } else if (c == 0) {
            flush();
            out += "\\0";
            escapeNextIfHex = true;
        } else if (c <= 0x1F) {
            flush();
            out += "\\x" + QByteArray::number(c, 16);
            escapeNextIfHex = true;
        } else {
            plain += qc;
        }
    }
    flush();
    // Unquoted, a ";" would end the line, a "," would make a list and outer blanks would be cut.
    // Tabs need no test, being escaped by now.
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

}  // namespace

IniValues ParseIni(const QByteArray& text)
{
    IniValues values;
    const QByteArrayView data(text);
    QString group;
    qsizetype pos = 0, lineStart = 0, lineLen = 0, equalsPos = 0;
    while (ReadLine(data, pos, lineStart, lineLen, equalsPos)) {
        const QByteArrayView line = data.sliced(lineStart, lineLen);
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArray name = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).toByteArray().trimmed();
            // "[General]" means no group, so a group really called that is stored with a "%" in
            // front, which is taken off here.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                group.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                group = QString::fromLatin1(name.mid(1));
            else
                group = UnescapeKey(name);
            continue;
        }
        if (equalsPos < 0)
            continue;
        // equalsPos counts from the start of the data, hence the subtraction. Blanks are cut
        // before unescaping, so a %20 at either end of a key survives.
        const QString key = UnescapeKey(line.first(equalsPos - lineStart).toByteArray().trimmed());
        QString value;
        // An "@Invalid()" line is passed over and leaves an earlier value of the same path in
        // place.
        if (!StoredToValue(UnescapeValue(line.sliced(equalsPos - lineStart + 1)), value))
            continue;
        values.insert(group.isEmpty() ? key : group + QLatin1Char('/') + key, value);
    }
    return values;
}

// Splits each path at its first "/": app/sec/key goes under [app] as sec\key, the remaining slash
// being turned by EscapeKey.
QByteArray FormatIni(const IniValues& values)
{
    // Keys outside any group first, under "[General]"; then each group in order.
    QMap<QString, QList<std::pair<QString, QString>>> groups;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        // A path that begins with "/" names no group: it stays whole, its slash kept.
        if (slash <= 0)
            groups[QString()].append({it.key(), it.value()});
        else
            groups[it.key().left(slash)].append({it.key().mid(slash + 1), it.value()});
    }
    QByteArray out;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        if (!out.isEmpty())
            out += '\n';
        if (g.key().isEmpty())
            out += "[General]";
        else if (g.key().compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            out += "[%" + g.key().toLatin1() + "]";
        else
            out += '[' + EscapeKey(g.key()) + ']';
        out += '\n';
        for (const auto& [key, value] : g.value())
            out += EscapeKey(key) + '=' + EscapeValue(ValueToStored(value)) + '\n';
    }
    return out;
}

}  // namespace registry
