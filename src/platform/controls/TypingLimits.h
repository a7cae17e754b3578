#pragma once
// Limits what a person types into a line edit: at most MaxLength characters (0: no
// limit) and, when asked, digits only. Text the program writes is not checked, so a
// longer text written by the program stays whole: the user may shorten it, not lengthen it.

#include <QValidator>

class QLineEdit;

namespace controls {

class TypingLimits : public QValidator {
    Q_OBJECT
public:
    explicit TypingLimits(QLineEdit* edit);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength) { maxLength_ = maxLength < 0 ? 0 : maxLength; }
    bool DigitsOnly() const { return digitsOnly_; }
    void SetDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }

    // Called before the program writes a text: the edit then counts as acceptable, so
    // the limits keep applying to what is typed after it.
    void Admit(const QString& text) { lastLength_ = text.size(); }

    State validate(QString& input, int& pos) const override;

private:
    int maxLength_ = 0;
    bool digitsOnly_ = false;
    qsizetype lastLength_ = 0;
};

}  // namespace controls
