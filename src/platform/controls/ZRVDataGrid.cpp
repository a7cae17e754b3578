/*
 * Shows a table of texts that the program supplies on request and reports what a person does in
 * it. SetupGrid sizes the model, asks by signal for the columns' set-ups and then for their cells,
 * and the handlers write the texts back. Texts are kept as Windows-1252 bytes, one arena per
 * column, and paintEvent draws the rows in view straight from them. A handler may size the grid
 * again, so code that goes on after a signal compares the model's generation number. Rows and
 * columns count from 1 here and from 0 in Qt's indexes; row 0 means the captions.
 */
#include "platform/controls/ZRVDataGrid.h"

#include "platform/controls/Colors.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/KeyCodes.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHeaderView>
#include <QList>
#include <QKeyEvent>
#include <QLineEdit>
#include <QModelRoleData>
#include <QModelRoleDataSpan>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QApplication>
#include <QMetaMethod>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRawFont>
#include <QRect>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSize>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace controls {

namespace {

// Marks a row without a colour of its own in rowColors; RowColor turns it into an empty optional.
constexpr uint32_t kNoColor = 0xFFFFFFFFu;
constexpr int kMarkerWidth = 16;
constexpr int kRowPadding = 4;
constexpr int kTextMargin = 3;
// Below this much dead text a column's bytes are not worth packing.
constexpr size_t kPackFloor = 64 * 1024;
// The most a column's first text makes it set aside for each row.
constexpr size_t kGuessedTextBytes = 64;

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would make it -25536.
int16_t ToInt16(int value)
{
    return static_cast<int16_t>(std::clamp<int>(value, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

// A button without a number gives 0, which mouseReleaseEvent takes as no MouseUp to raise.
int Button(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

Qt::Alignment AlignmentOf(FieldControlAlign align)
{
    switch (align) {
    case FieldAlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    case FieldAlignCenter: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Tabs and line ends would break the output's layout.
void AppendOutputField(QByteArray& out, QByteArrayView field)
{
    // Only the newly added part is scanned, so the tabs and line ends that OutputGrid put in
    // before it stay. One character replaces one, and the length does not change.
    const qsizetype start = out.size();
    out.append(field);
    for (qsizetype i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\t' || c == '\r' || c == '\n')
            out[i] = ' ';
    }
}

}  // namespace

// The texts of one column: every row's bytes in one arena, a row's place in it by offset
// and length. A text that fits where the row's old one was is written over it; a longer
// one is appended, and the arena is packed once the dead bytes outweigh the live ones.
// A set-up empties the row table and the arena but keeps their memory: a long list shown
// again, or after a short one, takes no fresh pages from the system, whose first touch
// cost a fill of 100,000 rows several times the fill itself.
class ColumnCells {
public:
    // Every row gets an empty span, so no offset into the emptied arena is left over. sized_ falls
    // back to false so that the first text of the next fill sizes the arena for the new row count.
    void Reset(int rows)
    {
        spans_.assign(static_cast<size_t>(rows), Span{});
        bytes_.clear();
        dead_ = 0;
        sized_ = false;
    }

    // The view points into the arena and holds only until this column is next written or reset. A
    // caller that writes afterwards must copy first, as CommitEdit and SortOn do. The row is not
    // checked here.
    QByteArrayView At(int row) const
    {
        const Span& span = spans_[static_cast<size_t>(row)];
        if (span.length == 0)
            return {};
        return QByteArrayView(bytes_.data() + span.offset, span.length);
    }

    // A row's span only shrinks in place: 10 bytes replaced by 4 leave 6 dead, and a later text of
    // 8 no longer fits the 4, so it is appended and all 10 old bytes are dead.
    void Set(int row, QByteArrayView text)
    {
        Span& span = spans_[static_cast<size_t>(row)];
        const size_t length = static_cast<size_t>(text.size());
        if (length <= span.length) {
            if (length != 0)
                std::memcpy(bytes_.data() + span.offset, text.data(), length);
            dead_ += span.length - length;
            span.length = static_cast<uint32_t>(length);
            return;
        }
        dead_ += span.length;
        // Emptied before Pack can run: the text being replaced already counts as dead and must not
        // be carried into the packed arena.
        span = Span{};
        if (!sized_) {
            // Most columns hold texts of one width: the first tells what the column needs,
            // so a fill seldom moves the arena.
            sized_ = true;
            // With 100,000 rows a first text of 12 bytes reserves 1,200,012 bytes. A first text of
            // 200 bytes counts as 64 for each row, so one long text does not claim that much for
            // all. Empty texts return above, so the first text with bytes sets the size.
            bytes_.reserve(spans_.size() * std::min(length, kGuessedTextBytes) + length);
        } else if (dead_ > kPackFloor && dead_ > bytes_.size() / 2) {
            // An arena of 200,000 bytes with 110,000 dead is packed down to 90,000. A small arena
            // is left alone, and a large one is copied only when more than half of it is dead, so
            // that packing stays rare.
            Pack();
        }
        // Tested before the insert, so that no offset can wrap round and point into another row's
        // text.
        if (bytes_.size() + length > std::numeric_limits<uint32_t>::max())
            rt::Raise(7);  // out of memory: offsets are 32-bit
        span.offset = static_cast<uint32_t>(bytes_.size());
        span.length = static_cast<uint32_t>(length);
        bytes_.insert(bytes_.end(), text.data(), text.data() + length);
    }

    void AddRow() { spans_.push_back(Span{}); }

    // Each byte in the arena belongs to a row or is counted in dead_, so the difference is the
    // length of all the column's texts together. OutputGrid sizes its buffer by it.
    size_t LiveBytes() const { return bytes_.size() - dead_; }

private:
    // A length of 0 means no text, and the offset then has no meaning. Two 32-bit numbers keep the
    // table at 8 bytes a row.
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    // Copies the rows' texts in row order into a new arena and rewrites each offset; empty rows
    // copy nothing. Lengths stay as they are, but views taken through At before this no longer
    // hold.
    void Pack()
    {
        std::vector<char> packed;
        packed.reserve(bytes_.size() - dead_);
        for (Span& span : spans_) {
            const uint32_t at = static_cast<uint32_t>(packed.size());
            packed.insert(packed.end(), bytes_.data() + span.offset, bytes_.data() + span.offset + span.length);
            span.offset = at;
        }
        bytes_.swap(packed);
        dead_ = 0;
    }

    std::vector<Span> spans_;
    std::vector<char> bytes_;
    size_t dead_ = 0;
    bool sized_ = false;  // the arena was sized for this set-up
};

// The glyphs of the 256 bytes in the grid's font. A cell's bytes become glyphs by table
// lookup, without a text layout per cell; a text with a byte that the font has no glyph of
// its own for (or a control character) is drawn as ordinary text.
class ByteGlyphs {
public:
    // Every byte starts as unusable: if the raw font is not valid, or the 256 characters do not
    // give 256 glyphs, the early returns leave it so and each text is drawn the ordinary way.
    // loaded_ is set first, so a font that failed is not tried again at every paint.
    void Load(const QFont& font)
    {
        loaded_ = true;
        font_ = font;
        raw_ = QRawFont::fromFont(font);
        usable_.fill(false);
        if (!raw_.isValid())
            return;
        QString all;
        for (int b = 0; b < 256; ++b)
            all.append(QChar(rt::Cp1252ToUnicode(static_cast<uint8_t>(b))));
        const QList<quint32> indexes = raw_.glyphIndexesForString(all);
        if (indexes.size() != 256)
            return;
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(indexes);
        for (size_t b = 0; b < 256; ++b) {
            const char16_t unit = rt::Cp1252ToUnicode(static_cast<uint8_t>(b));
            glyph_[b] = indexes[static_cast<qsizetype>(b)];
            advance_[b] = advances[static_cast<qsizetype>(b)].x();
            // Glyph 0 is the font's sign for a missing character. Leaving such bytes to ordinary
            // text drawing lets Qt look for the character in another font.
            usable_[b] = unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F) && glyph_[b] != 0;
        }
    }

    // Whether the table was made for this font.
    bool LoadedFor(const QFont& font) const
    {
        return loaded_ && font_ == font && font_.resolveMask() == font.resolveMask();
    }

    // Lays the bytes out from x = 0; false when one of them must go the ordinary way.
    bool Layout(QByteArrayView bytes, qreal& width)
    {
        indexes_.resize(bytes.size());
        positions_.resize(bytes.size());
        qreal x = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const size_t b = static_cast<uint8_t>(bytes[i]);
            if (!usable_[b])
                return false;
            indexes_[i] = glyph_[b];
            positions_[i] = QPointF(x, 0);
            x += advance_[b];
        }
        width = x;
        return true;
    }

    // The glyphs of the last Layout, at `origin` (on the baseline).
    void Draw(QPainter& painter, const QPointF& origin)
    {
        run_.setRawFont(raw_);
        run_.setGlyphIndexes(indexes_);
        run_.setPositions(positions_);
        painter.drawGlyphRun(origin, run_);
        // The run shares the buffers; letting go keeps the next layout from copying them.
        run_.clear();
    }

private:
    bool loaded_ = false;
    QFont font_;
    QRawFont raw_;
    std::array<quint32, 256> glyph_{};
    std::array<qreal, 256> advance_{};
    std::array<bool, 256> usable_{};
    QList<quint32> indexes_;
    QList<QPointF> positions_;
    QGlyphRun run_;
};

// Apart from the cells, the members beside setup are worked out from it by GridModel::SetSetup. A
// changed setup must therefore go through there, as SetColumnList does. SetCellValue writes
// ColName directly because nothing is derived from it.
struct GridColumn {
    GridColumnSetup setup;
    ColumnCells cells;
    QString buttonCaption;
    QString buttonTip;
    QStringList choices;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // From the set-up's named extra settings: the cells' and the caption's own font (an empty
    // name or a size of 0 keeps the grid's) and the caption's alignment.
    QString fontName, headerFontName;
    double fontSize = 0, headerFontSize = 0;
    bool ownHeaderAlignment = false;
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;

    bool OwnFont() const { return !fontName.isEmpty() || fontSize > 0; }
    bool OwnHeaderFont() const { return !headerFontName.isEmpty() || headerFontSize > 0; }
    static QFont Resolved(QFont base, const QString& name, double size)
    {
        if (!name.isEmpty())
            base.setFamily(name);
        if (size > 0)
            base.setPointSizeF(size);
        return base;
    }
};

// The named extra settings a column's set-up may carry.
static QByteArray ExtraText(const kernel::ZRVCollection& extra, const char* key)
{
    const QByteArray name(key);
    // A setting that is missing, or that holds something other than a byte text, reads as empty,
    // and the callers take that as not given.
    if (!extra.Exists(name))
        return {};
    const kernel::ZRVCollection::Value& value = extra.Item(name);
    const QByteArray* text = std::get_if<QByteArray>(&value);
    return text ? *text : QByteArray();
}

// 0 means that no fixed width applies. The fraction is dropped, so 1500.7 gives 1500; a number
// below 1 or above 32767 is ignored rather than clamped, and SetupGrid falls back on the default
// width.
static int ExtraFixedTwips(const kernel::ZRVCollection& extra)
{
    const double twips = rt::Val(ExtraText(extra, "ColFixedWidth"));
    return twips >= 1 && twips <= std::numeric_limits<int16_t>::max() ? int(twips) : 0;
}

// Grid column c is model column c - 1 and data row r model row r - 1; the grid's own
// column 0 is the vertical header, which marks the current row.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(ZRVDataGrid* owner) : QAbstractTableModel(owner), grid(owner) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : dataRows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The member counts the grid's own column too: SetupGrid(5, 10) gives 4 columns and 10
        // rows here. Without the test a grid of 0 columns would report -1.
        return parent.isValid() || columns < 1 ? 0 : columns - 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        return Role(columnsData[static_cast<size_t>(index.column()) + 1], index.row(), role);
    }

    // Answers several roles of one cell in one call; it goes through the same Role as data, so the
    // two cannot differ.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override
    {
        if (!index.isValid())
            return;
        const GridColumn& column = columnsData[static_cast<size_t>(index.column()) + 1];
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.setData(Role(column, index.row(), roleData.role()));
    }

    // A column's own caption font and alignment are answered first. For the other roles nothing is
    // returned, and the header then uses its own settings. section counts from 0 and markedRow
    // from 1, hence the + 1.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section >= 0 && section + 1 < columns) {
            const GridColumn& column = columnsData[static_cast<size_t>(section) + 1];
            if (role == Qt::FontRole && column.OwnHeaderFont())
                return GridColumn::Resolved(grid->HeaderFont(), column.headerFontName, column.headerFontSize);
            if (role == Qt::TextAlignmentRole && column.ownHeaderAlignment)
                return static_cast<int>(column.headerAlignment);
        }
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1 == markedRow ? QStringLiteral("\u25B6") : QString();
        if (section < 0 || section + 1 >= columns)
            return {};
        return columnsData[static_cast<size_t>(section) + 1].setup.ColName;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (IsEditable(index.column() + 1))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // The way from a cell's editor into CommitEdit, which stores the text, has it validated and
    // repaints. True is returned even when a handler cancelled the edit and the old text was put
    // back.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        grid->CommitEdit(index.row() + 1, index.column() + 1, value.toString());
        return true;
    }

