// The cipher key file: a file is taken only when it is exactly 30 lines of 60 key characters,
// and then the table holds those lines; a refused file says why without quoting it.

#include "FuzzTarget.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

ZRV_FUZZ_TARGET(CipherKeyFile) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString reason;
    const auto table = util::ParseCipherKeyFile(content, &reason);
    if (!table) {
        fuzz::Check(!reason.isEmpty(), "a refused key file says why");
        // Only numbers go into a reason, never the file's text.
        static const QRegularExpression kReasons(QStringLiteral(
            "^(it has \\d+ lines, not 30|line \\d+ has \\d+ characters, not 60|"
            "line \\d+ has a character outside codes 32 to 125|it goes on after line 30)$"));
        fuzz::Check(kReasons.match(reason).hasMatch(), "the reason does not quote the keys");
        return;
    }
    QByteArray lines;
    for (int r = 1; r <= util::CipherKeyTable::kRows; ++r) {
        const QByteArray row(table->Row(r), util::CipherKeyTable::kRowLength);
        for (const char c : row)
            fuzz::Check(uchar(c) >= 32 && uchar(c) <= 125, "key characters are codes 32 to 125");
        lines += row + '\n';
    }
    QByteArray plain = content;
    plain.replace("\r\n", "\n");
    if (!plain.endsWith('\n'))
        plain += '\n';
    fuzz::Check(plain == lines, "the table holds the file's lines and nothing else");
}
