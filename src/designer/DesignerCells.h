#pragma once
// Small pieces the designer's grid and preset procedures share.

#include "platform/runtime/Numbers.h"

#include <QByteArray>
#include <QTabWidget>
#include <cstdint>

namespace designer {

// The tab shown while a procedure reads a grid's rows; the old tab comes back.
class TabShown {
public:
    TabShown(QTabWidget* tabs, int tab) : tabs_(tabs), old_(tabs->currentIndex()) { tabs_->setCurrentIndex(tab); }
    ~TabShown() { tabs_->setCurrentIndex(old_); }
    TabShown(const TabShown&) = delete;
    TabShown& operator=(const TabShown&) = delete;

private:
    QTabWidget* tabs_;
    int old_;
};

// A cell's number, or `fallback` when the cell holds none.
inline int16_t NumberOr(const QByteArray& cell, int16_t fallback)
{
    return rt::IsNumeric(cell) ? int16_t(rt::CInt(rt::Val(cell))) : fallback;
}

}  // namespace designer