    static bool IsList(const GridColumnSetup& setup)
    {
        return setup.ControlType == FieldListChoice || setup.ControlType == FieldDropList;
    }

    // The columns' row tables and rowColors must grow together with dataRows, since they are read
    // by row number without a check. The begin and end calls let the view follow the new row.
    void AppendRow()
    {
        beginInsertRows(QModelIndex(), dataRows, dataRows);
        ++dataRows;
        for (size_t c = 1; c < columnsData.size(); ++c)
            columnsData[c].cells.AddRow();
        rowColors.push_back(kNoColor);
        endInsertRows();
    }

    // Hidden columns count too. GridRows finds the last used row with this, and SortOn keeps the
    // empty rows at the end.
    bool RowHasText(int row) const
    {
        for (size_t c = 1; c < columnsData.size(); ++c)
            if (!columnsData[c].cells.At(row).isEmpty())
                return true;
        return false;
    }

    // The column counts from 1 here, so callers that hold a Qt index add 1. Through flags this
    // keeps the view from opening an editor on display-only and button cells.
    bool IsEditable(int column) const
    {
        const GridColumnSetup& setup = columnsData[static_cast<size_t>(column)].setup;
        return !setup.DisplayOnly && setup.ControlType != FieldCommandButton;
    }

    // Sets the columns, rows and row colours to fit each other and drops the old set-ups. Only
    // here does generation rise, which tells a caller waiting on a signal that the grid was sized
    // anew. columnsData keeps at least element 0, even for a grid of 0 columns.
    void Reset(int newColumns, int newRows)
    {
        beginResetModel();
        ++generation;
        sized = true;
        columns = newColumns;
        dataRows = newRows;
        markedRow = 0;
        columnsData.resize(static_cast<size_t>(std::max(newColumns, 1)));
        for (size_t c = 0; c < columnsData.size(); ++c) {
            SetSetup(columnsData[c], GridColumnSetup{});
            columnsData[c].cells.Reset(c == 0 ? 0 : newRows);  // column 0 holds no texts
        }
        rowColors.assign(static_cast<size_t>(newRows), kNoColor);
        endResetModel();
    }

