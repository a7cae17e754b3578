/*
 * Puts integer values on a check box and on a row of radio buttons, and signals their changes. In
 * the group, options count from 1 and 0 means none; syncing_ mutes idToggled while the code itself
 * changes buttons, so that SetValue can report its own change.
 */
#include "platform/controls/ZRVChoiceControls.h"

#include "platform/runtime/RuntimeError.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace controls {

ZRVChkBox::ZRVChkBox(QWidget* parent) : QCheckBox(parent)
{
    // clicked comes only from a person (mouse or space bar); the program's writes go
    // through SetValue.
    connect(this, &QCheckBox::clicked, this, [this] { emit Click(); });
}

void ZRVChkBox::SetValue(int value)
{
    if (value != 0 && value != 1)
        rt::Raise(380, TypeName());
    // Writing the present value raises no Click.
    if (value == Value())
        return;
    setChecked(value == 1);
    emit Click();
}

ZRVOptionGroup::ZRVOptionGroup(QWidget* parent)
    : ZRVControl(CaptionPlace::Left, parent), box_(new QWidget(this)), row_(new QHBoxLayout(box_)),
      group_(new QButtonGroup(this))
{
    row_->setContentsMargins(0, 0, 0, 0);
    group_->setExclusive(true);
    SetEditor(box_);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Choosing an option toggles two buttons, the old one off and the new one on; only the
        // second counts.
        if (syncing_ || !checked || id == value_)
            return;
        value_ = id;
        emit ItemCheck(id, true);
    });
}

void ZRVOptionGroup::SetOptionCaptions(const QString& captions)
{
    optionCaptions_ = captions;
    syncing_ = true;
    for (QRadioButton* option : options_) {
        group_->removeButton(option);
        delete option;
    }
    options_.clear();
    // Splitting an empty string would give one empty text, and so one blank button.
    const QStringList texts = captions.isEmpty() ? QStringList() : captions.split(QLatin1Char('|'));
    for (qsizetype k = 0; k < texts.size(); ++k) {
        auto* option = new QRadioButton(texts[k], box_);
        group_->addButton(option, static_cast<int>(k) + 1);
        row_->addWidget(option);
        options_.append(option);
    }
    syncing_ = false;
    // With value 4 and new captions "A|B", the value falls to 0 and no ItemCheck is sent.
    if (value_ > OptionCount())
        value_ = 0;
    ShowValue();
}

void ZRVOptionGroup::SetValue(int value)
{
    if (value < 0 || value > OptionCount())
        rt::Raise(380, TypeName());
    value_ = value;
    ShowValue();
    // Sent even when the value is unchanged, with false to tell it from a person's choice.
    if (value > 0)
        emit ItemCheck(value, false);
}

void ZRVOptionGroup::ShowValue()
{
    syncing_ = true;
    if (value_ == 0) {
        // An exclusive group keeps one button checked; let go of it to show none.
        group_->setExclusive(false);
        for (QRadioButton* option : options_)
            option->setChecked(false);
        group_->setExclusive(true);
    } else {
        options_[value_ - 1]->setChecked(true);
    }
    syncing_ = false;
}

}  // namespace controls
