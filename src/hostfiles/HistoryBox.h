#pragma once
// The activity history of the main window's history tab: the newest line first, each the
// time of day, a blank and the text. Only the newest lines are kept (10,000 by default),
// and a line is added without copying the text the box already holds.

#include "hostlink/HostLinkPorts.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

namespace hostfiles {

class HistoryBox : public hostlink::HistoryPort {
public:
    static constexpr int kMaxLines = 10000;
    explicit HistoryBox(QPlainTextEdit* box, int maxLines = kMaxLines) : box_(box), maxLines_(maxLines) {}
    void Attach(QPlainTextEdit* box) { box_ = box; }
    void Add_History_Line(const QString& text) override;

private:
    QPointer<QPlainTextEdit> box_;
    int maxLines_;
};

}  // namespace hostfiles
