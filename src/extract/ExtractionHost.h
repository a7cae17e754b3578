#pragma once
// What the extraction pass needs of the window that runs it: the preview switch and line
// limit, the header switch, the progress caption, message boxes, status lines and the event
// pump. The designer window answers from its controls; the headless host serves tests and
// benchmarks. The pass reads the controls and writes the caption only around a pump and
// around its preview question, the only times a person can have changed them.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace extract {

class ExtractionHost {
public:
    virtual ~ExtractionHost() = default;

    // The preview check box: 1 checked, 0 not.
    virtual int PreviewMode() const = 0;
    virtual void SetPreviewMode(int value) = 0;
    // The preview line limit as typed.
    virtual QString LineLimitText() const = 0;
    // The header check box: 1 writes the header row.
    virtual int IncludeHeaders() const = 0;
    // The progress label: "Line: n" while the pass runs, empty at its end.
    virtual void SetLinesProcessedCaption(const QString& caption) = 0;
    // A message box with the old flags; answers the old codes.
    virtual int MsgBox(const QString& prompt, int flags, const QString& title) = 0;
    // A status line of the window's status display.
    virtual void AddStatus(int16_t level, const QString& message) = 0;
    // Lets pending events run; false when the pass must stop (the window is closing).
    virtual bool Pump() = 0;
};

// A host without a window: the controls are plain values, boxes and status lines go to the
// program's own (scripted in tests), and each pump runs pending events and then `onPump`,
// whose answer (true when not set) says whether to go on.
class HeadlessExtractionHost : public ExtractionHost {
public:
    int previewMode = 0;
    QString lineLimit = QStringLiteral("1000");
    int includeHeaders = 0;
    QString caption;
    // Every caption written, in order, unless `keepCaptions` is off (benchmarks).
    std::vector<QString> captions;
    bool keepCaptions = true;
    int pumps = 0;
    std::function<bool(HeadlessExtractionHost&)> onPump;

    int PreviewMode() const override { return previewMode; }
    void SetPreviewMode(int value) override { previewMode = value; }
    QString LineLimitText() const override { return lineLimit; }
    int IncludeHeaders() const override { return includeHeaders; }
    void SetLinesProcessedCaption(const QString& text) override;
    int MsgBox(const QString& prompt, int flags, const QString& title) override;
    void AddStatus(int16_t level, const QString& message) override;
    bool Pump() override;
};

}  // namespace extract
