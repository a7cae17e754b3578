// The suite's virtual grid as the report dialogs and the about window use it, found by its
// control name: its set-up asks for column set-ups and values before it returns (a handler
// writes cells inside its own fetch), a right click with changecellonrightclick moves the
// current cell before MouseUp, row colours as 0xBBGGRR that Clear removes, date-time cells,
// the working folder and fonts, the named extra settings, and widths in twips.

#include "../app/MainLoadSupport.h"

#include "browser/GridColumns.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/Colors.h"
#include "platform/controls/ZRVDataGrid.h"
#include "util/UtilState.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

using controls::ZRVDataGrid;

hostlink::typPrintFileEntry Record(const QByteArray& number, const QByteArray& title)
{
    hostlink::typPrintFileEntry entry;
    entry.SetFileNum(number);
    entry.SetUser("OWNUSER");
    entry.SetReportTitle(title);
    entry.SetPrinted("N");
    return entry;
}

// The cell brought into view first.
QPoint CellCentre(ZRVDataGrid& grid, int row, int column)
{
    const QModelIndex index = grid.model()->index(row - 1, column - 1);
    grid.scrollTo(index);
    return grid.visualRect(index).center();
}

using ReportGridByName = apptest::MainWindowTest;

TEST_F(ReportGridByName, TheReportGridAsTheTitleAndOwnerDialogsUseIt)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    h.gShownPrintFiles = {hostlink::typPrintFileEntry(), Record("101", "FIRST TITLE"), Record("2002", "SECOND"),
                          Record("30003", "THIRD")};
    // The window loads as the start-up chain loads it: with the host link connected.
    ConnectTo("NEBU");
    LoadWindow();
    ASSERT_TRUE(window_->isEnabled());
    auto* grid = testsupport::FindControl<ZRVDataGrid>(window_, QStringLiteral("qdegItems(0)"));
    ASSERT_NE(grid, nullptr);

    // Design: a right click moves the cell; fonts; the working folder under the user's own folder.
    EXPECT_TRUE(grid->ChangeCellOnRightClick());
    EXPECT_TRUE(grid->HeaderFont().bold());
    EXPECT_TRUE(grid->OutputFolder().startsWith(util::Util().strUserFilesFolder + QLatin1Char('/')))
        << grid->OutputFolder().toStdString();

    // Both requests are raised before the set-up returns; the window's handler writes the
    // cells inside its own value request.
    std::vector<int> setups, values;
    int rowsDuringFetch = -1;
    QObject::connect(grid, &ZRVDataGrid::FetchColumnSetup, grid,
                     [&](controls::GridColumnSetup& setup) { setups.push_back(setup.ColumnNumber); });
    QObject::connect(grid, &ZRVDataGrid::FetchCellValue, grid, [&](int column) {
        values.push_back(column);
        rowsDuringFetch = grid->RowTotal();
    });
    const int columns = browser::kGridColumnCount[0];
    grid->SetupGrid(columns, 3);
    ASSERT_EQ(int(setups.size()), columns - 1);
    ASSERT_EQ(int(values.size()), columns - 1);
    EXPECT_EQ(setups.front(), 1);
    EXPECT_EQ(values.back(), columns - 1);
    EXPECT_EQ(rowsDuringFetch, 4) << "the header row counts";
    EXPECT_EQ(grid->CellText(1, 7), QStringLiteral("101"));
    EXPECT_EQ(grid->CellText(3, 7), QStringLiteral("30003"));
    EXPECT_EQ(grid->CellText(2, 11), QStringLiteral("SECOND"));
    EXPECT_EQ(grid->CellText(1, 3), QStringLiteral("N"));

    // A right click makes the clicked cell current first, then MouseUp reports button 2.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    ASSERT_TRUE(grid->isVisible());
    grid->SetCurrentCell(1, 1);
    int rowAtMouseUp = 0, button = 0;
    QObject::connect(grid, &ZRVDataGrid::MouseUp, grid, [&](int b, int, float, float) {
        button = b;
        rowAtMouseUp = grid->ActiveRow();
    });
    // The window answers a right click with its pop-up menu: closed here once it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    closer.start(10);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, CellCentre(*grid, 3, 7));
    closer.stop();
    EXPECT_EQ(button, 2);
    EXPECT_EQ(rowAtMouseUp, 3);
    EXPECT_EQ(grid->ActiveColumn(), 7);

    // Colours are 0xBBGGRR; Clear removes them with the rows.
    grid->SetRowColor(2, 0x0000FFu);
    ASSERT_TRUE(grid->RowColor(2).has_value());
    EXPECT_EQ(controls::ColorFromNumber(*grid->RowColor(2)), QColor(255, 0, 0));
    grid->SetRowColor(1, 0xFF0000u);
    EXPECT_EQ(controls::ColorFromNumber(*grid->RowColor(1)), QColor(0, 0, 255));
    grid->Clear();
    EXPECT_EQ(grid->RowTotal(), 1);
    grid->SetupGrid(columns, 3);
    EXPECT_FALSE(grid->RowColor(1).has_value());
    EXPECT_FALSE(grid->RowColor(2).has_value());
}

