/*
 * Lays out a caption and one editor in a single box, beside or above each other, and keeps their
 * widths. The constructor makes the caption; the subclass then hands over its editor through
 * SetEditor. Changes to the caption's text or width both end in UpdateCaptionPart, which decides
 * whether it shows.
 */
#include "platform/controls/ZRVControl.h"

#include <QBoxLayout>

namespace controls {

ZRVControl::ZRVControl(CaptionPlace place, QWidget* parent)
    : QWidget(parent),
      place_(place),
      layout_(new QBoxLayout(place == CaptionPlace::Top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this)),
      caption_(new QLabel(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(place == CaptionPlace::Top ? 1 : 4);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout_->addWidget(caption_);
    UpdateCaptionPart();
}

void ZRVControl::SetEditor(QWidget* editor)
{
    editor_ = editor;
    layout_->addWidget(editor, 1);
    // Without the buddy the caption's "&" key would move nothing; the proxy passes on focus given
    // to the control itself.
    caption_->setBuddy(editor);
    setFocusProxy(editor);
    setFocusPolicy(editor->focusPolicy());
}

void ZRVControl::SetCaption(const QString& caption)
{
    caption_->setText(caption);
    UpdateCaptionPart();
}

void ZRVControl::SetCaptionCtlWidth(int pixels)
{
    captionWidth_ = pixels < 0 ? -1 : pixels;
    UpdateCaptionPart();
}

void ZRVControl::SetInputCtlWidth(int pixels)
{
    inputWidth_ = pixels < 0 ? -1 : pixels;
    if (!editor_)
        return;
    if (inputWidth_ < 0) {
        editor_->setMinimumWidth(0);
        editor_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        editor_->setFixedWidth(inputWidth_);
    }
}

void ZRVControl::UpdateCaptionPart()
{
    caption_->setVisible(!caption_->text().isEmpty() && captionWidth_ != 0);
    if (place_ == CaptionPlace::Left && captionWidth_ > 0) {
        caption_->setFixedWidth(captionWidth_);
    } else {
        // Undoes an earlier fixed width, which had set both limits.
        caption_->setMinimumWidth(0);
        caption_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

}  // namespace controls