    // Columns, set-ups and generation stay. Code that goes on after a signal must therefore check
    // its row number as well, as CommitEdit does.
    void ClearRows()
    {
        beginResetModel();
        dataRows = 0;
        markedRow = 0;
        for (GridColumn& column : columnsData)
            column.cells.Reset(0);
        rowColors.clear();
        endResetModel();
    }

    void SetSetup(int number, GridColumnSetup setup) { SetSetup(columnsData[static_cast<size_t>(number)], std::move(setup)); }

    // Rebuilds everything derived from the set-up, so nothing of the column's earlier type is left
    // behind. The column's cells are not touched.
    static void SetSetup(GridColumn& column, GridColumnSetup setup)
    {
        column.buttonCaption.clear();
        column.buttonTip.clear();
        column.choices.clear();
        if (setup.ControlType == FieldCommandButton) {
            // "Open the record|Open" gives the caption "Open" and the tip "Open the record": the
            // last part is the caption and the one before it the tip. Empty parts go first, so
            // "Open|" is a caption alone; parts further left are not used.
            QStringList parts = setup.ComboMaskList.split(QLatin1Char('|'));
            parts.removeAll(QString());
            if (!parts.isEmpty())
                column.buttonCaption = parts.takeLast();
            if (!parts.isEmpty())
                column.buttonTip = parts.takeLast();
        } else if (IsList(setup)) {
            // Empty parts are kept here: "Yes||No" gives three choices, the second one blank.
            column.choices = setup.ComboMaskList.split(QLatin1Char('|'));
        }
        column.alignment = AlignmentOf(setup.Alignment);
        // This refers into setup, so the move into the column must stay the last step.
        const kernel::ZRVCollection& extra = setup.ExtraParams;
        column.fontName = QString::fromLatin1(rt::Trim(ExtraText(extra, "FontName")));
        column.fontSize = rt::Val(ExtraText(extra, "FontSize"));
        column.headerFontName = QString::fromLatin1(rt::Trim(ExtraText(extra, "HeaderFontName")));
        column.headerFontSize = rt::Val(ExtraText(extra, "HeaderFontSize"));
        const QByteArray justify = rt::Trim(ExtraText(extra, "HeaderJustify"));
        const double justified = rt::Val(justify);
        // A blank HeaderJustify leaves the alignment to the header. With any other text the column
        // has its own, and a value that is neither right's nor centre's number means left.
        column.ownHeaderAlignment = !justify.isEmpty();
        column.headerAlignment = AlignmentOf(justified == double(FieldAlignRight)    ? FieldAlignRight
                                             : justified == double(FieldAlignCenter) ? FieldAlignCenter
                                                                                     : FieldAlignLeft);
        column.setup = std::move(setup);
    }

    ZRVDataGrid* grid;
    bool sized = false;
    int columns = 0;
    int dataRows = 0;
    int markedRow = 0;
    uint64_t generation = 0;
    // While this is set, SetCellValue stores texts without asking for a repaint of each cell.
    bool filling = false;
    // By column number; element 0 stands for the grid's own column.
    std::vector<GridColumn> columnsData;
    // One entry for each data row, in row order. Resetting, clearing, appending and sorting all
    // keep it in step with the cells.
    std::vector<uint32_t> rowColors;

    // The text a cell shows (row counted from 0): made here, for the cells on the screen only.
    static QString DisplayText(const GridColumn& column, int row)
    {
        if (column.setup.ControlType == FieldCommandButton)
            return QString();
        if (column.setup.Password)
            return QString(column.cells.At(row).size(), QLatin1Char('*'));
        return rt::FromCp1252(column.cells.At(row));
    }

private:
    // row counts from 0. The edit role gives the stored text where the display role may give stars
    // or nothing, because the editors are filled from it. An empty answer leaves the view to its
    // defaults.
    QVariant Role(const GridColumn& column, int row, int role) const
    {
        switch (role) {
        case Qt::DisplayRole: return DisplayText(column, row);
        case Qt::EditRole: return rt::FromCp1252(column.cells.At(row));
        case Qt::BackgroundRole: {
            const uint32_t color = rowColors[static_cast<size_t>(row)];
            if (color == kNoColor)
                return {};
            return QBrush(ColorFromNumber(color));
        }
        case Qt::TextAlignmentRole: return static_cast<int>(column.alignment);
        case Qt::FontRole:
            if (column.OwnFont())
                return GridColumn::Resolved(grid->GridFont(), column.fontName, column.fontSize);
            return {};
        case Qt::ToolTipRole:
            if (!column.buttonTip.isEmpty())
                return column.buttonTip;
            return {};
        default: return {};
        }
    }
};

namespace {

// The editors of list choices and text cells; the grid paints its cells itself.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const GridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridColumn& column = ColumnOf(index);
        if (GridModel::IsList(column.setup)) {
            auto* combo = new QComboBox(parent);
            combo->addItems(column.choices);
            // A choice is the edit: it is stored as soon as it is made.
            auto* self = const_cast<GridDelegate*>(this);
            QObject::connect(combo, &QComboBox::activated, self, [self, combo](int) {
                // The order matters: commitData still has to read the choice from the combo, which
                // closeEditor does away with.
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            return combo;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The settings below can all apply to one line edit. A maxlen of 0 keeps the line edit's
        // own limit.
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && column.setup.maxlen > 0)
            edit->setMaxLength(column.setup.maxlen);
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && column.setup.Password)
            edit->setEchoMode(QLineEdit::Password);
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && column.setup.ControlType == FieldMaskedDigits)
            edit->setValidator(new QRegularExpressionValidator(MaskPattern(column.setup.ComboMaskList), edit));
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A stored text that is not among the choices gives -1, and the combo shows none.
            // setModelData then stores nothing, so opening and leaving such a cell keeps its text.
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // "###": up to three digits; any other character of the mask stands for itself.
    static QRegularExpression MaskPattern(const QString& mask)
    {
        // Every place is optional, so that a text is acceptable at each step of typing. "##-##"
        // takes "1-2" and "1234", but not a fifth digit.
        QString pattern;
        for (QChar c : mask)
            pattern += c == QLatin1Char('#') ? QStringLiteral("[0-9]?") : QRegularExpression::escape(QString(c)) + QLatin1Char('?');
        return QRegularExpression(pattern);
    }

    const GridColumn& ColumnOf(const QModelIndex& index) const
    {
        return model_->columnsData[static_cast<size_t>(index.column()) + 1];
    }

    const GridModel* model_;
};

// The captions; tells when a person's press on it ends, so that a width drag reports once,
// and which caption a press and release on it without a drag clicked. The view's own
// clickable captions would make a column current: the grid keeps its current cell.
class CaptionHeader : public QHeaderView {
public:
    CaptionHeader(std::function<void()> pressEnded, std::function<void(int)> clicked, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), pressEnded_(std::move(pressEnded)), clicked_(std::move(clicked))
    {
        // A section that changes its width during a press makes that press a drag, and its release
        // is then not a click on the caption.
        connect(this, &QHeaderView::sectionResized, this, [this] {
            if (pressed_)
                resized_ = true;
        });
    }

