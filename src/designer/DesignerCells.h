#pragma once
// Small pieces the designer's grid and preset procedures share.

#include "platform/runtime/Numbers.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <cstdint>

namespace controls {
class ZRVDataGrid;
}
namespace presets {
class PresetGroup;
}

namespace designer {

// The source file the designer window's procedures trace under, its extension and all.
inline const QString kFile = QStringLiteral("frmReport.frm");

// The rows of the groups grid and of the columns grid, one per group or column a preset holds.
inline constexpr int kGroupRows = 24;
inline constexpr int kColumnRows = 48;

// One group in a row of the groups grid, as the grid shows it.
void SetGroupRow(controls::ZRVDataGrid& groups, int row, const presets::PresetGroup& group);

// The program's close has begun: a command goes no further.
using util::Closing;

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

// Sets a window's flag for as long as it lives; a window that went away meanwhile is left
// alone.
class ScopedFlag {
public:
    ScopedFlag(QObject* owner, bool& flag) : owner_(owner), flag_(flag) { flag_ = true; }
    ~ScopedFlag()
    {
        if (owner_)
            flag_ = false;
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    QPointer<QObject> owner_;
    bool& flag_;
};

// A cell's number, or `fallback` when the cell holds none.
inline int16_t NumberOr(const QByteArray& cell, int16_t fallback)
{
    return rt::IsNumeric(cell) ? int16_t(rt::CInt(rt::Val(cell))) : fallback;
}

}  // namespace designer
