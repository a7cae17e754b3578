#pragma once
// The suite's command button and cool button (a flat tool-style button with a picture
// beside its caption). "&" in a caption marks the key that presses the button; Click is
// raised by every press, of the mouse, the space bar or that key.

#include "platform/controls/ZRVControl.h"

#include <QIcon>
#include <QPushButton>
#include <QToolButton>

namespace controls {

class ZRVCommandButton : public QPushButton, public CommonMembers {
    Q_OBJECT
public:
    explicit ZRVCommandButton(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVCommandButton"); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

signals:
    void Click();

protected:
    QWidget* Self() override { return this; }
};

class ZRVCoolButton : public QToolButton, public CommonMembers {
    Q_OBJECT
public:
    explicit ZRVCoolButton(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVCoolButton"); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // No picture: the caption alone.
    QIcon Picture() const { return icon(); }
    void SetPicture(const QIcon& picture);

signals:
    void Click();

protected:
    QWidget* Self() override { return this; }
};

}  // namespace controls
