#pragma once
// The suite's progress meter: a bar from 0 to Max filled to Value in its flood colour
// (an old-style colour number, see Colors.h), with an optional caption over the bar.
// Value is kept within 0..Max; Max must be at least 1 (380 otherwise). Click is raised by
// a click of the left mouse button on the meter.

#include "platform/controls/ZRVControl.h"

#include <QProgressBar>
#include <cstdint>

namespace controls {

class ZRVProgressMeter : public QProgressBar, public CommonMembers {
    Q_OBJECT
public:
    explicit ZRVProgressMeter(QWidget* parent = nullptr);

    QString TypeName() const override { return QStringLiteral("ZRVProgressMeter"); }
    int Value() const { return value(); }
    void SetValue(int value);
    int Max() const { return maximum(); }
    void SetMax(int max);
    uint32_t FloodColor() const { return floodColor_; }
    void SetFloodColor(uint32_t color);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The caption as it stands, not the bar's "%p%" format.
    QString text() const override { return caption_; }

signals:
    void Click();

protected:
    QWidget* Self() override { return this; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    uint32_t floodColor_;
    QString caption_;
    bool pressed_ = false;
};

}  // namespace controls