// A window's handler as the about window's: the second column carries every extra setting.
TEST(GridExtraSettings, FontsCaptionAlignmentFixedWidthAndDateCells)
{
    ZRVDataGrid grid;
    grid.setObjectName(QStringLiteral("qdgAccvel"));
    grid.SetGridFont(QFont(QStringLiteral("Tahoma"), 8));
    grid.SetHeaderFont(QFont(QStringLiteral("Tahoma"), 8));
    QObject::connect(&grid, &ZRVDataGrid::FetchColumnSetup, &grid, [](controls::GridColumnSetup& setup) {
        setup.ColName = QStringLiteral("Column %1").arg(setup.ColumnNumber);
        setup.AdtlColWidth = 100;
        if (setup.ColumnNumber == 3)
            setup.ExtraParams.Add(QByteArray("1"), "HeaderJustify");
        if (setup.ColumnNumber != 2)
            return;
        setup.ExtraParams.Add(QByteArray("Courier New"), "FontName");
        setup.ExtraParams.Add(QByteArray("9"), "FontSize");
        setup.ExtraParams.Add(QByteArray("Courier New"), "HeaderFontName");
        setup.ExtraParams.Add(QByteArray("10"), "HeaderFontSize");
        setup.ExtraParams.Add(QByteArray("7600"), "ColFixedWidth");
        setup.ExtraParams.Add(QByteArray("2"), "HeaderJustify");
    });
    QObject::connect(&grid, &ZRVDataGrid::FetchCellValue, &grid, [&grid](int column) {
        for (int row = 1; row < grid.RowTotal(); ++row)
            grid.SetCellText(row, column, QStringLiteral("r%1c%2").arg(row).arg(column));
    });
    grid.SetupGrid(4, 2);
    const QAbstractItemModel* model = grid.model();

    // Widths in twips: the grid's inch plus the adjustment, or the fixed width.
    const std::vector<int16_t> widths = grid.ColumnWidths();
    ASSERT_GE(widths.size(), 4u);
    EXPECT_EQ(widths[1], 1540);
    EXPECT_EQ(widths[2], 7600);
    EXPECT_EQ(widths[3], 1540);
    EXPECT_EQ(grid.columnWidth(1), controls::TwipsToPixels(7600));

    // Fonts and the caption's alignment of that column only.
    const QFont cells = model->index(0, 1).data(Qt::FontRole).value<QFont>();
    EXPECT_EQ(cells.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(cells.pointSizeF(), 9.0);
    EXPECT_FALSE(model->index(0, 0).data(Qt::FontRole).isValid());
    const QFont caption = model->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>();
    EXPECT_EQ(caption.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(caption.pointSizeF(), 10.0);
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(grid.CellText(2, 2), QStringLiteral("r2c2"));

    // Date-time values are kept as their text; a midnight value as the day alone.
    grid.SetCellDate(1, 3, QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
    grid.SetCellDate(2, 3, QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
    EXPECT_EQ(grid.CellText(1, 3), QStringLiteral("12/01/2026 09:05:07"));
    EXPECT_EQ(grid.CellText(2, 3), QStringLiteral("02/28/2026"));

    // Painting the own-font column goes through without trouble.
    grid.resize(800, 200);
    grid.show();
    grid.grab();

    // A new set-up without the settings leaves nothing of them behind.
    QObject::disconnect(&grid, &ZRVDataGrid::FetchColumnSetup, nullptr, nullptr);
    grid.SetupGrid(4, 2);
    EXPECT_EQ(grid.ColumnWidths()[2], 1440);
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::FontRole).isValid());
    EXPECT_FALSE(model->index(0, 1).data(Qt::FontRole).isValid());
}

}  // namespace