    bool Pressed() const { return pressed_; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = true;
        resized_ = false;
        // -1 stands for another button or a press beside the captions; the release then finds no
        // section to match.
        pressedSection_ = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
        QHeaderView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QHeaderView::mouseReleaseEvent(event);
        const int section = logicalIndexAt(event->position().toPoint());
        // The split cursor shows that the pointer is on the edge between two captions, where a
        // press is meant for the width even if nothing moved.
        const bool click = !resized_ && section >= 0 && section == pressedSection_ && cursor().shape() != Qt::SplitHCursor;
        // Cleared before the callback: a width that a ColumnWidthChanged handler sets must not be
        // taken for a part of the drag.
        pressed_ = false;
        pressedSection_ = -1;
        pressEnded_();
        if (click)
            clicked_(section);
    }

private:
    std::function<void()> pressEnded_;
    std::function<void(int)> clicked_;
    bool pressed_ = false;
    bool resized_ = false;
    int pressedSection_ = -1;
};

// The grid's own column 0: one fixed width, whatever the number of rows (the header's
// own size hint would measure the row captions).
class MarkerHeader : public QHeaderView {
public:
    explicit MarkerHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return QSize(kMarkerWidth, defaultSectionSize()); }
};

// A button cell: a plain raised face with its caption.
void PaintButton(QPainter& painter, const QRect& cell, const QString& caption, const QPalette& palette)
{
    // Drawn one pixel inside the cell, so that the raised edges stay clear of the grid lines and
    // of the neighbouring cells.
    const QRect face = cell.adjusted(1, 1, -2, -2);
    painter.fillRect(face, palette.button());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(face.topLeft(), face.topRight());
    painter.drawLine(face.topLeft(), face.bottomLeft());
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(face.bottomLeft(), face.bottomRight());
    painter.drawLine(face.topRight(), face.bottomRight());
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

// For one level only: the end of an inner scope clears the flag for the outer one too. If a
// FetchCellValue handler calls SetupGrid, the outer fill stops at its generation check and no
// longer needs the flag.
struct FlagScope {
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    bool& flag_;
};

// Can be nested, since the count is back at 0 only when the outermost scope ends. SetupGrid needs
// this: it holds a scope around ApplyColumnWidth, which opens its own.
struct CountScope {
    explicit CountScope(int& count) : count_(count) { ++count_; }
    ~CountScope() { --count_; }
    int& count_;
};

}  // namespace

ZRVDataGrid::ZRVDataGrid(QWidget* parent) : QTableView(parent), model_(new GridModel(this))
{
    auto* captions = new CaptionHeader([this] { HeaderDragEnded(); }, [this](int section) { CaptionClicked(section); }, this);
    setHorizontalHeader(captions);
    setVerticalHeader(new MarkerHeader(this));
    setModel(model_);
    setItemDelegate(new GridDelegate(model_, this));

    setSelectionMode(QAbstractItemView::NoSelection);
    // Mouse clicks are left out here because mouseReleaseEvent decides which click opens an
    // editor.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    captions->setSectionResizeMode(QHeaderView::Interactive);
    captions->setStretchLastSection(false);
    captions->setSectionsClickable(false);
    captions->setHighlightSections(false);
    // Stored widths hold whatever a person made; the style's minimum would change them.
    captions->setMinimumSectionSize(1);
    QFont bold = font();
    bold.setBold(true);
    captions->setFont(bold);

    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    ApplyRowHeight();

    connect(captions, &QHeaderView::sectionResized, this, &ZRVDataGrid::SectionResized);
    connect(qApp, &QApplication::focusChanged, this, &ZRVDataGrid::FocusMoved);
}

// An open editor is a child of the grid, so a move between a cell and its editor raises nothing.
// from is null when no widget had the focus, and that counts as coming from outside.
void ZRVDataGrid::FocusMoved(QWidget* from, QWidget* to)
{
    const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (inside(to) && !inside(from))
        emit ControlGotFocus();
}

ZRVDataGrid::~ZRVDataGrid() = default;

// ---- size and contents

void ZRVDataGrid::SetupGrid(int columns, int dataRows)
{
    // columns includes the grid's own column 0: SetupGrid(4, 20) asks for the set-ups of columns 1
    // to 3 and then for their cells. With 0 or 1 columns neither signal is raised.
    if (columns < 0 || dataRows < 0)
        rt::Raise(380, TypeName());
    const auto member = ParseControlArrayName(objectName());
    const int16_t index = member ? ToInt16(member->index) : int16_t{0};

    pendingWidth_.reset();
    pressedIndex_ = QPersistentModelIndex();
    trackedRow_ = 0;
    trackedColumn_ = 0;
    sortColumn_ = 0;
    {
        // The header may resize its sections during the reset; the scope keeps SectionResized from
        // taking that for a person's change.
        CountScope sizing(resizing_);
        model_->Reset(columns, dataRows);
    }
    // Read after Reset, so that it names this sizing. A different number after a signal means that
    // the handler ran a set-up of its own, and going on would write over it.
    const uint64_t generation = model_->generation;
    columnTwips_.assign(static_cast<size_t>(std::max(columns, 1)), 0);

    for (int c = 1; c < columns; ++c) {
        GridColumnSetup setup;
        setup.Index = index;
        setup.ColumnNumber = c;
        emit FetchColumnSetup(setup);
        if (model_->generation != generation)
            return;  // the handler sized the grid anew
        // The handler had the set-up by reference; these two fields are put back whatever it wrote
        // into them.
        setup.Index = index;
        setup.ColumnNumber = c;
        const bool visible = setup.IsVisible;
        // A fixed width from the set-up replaces the grid's own; a kept width list still wins.
        const int fixed = ExtraFixedTwips(setup.ExtraParams);
        // The first that applies wins: the kept list where it reaches this column, then the fixed
        // width, then the default plus the extra. Without a kept width, a fixed 1500 gives 1500,
        // while an extra of 300 gives 300 above the default, within the limits. The entry for
        // column c is at c - 1.
        const int twips = widthMode_ == kWidthModeKept && static_cast<size_t>(c - 1) < widthList_.size()
            ? widthList_[static_cast<size_t>(c - 1)]
            : fixed > 0 ? fixed
                        : std::clamp(kDefaultColumnTwips + setup.AdtlColWidth, kMinColumnTwips,
                                     int{std::numeric_limits<int16_t>::max()});
        model_->SetSetup(c, std::move(setup));
        CountScope sizing(resizing_);
        ApplyColumnWidth(c, twips);
        SetListWidth(c, twips);
        // Still under the scope, because hiding a section brings its size to 0 and reports that as
        // a resize. The width in columnTwips_ stays for when the column is shown.
        setColumnHidden(c - 1, !visible);
    }
    if (columns > 1)
        emit model_->headerDataChanged(Qt::Horizontal, 0, columns - 2);
    // Done before the cells are asked for, so a FetchCellValue handler already finds row 1, column
    // 1 current. No ColumnOrRowChange is raised for it. A grid without data cells gets no current
    // cell.
    MoveCurrentQuietly(dataRows > 0 && columns > 1 ? 1 : 0, dataRows > 0 && columns > 1 ? 1 : 0);

    {
        // One signal asks for a whole column. The repaints of the single cells are saved up for
        // the one update after the fill.
        FlagScope filling(model_->filling);
        for (int c = 1; c < columns; ++c) {
            emit FetchCellValue(c);
            if (model_->generation != generation)
                return;
        }
    }
    viewport()->update();
}

