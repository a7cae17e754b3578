#include "hostfiles/HistoryBox.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace hostfiles {

void HistoryBox::Add_History_Line(const QString& text)
{
    // Every history line of the program comes through here, whoever writes it.
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub Add_History_Line"),
                                [&] { return errortrap::TraceArgs().Value("strLine", text).Text(); });
    frame.Do(1, [&] {
        if (!box_)
            return;
        const QString line = rt::Format(rt::Time(), QStringLiteral("Long Time")) + QLatin1Char(' ') + text;
        QTextDocument* doc = box_->document();
        QTextCursor cursor(doc);
        // One edit: the cursor places the text without laying out its line, which is laid out
        // only when the box shows it (a hidden tab costs no text shaping per line).
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::Start);
        // Every line ends with its line end, so the box always ends with an empty block.
        cursor.insertText(line + QLatin1Char('\n'));
        // The oldest lines go once the box holds more than it keeps.
        while (maxLines_ > 0 && doc->blockCount() > maxLines_ + 1) {
            QTextCursor last(doc->lastBlock());
            last.movePosition(QTextCursor::PreviousBlock);
            last.movePosition(QTextCursor::StartOfBlock);
            last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            last.removeSelectedText();
        }
        cursor.endEditBlock();
    });
}

}  // namespace hostfiles
