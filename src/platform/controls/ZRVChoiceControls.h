#pragma once
// The suite's check box and option group.
//
// ZRVChkBox: Value 1 (checked) or 0; Click is raised whenever the value changes, by a
// person's click or by the program writing the other value.
// ZRVOptionGroup: its options come from one text split at "|" ("Private |Global ");
// Value is the chosen option counted from 1, 0 when none is chosen. Writing an option's
// number chooses it and raises ItemCheck(ItemIndex, false) at once, every time it is
// written; a person choosing another option raises ItemCheck(ItemIndex, true). Values
// outside their range raise 380 (invalid property value).

#include "platform/controls/ZRVControl.h"

#include <QCheckBox>
#include <QList>

class QButtonGroup;
class QHBoxLayout;
class QRadioButton;

namespace controls {

class ZRVChkBox : public QCheckBox, public CommonMembers {
    Q_OBJECT
public:
    explicit ZRVChkBox(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVChkBox"); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int value);

signals:
    void Click();

protected:
    QWidget* Self() override { return this; }
};

class ZRVOptionGroup : public ZRVControl {
    Q_OBJECT
public:
    explicit ZRVOptionGroup(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVOptionGroup"); }

    // The options' captions in one text, separated by "|". The chosen option stays chosen
    // when it still exists.
    QString OptionCaptions() const { return optionCaptions_; }
    void SetOptionCaptions(const QString& captions);
    int OptionCount() const { return static_cast<int>(options_.size()); }
    int Value() const { return value_; }
    void SetValue(int value);

signals:
    void ItemCheck(int ItemIndex, bool UserGenerated);

private:
    void ShowValue();

    QWidget* box_;
    QHBoxLayout* row_;
    QButtonGroup* group_;
    QList<QRadioButton*> options_;
    QString optionCaptions_;
    int value_ = 0;
    bool syncing_ = false;
};

}  // namespace controls