void ZRVDataGrid::ResetGrid(int columns, int dataRows)
{
    // Must be read before SetupGrid, which drops the current cell.
    const int row = ActiveRow();
    const int column = ActiveColumn();
    const uint64_t before = model_->generation;
    SetupGrid(columns, dataRows);
    // SetupGrid itself raises the number by one; a larger rise comes from a handler's own sizing,
    // to which the old position does not belong.
    if (model_->generation != before + 1)
        return;  // a handler sized the grid anew
    // Coming from row 8 to a grid of 5 rows, the cell that SetupGrid chose stays current.
    if (row >= 1 && row <= dataRows && column >= 1 && column < columns)
        MoveCurrentQuietly(row, column);
}

void ZRVDataGrid::AddRow()
{
    // A grid that was never set up refuses the row; one emptied by Clear takes it, since its
    // columns are still there.
    if (!model_->sized)
        rt::Raise(381, TypeName());
    model_->AppendRow();
}

void ZRVDataGrid::SetColumnList(int column, const QString& list)
{
    if (column < 1 || column >= model_->columns)
        rt::Raise(381, TypeName());
    // A changed copy goes back through SetSetup, so that the choices, or a button's caption and
    // tip, are worked out anew. The cells keep their texts even if the new list lacks them.
    GridColumnSetup setup = model_->columnsData[static_cast<size_t>(column)].setup;
    setup.ComboMaskList = list;
    model_->SetSetup(column, std::move(setup));
}

int ZRVDataGrid::GridRows() const
{
    // Searches from the end for the last row with a text and counts the caption row in: texts down
    // to data row 3 of 10 give 4, and a grid without any text gives 1. RowTotal would give 11 in
    // both cases.
    for (int r = model_->dataRows; r >= 1; --r)
        if (model_->RowHasText(r - 1))
            return r + 1;
    return 1;
}

int ZRVDataGrid::RowTotal() const { return model_->sized ? model_->dataRows + 1 : 0; }

int ZRVDataGrid::ColumnTotal() const { return model_->columns; }

void ZRVDataGrid::Clear()
{
    if (!model_->sized)
        return;
    pressedIndex_ = QPersistentModelIndex();
    CountScope sizing(resizing_);
    // Only the rows go; columns, widths and set-ups stay, so that AddRow can follow without a new
    // set-up.
    model_->ClearRows();
    viewport()->update();
}

// The reference leads into the model and ends with the next sizing of the grid; a caller that
// keeps the set-up longer must copy it.
const GridColumnSetup& ZRVDataGrid::ColumnSetup(int column) const
{
    if (column < 1 || column >= model_->columns)
        rt::Raise(381, TypeName());
    return model_->columnsData[static_cast<size_t>(column)].setup;
}

// ---- cells

void ZRVDataGrid::CheckCell(int row, int column) const
{
    // Row 0 passes, because it stands for the captions. Methods that need a data row call
    // CheckDataRow.
    if (!model_->sized || row < 0 || row > model_->dataRows || column < 1 || column >= model_->columns)
        rt::Raise(381, TypeName());
}

void ZRVDataGrid::CheckDataRow(int row) const
{
    if (row < 1 || row > model_->dataRows)
        rt::Raise(381, TypeName());
}

QByteArray ZRVDataGrid::CellValue(int row, int column) const
{
    CheckCell(row, column);
    const GridColumn& cells = model_->columnsData[static_cast<size_t>(column)];
    if (row == 0)
        return rt::ToCp1252(cells.setup.ColName);
    // A copy and not a view, since the next write to the column may move the arena.
    return cells.cells.At(row - 1).toByteArray();
}

QString ZRVDataGrid::CellText(int row, int column) const
{
    CheckCell(row, column);
    const GridColumn& cells = model_->columnsData[static_cast<size_t>(column)];
    if (row == 0)
        return cells.setup.ColName;
    return rt::FromCp1252(cells.cells.At(row - 1));
}

// The program's way to write a cell: unlike CommitEdit it raises neither ValidateCell nor Dirty.
// Row 0 changes the caption.
void ZRVDataGrid::SetCellValue(int row, int column, QByteArrayView bytes)
{
    CheckCell(row, column);
    GridColumn& cells = model_->columnsData[static_cast<size_t>(column)];
    if (row == 0) {
        cells.setup.ColName = rt::FromCp1252(bytes);
        emit model_->headerDataChanged(Qt::Horizontal, column - 1, column - 1);
        return;
    }
    cells.cells.Set(row - 1, bytes);
    if (!model_->filling && isVisible())
        update(model_->index(row - 1, column - 1));
}

void ZRVDataGrid::SetCellText(int row, int column, const QString& text) { SetCellValue(row, column, rt::ToCp1252(text)); }

void ZRVDataGrid::SetCellDate(int row, int column, const QDateTime& value)
{
    // Midnight counts as a date without a time: the fifth of March at 00:00:00 is written as
    // month, day and year only, while the same day at 14:30 gets " 14:30:00" after it.
    const bool dayOnly = value.time() == QTime(0, 0);
    SetCellValue(row, column,
                 value.toString(dayOnly ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("MM/dd/yyyy HH:mm:ss")).toLatin1());
}

// Takes in a person's edit. The new text is stored before ValidateCell is raised, so a handler
// that reads the cell finds it there; a cancel writes the old text back. The texts are compared as
// stored bytes, and an edit that changes nothing raises no signal.
void ZRVDataGrid::CommitEdit(int row, int column, const QString& value)
{
    CheckCell(row, column);
    GridColumn& cells = model_->columnsData[static_cast<size_t>(column)];
    const QByteArray old = cells.cells.At(row - 1).toByteArray();
    const QByteArray now = rt::ToCp1252(value);
    if (now == old)
        return;
    cells.cells.Set(row - 1, now);
    update(model_->index(row - 1, column - 1));
    QPointer<ZRVDataGrid> self(this);
    const uint64_t generation = model_->generation;
    bool cancel = false;
    emit ValidateCell(row, column, value, cancel);
    // The handler may have destroyed the grid, sized it anew or cleared its rows. While the
    // generation is the same, the columns have not been rebuilt and the reference taken above
    // still holds.
    if (!self || model_->generation != generation || row > model_->dataRows)
        return;
    if (cancel) {
        cells.cells.Set(row - 1, old);
        update(model_->index(row - 1, column - 1));
        return;
    }
    emit Dirty(QStringLiteral("Edit"));
}

// ---- current cell

int ZRVDataGrid::ActiveRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int ZRVDataGrid::ActiveColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 0;
}

void ZRVDataGrid::SetCurrentCell(int row, int column)
{
    // Refuses row 0, which CheckCell alone would accept: a caption cannot be the current cell.
    CheckDataRow(row);
    CheckCell(row, column);
    const QModelIndex target = model_->index(row - 1, column - 1);
    setCurrentIndex(target);
    scrollTo(target);
}

void ZRVDataGrid::GoToCell(int row, int column)
{
    SetCurrentCell(row, column);
    setFocus(Qt::OtherFocusReason);
}

void ZRVDataGrid::MoveCurrentQuietly(int row, int column)
{
    // Only ColumnOrRowChange is held back; currentChanged still moves the mark in the row header.
    CountScope quiet(quietMoves_);
    setCurrentIndex(row > 0 && column > 0 ? model_->index(row - 1, column - 1) : QModelIndex());
}

void ZRVDataGrid::ScrollToColumn(int column)
{
    if (column < 1 || column >= model_->columns)
        rt::Raise(381, TypeName());
    // scrollTo needs a cell: the current row is used so that the rows stay where they are, or the
    // first row when no cell is current.
    if (model_->dataRows > 0)
        scrollTo(model_->index(std::max(ActiveRow(), 1) - 1, column - 1));
}

void ZRVDataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    const int before = model_->markedRow;
    model_->markedRow = current.isValid() ? current.row() + 1 : 0;
    // Both the row that loses the mark and the row that gains it must be repainted; 0 stands for
    // no row.
    if (before > 0 && before <= model_->dataRows)
        emit model_->headerDataChanged(Qt::Vertical, before - 1, before - 1);
    if (model_->markedRow > 0)
        emit model_->headerDataChanged(Qt::Vertical, model_->markedRow - 1, model_->markedRow - 1);
    if (!current.isValid() || current == previous)
        return;
    if (previous.isValid()) {
        trackedRow_ = previous.row() + 1;
        trackedColumn_ = previous.column() + 1;
    }
    if (quietMoves_ > 0)
        return;
    emit ColumnOrRowChange(current.row() + 1, current.column() + 1, RowTotal(), ColumnTotal());
}

// ---- sorting

void ZRVDataGrid::CaptionClicked(int section)
{
    const int column = section + 1;
    // Captions sort only when something is connected to BeforeColumnSort; otherwise a click on
    // them does nothing.
    if (column >= model_->columns || !isSignalConnected(QMetaMethod::fromSignal(&ZRVDataGrid::BeforeColumnSort)))
        return;
    QPointer<ZRVDataGrid> self(this);
    const uint64_t generation = model_->generation;
    bool cancel = false;
    emit BeforeColumnSort(column, cancel);
    if (!self || cancel || model_->generation != generation || column >= model_->columns)
        return;
    // A second click on the same caption turns the order round: clicks on column 3, 3 and 3 sort
    // up, down and up, and a click on column 2 then starts upwards again. SetupGrid forgets the
    // last column.
    const bool ascending = !(column == sortColumn_ && sortedAscending_);
    sortColumn_ = column;
    sortedAscending_ = ascending;
    SortOn(column, ascending);
    emit Dirty(QStringLiteral("Sort"));
}

// Sorts an order of row numbers first, then moves the texts and colours to match. The keys are
// made once for each row, not at every comparison.
void ZRVDataGrid::SortOn(int column, bool ascending)
{
    const int rows = model_->dataRows;
    std::vector<int> order(static_cast<size_t>(rows));
    std::vector<QString> keys(static_cast<size_t>(rows));
    std::vector<char> filled(static_cast<size_t>(rows));
    const ColumnCells& cells = model_->columnsData[static_cast<size_t>(column)].cells;
    for (int r = 0; r < rows; ++r) {
        order[static_cast<size_t>(r)] = r;
        keys[static_cast<size_t>(r)] = rt::FromCp1252(cells.At(r));
        filled[static_cast<size_t>(r)] = model_->RowHasText(r);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const size_t x = static_cast<size_t>(a);
        const size_t y = static_cast<size_t>(b);
        // Rows without any text go to the end in both directions. A row that is blank only in the
        // sorted column is compared as usual, with an empty key.
        if (filled[x] != filled[y])
            return filled[x] != 0;
        // Compared as text without regard to case, so "10" comes before "9". The stable sort keeps
        // equal rows in their earlier order.
        const int compared = keys[x].compare(keys[y], Qt::CaseInsensitive);
        return ascending ? compared < 0 : compared > 0;
    });

    emit model_->layoutAboutToBeChanged();
    for (size_t c = 1; c < model_->columnsData.size(); ++c) {
        ColumnCells& target = model_->columnsData[c].cells;
        // All texts are copied out before Reset, because At gives views into the arena that Reset
        // empties and Set then fills again.
        std::vector<QByteArray> texts;
        texts.reserve(order.size());
        for (int r : order)
            texts.push_back(target.At(r).toByteArray());
        target.Reset(rows);
        for (int r = 0; r < rows; ++r)
            target.Set(r, texts[static_cast<size_t>(r)]);
    }
    std::vector<uint32_t> colors(static_cast<size_t>(rows));
    // The colours follow their rows: the new row r takes the colour of the old row order[r].
    for (int r = 0; r < rows; ++r)
        colors[static_cast<size_t>(r)] = model_->rowColors[static_cast<size_t>(order[static_cast<size_t>(r)])];
    model_->rowColors.swap(colors);
    emit model_->layoutChanged();
    viewport()->update();
}

// ---- row colours

void ZRVDataGrid::SetRowColor(int row, uint32_t color)
{
    CheckDataRow(row);
    if (!ColorFromNumber(color).isValid())
        rt::Raise(380, TypeName());
    model_->rowColors[static_cast<size_t>(row - 1)] = color;
    if (isVisible() && model_->columns > 1)
        viewport()->update(QRect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1)));
}

void ZRVDataGrid::ResetRowColor(int row)
{
    CheckDataRow(row);
    model_->rowColors[static_cast<size_t>(row - 1)] = kNoColor;
    if (isVisible() && model_->columns > 1)
        viewport()->update(QRect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1)));
}

std::optional<uint32_t> ZRVDataGrid::RowColor(int row) const
{
    CheckDataRow(row);
    const uint32_t color = model_->rowColors[static_cast<size_t>(row - 1)];
    if (color == kNoColor)
        return std::nullopt;
    return color;
}

// ---- widths

void ZRVDataGrid::ApplyColumnWidth(int column, int twips)
{
    // The exact twips are kept beside the header's whole pixels, so a stored width does not drift
    // by rounding. The scope keeps SectionResized from reporting the program's own change.
    columnTwips_[static_cast<size_t>(column)] = twips;
    CountScope sizing(resizing_);
    horizontalHeader()->resizeSection(column - 1, std::max(TwipsToPixels(twips), 0));
}

void ZRVDataGrid::SetListWidth(int column, int twips)
{
    const size_t at = static_cast<size_t>(column - 1);
    // Fills the gap before the column with the widths in force. With one entry in the list, a
    // width for column 4 first adds those of columns 2 and 3 and is then added itself.
    while (widthList_.size() < at)
        widthList_.push_back(ToInt16(columnTwips_[widthList_.size() + 1]));
    if (at < widthList_.size())
        widthList_[at] = ToInt16(twips);
    else
        widthList_.push_back(ToInt16(twips));
}

void ZRVDataGrid::ColumnWidthsClear() { widthList_.clear(); }

void ZRVDataGrid::ColumnWidthsAdd(int16_t twips)
{
    widthList_.push_back(twips);
    // The nth width added since the list was cleared belongs to column n. Widths beyond the grid's
    // columns are only kept in the list.
    const int column = static_cast<int>(widthList_.size());
    if (column < model_->columns)
        ApplyColumnWidth(column, twips);
}

std::vector<int16_t> ZRVDataGrid::ColumnWidths() const
{
    const size_t columns = static_cast<size_t>(std::max(model_->columns, 1));
    // Element 0 stands for the grid's own column and stays 0. With 3 data columns and 5 widths in
    // the list the result has 6 elements: 1 to 3 come from the grid, 4 and 5 from the list.
    std::vector<int16_t> widths(std::max(columns, widthList_.size() + 1), 0);
    for (size_t i = 1; i < widths.size(); ++i)
        widths[i] = i < columns ? ToInt16(columnTwips_[i]) : widthList_[i - 1];
    return widths;
}

