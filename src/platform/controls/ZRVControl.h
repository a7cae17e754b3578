#pragma once
// What every one of the suite's input controls offers, and the base of those that carry
// a caption beside or above their editor.
//
// Enabled and Visible are the control's own settings, whatever its window does, as the
// windows' code reads them back. Caption and input widths are in pixels; -1 lets the
// caption take its natural width and the editor the rest. The caption width applies to a
// caption at the left; a caption on top spans the control.

#include <QLabel>
#include <QString>
#include <QWidget>

class QBoxLayout;

namespace controls {

class CommonMembers {
public:
    virtual ~CommonMembers() = default;

    // The type name the control reports, as "ZRVTextBox".
    virtual QString TypeName() const = 0;

    bool Enabled() const { return !Self()->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled) { Self()->setEnabled(enabled); }
    bool Visible() const { return !Self()->isHidden(); }
    void SetVisible(bool visible) { Self()->setVisible(visible); }
    QString ToolTipText() const { return Self()->toolTip(); }
    void SetToolTipText(const QString& text) { Self()->setToolTip(text); }

protected:
    CommonMembers() = default;
    CommonMembers(const CommonMembers&) = default;
    CommonMembers& operator=(const CommonMembers&) = default;
    virtual QWidget* Self() = 0;
    const QWidget* Self() const { return const_cast<CommonMembers*>(this)->Self(); }
};

// Where a captioned control puts its caption.
enum class CaptionPlace { Left, Top };

class ZRVControl : public QWidget, public CommonMembers {
    Q_OBJECT
public:
    // The caption; "&" marks the key that moves the focus to the editor. An empty caption
    // or a caption width of 0 hides the caption part.
    QString Caption() const { return caption_->text(); }
    void SetCaption(const QString& caption);
    int CaptionCtlWidth() const { return captionWidth_; }
    void SetCaptionCtlWidth(int pixels);
    int InputCtlWidth() const { return inputWidth_; }
    void SetInputCtlWidth(int pixels);
    Qt::Alignment CaptionAlignment() const { return caption_->alignment(); }
    void SetCaptionAlignment(Qt::Alignment alignment) { caption_->setAlignment(alignment); }
    CaptionPlace CaptionPosition() const { return place_; }

protected:
    ZRVControl(CaptionPlace place, QWidget* parent);
    QWidget* Self() override { return this; }
    // Puts the editor beside or under the caption; called once by the subclass.
    void SetEditor(QWidget* editor);
    QWidget* Editor() const { return editor_; }

private:
    void UpdateCaptionPart();

    CaptionPlace place_;
    QBoxLayout* layout_;
    QLabel* caption_;
    QWidget* editor_ = nullptr;
    int captionWidth_ = -1;
    int inputWidth_ = -1;
};

}  // namespace controls
