#pragma once
// The suite's status bar: a row of panels numbered from 1, each with a style (text, date
// or time), an alignment, a sizing rule (spring, contents or none), a bevel, a minimum
// width and a width, a text, a tag, a tool tip and a picture. Date and time panels show
// the current date or time and keep it current by themselves.
//
// Widths and the bar's height are given in the units of the bar's window: twips unless
// the bar is told that its window works in pixels.

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

namespace controls {

class StatusBar;

enum class PanelStyle : int { Text = 0, Time = 5, Date = 6 };
enum class PanelAlignment : int { Left = 0, Centre = 1, Right = 2 };
enum class PanelAutoSize : int { None = 0, Spring = 1, Contents = 2 };
enum class PanelBevel : int { None = 0, Inset = 1, Raised = 2 };
// The units of the bar's window.
enum class ScaleMode : int { Twips = 1, Pixels = 3 };

// Reaching a panel number the bar does not have.
inline constexpr int32_t kPanelIndexError = 35600;

class StatusPanel {
public:
    int Index() const { return index_; }

    PanelStyle Style() const { return style_; }
    void SetStyle(PanelStyle style);
    PanelAlignment Alignment() const { return alignment_; }
    void SetAlignment(PanelAlignment alignment);
    PanelAutoSize AutoSize() const { return autoSize_; }
    void SetAutoSize(PanelAutoSize autoSize);
    PanelBevel Bevel() const { return bevel_; }
    void SetBevel(PanelBevel bevel);

    // In the bar's units. A contents panel's width follows what it shows (never below its
    // minimum width); a spring panel's is what the last layout gave it.
    int MinWidth() const;
    void SetMinWidth(int width);
    int Width() const;
    void SetWidth(int width);

    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    const QVariant& Tag() const { return tag_; }
    void SetTag(const QVariant& tag) { tag_ = tag; }
    const QString& ToolTipText() const { return toolTip_; }
    void SetToolTipText(const QString& text);
    const QPixmap& Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);

    // What a person sees: the text, or the current date or time for those styles.
    QString DisplayedText() const;

private:
    friend class StatusBar;
    explicit StatusPanel(StatusBar* bar) : bar_(bar) {}
    void Changed();

    StatusBar* bar_;
    int index_ = 0;
    PanelStyle style_ = PanelStyle::Text;
    PanelAlignment alignment_ = PanelAlignment::Left;
    PanelAutoSize autoSize_ = PanelAutoSize::None;
    PanelBevel bevel_ = PanelBevel::Inset;
    int minWidthTwips_ = 1440;
    int widthTwips_ = 1440;
    QString text_;
    QVariant tag_;
    QString toolTip_;
    QPixmap picture_;
    QString clockText_;  // the date or time shown by those styles
    QFrame* view_ = nullptr;
};

class StatusBar : public QWidget {
    Q_OBJECT
public:
    // A new bar has one panel, as one freshly placed on a window does.
    explicit StatusBar(QWidget* parent = nullptr);
    // Named as the window's code names it ("sbrMain(0)").
    StatusBar(const QString& name, QWidget* parent);
    ~StatusBar() override;

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // Panel 1 to PanelCount; kPanelIndexError for any other number.
    StatusPanel& Panel(int index);
    const StatusPanel& Panel(int index) const;
    // Appends a panel and returns it.
    StatusPanel& AddPanel();
    // Removes a panel; the later ones move up. kPanelIndexError for a number it lacks.
    void RemovePanel(int index);

    controls::ScaleMode ScaleMode() const { return scaleMode_; }
    void SetScaleMode(controls::ScaleMode mode) { scaleMode_ = mode; }
    // The bar's height in the bar's units.
    int BarHeight() const;
    void SetBarHeight(int height);

    const QVariant& Tag() const { return tag_; }
    void SetTag(const QVariant& tag) { tag_ = tag; }

    // Brings date and time panels up to the clock; the bar's timer calls it every second.
    void Refresh();

    // Unit conversions of this bar.
    int ToTwips(int units) const;
    int FromTwips(int twips) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class StatusPanel;
    void PanelChanged(StatusPanel& panel);
    void Renumber();
    void Fit(StatusPanel& panel);
    void Relayout();
    void UpdateTimer();

    std::vector<std::unique_ptr<StatusPanel>> panels_;
    controls::ScaleMode scaleMode_ = controls::ScaleMode::Twips;
    QVariant tag_;
    QTimer clock_;
};

}  // namespace controls