void ZRVDataGrid::CollectColumnWidths()
{
    for (int c = 1; c < model_->columns; ++c) {
        if (isColumnHidden(c - 1))
            continue;
        const int pixels = horizontalHeader()->sectionSize(c - 1);
        // Twips are replaced only when the pixels really differ. At 15 twips a pixel, a stored
        // 1000 lies between 66 and 67 pixels, and converting back would make it 990 or 1005
        // without anybody having touched it.
        if (pixels != TwipsToPixels(columnTwips_[static_cast<size_t>(c)])) {
            columnTwips_[static_cast<size_t>(c)] = PixelsToTwips(pixels);
            SetListWidth(c, PixelsToTwips(pixels));
        }
    }
}

void ZRVDataGrid::SectionResized(int section, int oldSize, int newSize)
{
    (void)oldSize;
    const int column = section + 1;
    // Changes the grid makes itself, and the size 0 of a hidden column, are not a person's new
    // widths.
    if (resizing_ > 0 || column >= model_->columns || isColumnHidden(section))
        return;
    const int oldTwips = columnTwips_[static_cast<size_t>(column)];
    const int newTwips = PixelsToTwips(newSize);
    columnTwips_[static_cast<size_t>(column)] = newTwips;
    SetListWidth(column, newTwips);
    if (static_cast<CaptionHeader*>(horizontalHeader())->Pressed()) {
        // One press can change another column as well; the first one is reported before the
        // pending place is used again.
        if (pendingWidth_ && pendingWidth_->column != column)
            HeaderDragEnded();
        // Only the first step of a drag records the old width, so the later steps do not replace
        // it.
        if (!pendingWidth_)
            pendingWidth_ = PendingWidth{column, oldTwips};
        return;
    }
    if (newTwips != oldTwips)
        emit ColumnWidthChanged(column, newTwips, oldTwips);
}

void ZRVDataGrid::HeaderDragEnded()
{
    if (!pendingWidth_)
        return;
    // Copied and cleared before the signal, so that a handler which changes widths does not find
    // this drag still pending.
    const PendingWidth pending = *pendingWidth_;
    pendingWidth_.reset();
    if (pending.column >= model_->columns)
        return;
    const int now = columnTwips_[static_cast<size_t>(pending.column)];
    // A drag that ends at the width it started from raises nothing.
    if (now != pending.oldTwips)
        emit ColumnWidthChanged(pending.column, now, pending.oldTwips);
}

// ---- output

QString ZRVDataGrid::OutputGrid()
{
    const QString folder = rt::NativePath(outputFolder_.trimmed());
    if (folder.isEmpty())
        rt::Raise(76, TypeName());
    if (!QFileInfo(folder).isDir() && !rt::EnsurePrivateFolder(folder))
        rt::Raise(76, TypeName());
    QString name;
    // Only ASCII letters and digits go into the file name: a control named "grdNames(2)" writes
    // GridOutput_grdNames2.txt. A name with none of them falls back on "Grid".
    for (QChar c : objectName())
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            name.append(c);
    const QString path = rt::JoinPath(folder, QStringLiteral("GridOutput_%1.txt").arg(name.isEmpty() ? QStringLiteral("Grid") : name));

    std::vector<int> shown;
    size_t bytes = 0;
    for (int c = 1; c < model_->columns; ++c) {
        const GridColumn& column = model_->columnsData[static_cast<size_t>(c)];
        if (column.setup.IsVisible && column.setup.ControlType != FieldCommandButton) {
            shown.push_back(c);
            bytes += column.cells.LiveBytes();
        }
    }
    QByteArray out;
    // Leaves room for the texts, tabs and line ends: with 3 columns and 100 rows, 5 bytes for each
    // of 101 lines. The captions are not counted, so long ones can still make the buffer grow.
    out.reserve(static_cast<qsizetype>(bytes + (shown.size() + 2) * static_cast<size_t>(model_->dataRows + 1)));
    for (int row = 0; row <= model_->dataRows; ++row) {
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i > 0)
                out.append('\t');
            const GridColumn& column = model_->columnsData[static_cast<size_t>(shown[i])];
            if (row == 0)
                AppendOutputField(out, rt::ToCp1252(column.setup.ColName));
            else
                AppendOutputField(out, column.cells.At(row - 1));
        }
        // Row 0 was the line of captions; each data row follows on a line of its own, even when
        // all its cells are empty.
        out.append("\r\n");
    }
    QString error;
    if (!rt::AtomicWriteFile(path, out, &error))
        throw rt::RuntimeError(75, TypeName(), rt::ErrorText(75) + QStringLiteral(": ") + error);
    return path;
}

// ---- design settings

void ZRVDataGrid::ApplyRowHeight()
{
    const int height = fontMetrics().height() + kRowPadding;
    QHeaderView* rows = verticalHeader();
    // The minimum is lowered first, because a header does not take a default size below it.
    rows->setMinimumSectionSize(std::min(height, rows->minimumSectionSize()));
    rows->setDefaultSectionSize(height);
}

void ZRVDataGrid::SetGridFont(const QFont& gridFont) { setFont(gridFont); }

void ZRVDataGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The font can also change from outside SetGridFont, for instance through a parent. The row
    // height must follow, since paintEvent takes it as the same for every row.
    if (event->type() == QEvent::FontChange)
        ApplyRowHeight();
}

QFont ZRVDataGrid::HeaderFont() const { return horizontalHeader()->font(); }

void ZRVDataGrid::SetHeaderFont(const QFont& headerFont) { horizontalHeader()->setFont(headerFont); }

int ZRVDataGrid::CellTextRoom(int column) const
{
    const int grid = showGrid() ? 1 : 0;
    // The same room that paintEvent leaves for a text: a column of 100 pixels with grid lines has
    // 100 - 1 - 6 = 93.
    return std::max(0, columnWidth(column - 1) - grid - 2 * kTextMargin);
}

// ---- painting

