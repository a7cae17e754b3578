#pragma once
// Scroll timing the grid benchmarks share: a screenful at the first and at the last rows of
// a view, and the same screenful of a bare QTableView over fixed texts of the grid's shape.

#include "BenchTiming.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QModelIndex>
#include <QString>
#include <QTableView>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench {

struct Screenfuls {
    double first = 1e300;
    double last = 1e300;
};

// A screenful: every visible cell's text asked for, then the cells painted. The first and
// the last rows take turns, so that both see the same machine; best of 20 each.
inline Screenfuls ScreenfulMs(QTableView& view)
{
    auto step = [&] {
        const QAbstractItemModel* model = view.model();
        const int top = view.rowAt(0);
        int bottom = view.rowAt(view.viewport()->height() - 1);
        if (bottom < 0)
            bottom = model->rowCount() - 1;
        qsizetype characters = 0;
        for (int r = top; r <= bottom; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                if (!view.isColumnHidden(c) && view.columnViewportPosition(c) < view.viewport()->width())
                    characters += model->data(model->index(r, c), Qt::DisplayRole).toString().size();
        view.viewport()->repaint();
        if (characters < 0)
            std::printf("?");
    };
    Screenfuls best;
    for (int run = 0; run < 20; ++run) {
        view.scrollToTop();
        QApplication::processEvents();
        best.first = std::min(best.first, Ms(step));
        view.scrollToBottom();
        QApplication::processEvents();
        best.last = std::min(best.last, Ms(step));
    }
    return best;
}

// The peer: fixed texts of the same lengths as the grid's.
class FixedTexts : public QAbstractTableModel {
public:
    FixedTexts(int rows, std::vector<QString> texts) : rows_(rows), texts_(std::move(texts)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return texts_[static_cast<size_t>(index.column())];
    }

private:
    int rows_;
    std::vector<QString> texts_;
};

// The peer's screenfuls: a bare QTableView of the filled grid's rows, data column widths,
// row height, fonts and first-row texts, at width x height.
inline Screenfuls PeerScreenfulMs(controls::ZRVDataGrid& grid, int columns, int rows, int width, int height)
{
    std::vector<QString> texts;
    for (int c = 1; c < columns; ++c)
        texts.push_back(grid.CellText(1, c));
    FixedTexts fixed(rows, texts);
    QTableView peer;
    peer.setModel(&fixed);
    peer.setFont(grid.font());
    peer.horizontalHeader()->setFont(grid.horizontalHeader()->font());
    peer.verticalHeader()->setMinimumSectionSize(1);
    peer.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    peer.horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < columns - 1; ++c)
        peer.setColumnWidth(c, grid.columnWidth(c));
    peer.resize(width, height);
    peer.show();
    QApplication::processEvents();
    const Screenfuls times = ScreenfulMs(peer);
    peer.hide();
    return times;
}

}  // namespace bench
