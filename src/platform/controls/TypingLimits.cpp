/*
 * Judges each proposed text of a line edit by its characters and by its length against the
 * previous one.
 */
#include "platform/controls/TypingLimits.h"

#include <QLineEdit>

namespace controls {

TypingLimits::TypingLimits(QLineEdit* edit) : QValidator(edit), lastLength_(edit->text().size())
{
    // textChanged follows both the program's writes and accepted typing.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { lastLength_ = text.size(); });
}

QValidator::State TypingLimits::validate(QString& input, int& pos) const
{
    (void)pos;
    if (digitsOnly_) {
        for (QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
    }
    // Over the limit, text may shrink but not grow: with a limit of 5 and 8 characters present, 7
    // pass and 9 do not.
    if (maxLength_ > 0 && input.size() > maxLength_ && input.size() > lastLength_)
        return Invalid;
    return Acceptable;
}

}  // namespace controls