// The view's own painter sets up a style option and a style panel for every cell and lays
// every text out as a paragraph; rows here are all alike, so the shown rows are painted in
// one pass: each row's colour, each cell's glyphs on one line (cut at the cell's edge), the
// grid lines and the focus.
void ZRVDataGrid::paintEvent(QPaintEvent* event)
{
    const int rows = model_->dataRows;
    const int columns = model_->columns - 1;
    if (rows == 0 || columns <= 0)
        return;
    const QRect area = event->rect();
    int first = rowAt(area.top());
    int last = rowAt(area.bottom());
    if (first < 0)
        first = 0;
    // rowAt gives -1 below the last row, so an area that reaches past the end is painted down to
    // that row.
    if (last < 0)
        last = rows - 1;

    struct Shown {
        const GridColumn* column;
        int x;
        int width;
    };
    std::vector<Shown> shown;
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        const int x = columnViewportPosition(c);
        const int width = columnWidth(c);
        if (width <= 0 || x + width <= area.left() || x > area.right())
            continue;
        shown.push_back(Shown{&model_->columnsData[static_cast<size_t>(c) + 1], x, width});
    }
    if (shown.empty())
        return;

    if (!glyphs_)
        glyphs_ = std::make_unique<ByteGlyphs>();
    // The table is made again only when the font has changed, not at each paint.
    if (!glyphs_->LoadedFor(font()))
        glyphs_->Load(font());

    QPainter painter(viewport());
    const QPalette& colors = palette();
    const QFontMetrics metrics = fontMetrics();
    const int grid = showGrid() ? 1 : 0;
    const int left = shown.front().x;
    const int right = shown.back().x + shown.back().width;
    const int rowHeight = verticalHeader()->defaultSectionSize();
    // Centres the line in the cell without its grid line: a row of 20, a font height of 16 and an
    // ascent of 13 give (20 - 1 - 16) / 2 + 13 = 14, with the half pixel dropped.
    const int baseline = (rowHeight - grid - metrics.height()) / 2 + metrics.ascent();
    const QPen textPen(colors.color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));

    for (int r = first; r <= last; ++r) {
        const int y = rowViewportPosition(r);
        const uint32_t color = model_->rowColors[static_cast<size_t>(r)];
        // Filled across all shown columns before any text, so the colour also lies behind empty
        // cells.
        if (color != kNoColor)
            painter.fillRect(QRect(left, y, right - left, rowHeight), ColorFromNumber(color));
        for (const Shown& s : shown) {
            const QRect cell(s.x, y, s.width - grid, rowHeight - grid);
            const GridColumn& column = *s.column;
            if (column.setup.ControlType == FieldCommandButton) {
                PaintButton(painter, cell, column.buttonCaption, colors);
                continue;
            }
            const QByteArrayView bytes = column.cells.At(r);
            if (bytes.isEmpty())
                continue;
            const QRect room = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
            painter.setPen(textPen);
            // The glyph table holds only the grid's own font, so a column with another font goes
            // through ordinary text drawing. Saving and restoring the painter keeps that font from
            // the next cells.
            if (column.OwnFont()) {
                painter.save();
                painter.setFont(GridColumn::Resolved(font(), column.fontName, column.fontSize));
                painter.drawText(room, static_cast<int>(column.alignment) | Qt::TextSingleLine,
                                 GridModel::DisplayText(column, r));
                painter.restore();
                continue;
            }
            qreal width = 0;
            if (column.setup.Password || !glyphs_->Layout(bytes, width)) {
                painter.drawText(room, static_cast<int>(column.alignment) | Qt::TextSingleLine,
                                 GridModel::DisplayText(column, r));
                continue;
            }
            // Left by default. A text of 100 pixels centred in a room of 90 starts 5 pixels before
            // it, and the clip below then cuts it at both ends.
            qreal x = room.left();
            if (column.alignment & Qt::AlignRight)
                x = room.left() + room.width() - width;
            else if (column.alignment & Qt::AlignHCenter)
                x = room.left() + (room.width() - width) / 2;
            // Most painter states stay as they are when a text fits; only a text wider than its
            // room needs the clip.
            const bool clip = width > room.width();
            if (clip)
                painter.setClipRect(room);
            glyphs_->Draw(painter, QPointF(x, y + baseline));
            if (clip)
                painter.setClipping(false);
        }
    }

    const int bottom = rowViewportPosition(last) + rowHeight;
    if (grid) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor lineColor =
            QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        // The lines lie on the last pixel of each row and column, which is why the cells above
        // were made one pixel smaller.
        painter.setPen(QPen(lineColor, 1, gridStyle()));
        for (int r = first; r <= last; ++r) {
            const int y = rowViewportPosition(r) + rowHeight - 1;
            painter.drawLine(left, y, right - 1, y);
        }
        for (const Shown& s : shown)
            painter.drawLine(s.x + s.width - 1, rowViewportPosition(first), s.x + s.width - 1, bottom - 1);
    }

    const QModelIndex current = currentIndex();
    // Drawn last, so that neither colours nor lines cover it, and only while the grid itself has
    // the focus and the current row is in the painted part.
    if (hasFocus() && current.isValid() && current.row() >= first && current.row() <= last) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = visualRect(current).adjusted(0, 0, -grid, -grid);
        focus.backgroundColor = colors.color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// ---- a person's input

void ZRVDataGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedIndex_ = index;
    pressedButton_ = event->button();
    // Must be noted before the base class handles the press, which makes the pressed cell current;
    // afterwards every click would seem to be on the current cell.
    pressedCurrent_ = index.isValid() && index == currentIndex();
    afterDoubleClick_ = false;
    QPointer<ZRVDataGrid> self(this);
    ++pressing_;
    if (event->button() == Qt::LeftButton) {
        QTableView::mousePressEvent(event);
    } else {
        // Only the right button can move the current cell here, and only when the setting allows
        // it; such a press does not reach the base class.
        if (event->button() == Qt::RightButton && changeCellOnRightClick_ && index.isValid())
            setCurrentIndex(index);
        event->accept();
    }
    // A handler called during the press may run an event loop in which the release arrives.
    // mouseReleaseEvent holds it back, and only the outermost press hands it on, so that the press
    // is finished first.
    if (!self || --pressing_ > 0 || !heldRelease_)
        return;
    const std::unique_ptr<QMouseEvent> release = std::move(heldRelease_);
    mouseReleaseEvent(release.get());
}

void ZRVDataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressing_ > 0) {
        // Cloned, because Qt's event ends with this call while the held one is used later.
        heldRelease_.reset(static_cast<QMouseEvent*>(event->clone()));
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A click needs a left press and release on the same cell, and not as the end of a double
    // click. pressedIndex_ is persistent, so a model reset between the two makes it invalid and no
    // click follows.
    const bool click = event->button() == Qt::LeftButton && pressedButton_ == Qt::LeftButton && !afterDoubleClick_
        && index.isValid() && index == pressedIndex_;
    const bool onCurrent = click && pressedCurrent_;
    pressedIndex_ = QPersistentModelIndex();
    pressedButton_ = Qt::NoButton;
    afterDoubleClick_ = false;
    if (event->button() == Qt::LeftButton)
        QTableView::mouseReleaseEvent(event);
    event->accept();

    // The MouseUp handler may close the window and destroy the grid, so nothing of it is used
    // before this is checked.
    QPointer<ZRVDataGrid> self(this);
    const int button = Button(event->button());
    if (button != 0)
        emit MouseUp(button, VbShift(event->modifiers()), static_cast<float>(PixelsToTwips(pos.x())),
                     static_cast<float>(PixelsToTwips(pos.y())));
    if (!self || !click || !index.isValid() || index.model() != model_)
        return;
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    const GridColumnSetup& setup = model_->columnsData[static_cast<size_t>(column)].setup;
    if (setup.ControlType == FieldCommandButton)
        emit CommandButtonPressed(column, row);
    else if (setup.DisplayOnly)
        emit DisplayOnlyCellClicked(column, row);
    else if (onCurrent)
        edit(index);  // a click on the current cell edits it
}

// Does not call the base class, so a double click opens no editor that way. afterDoubleClick_
// keeps the release that follows from counting as another click. Button cells raise no
// DblClickDataRow.
void ZRVDataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedIndex_ = index;
    pressedButton_ = event->button();
    pressedCurrent_ = false;
    afterDoubleClick_ = true;
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    if (model_->columnsData[static_cast<size_t>(index.column()) + 1].setup.ControlType == FieldCommandButton)
        return;
    emit DblClickDataRow();
}

void ZRVDataGrid::keyPressEvent(QKeyEvent* event)
{
    // While an editor is open, Enter belongs to the edit and takes the ordinary way.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        event->accept();
        emit EnterKeyPressed(ActiveRow(), ActiveColumn());
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        // A command key for the window (its KeyUp), never the start of an edit.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ZRVDataGrid::keyReleaseEvent(QKeyEvent* event)
{
    const int code = VbKeyCode(event->key());
    // Repeats of a held key, and keys without a code of their own, raise no KeyUp and go to the
    // base class.
    if (event->isAutoRepeat() || code == 0) {
        QTableView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    emit KeyUp(code, VbShift(event->modifiers()), ActiveColumn(), ActiveRow());
}

void ZRVDataGrid::keyboardSearch(const QString& search)
{
    // No search by typing: it would read every row of a long grid for one key.
    (void)search;
}

}  // namespace controls
