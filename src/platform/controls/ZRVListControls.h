#pragma once
// The suite's list controls: drop list, combo box (each also with its caption on top)
// and list box.
//
// Entries are numbered from 1 to ListCount. ListIndex is the selected entry, -1 when none;
// writing -1 (or 0) selects none. Writing an entry's number selects it and raises
// ItemSelected(ItemIndex, false) at once, every time it is written. A person's choice
// raises ItemSelected(ItemIndex, true): in a drop list or combo every choice made in the
// open list, with the keys or the wheel (the same entry again included); in a list box
// every move of the selection to another entry. Adding, removing and clearing entries,
// selecting none, and the combo's Text raise no ItemSelected. Every entry added raises
// ListItemAdded(ItemIndex, Item). NewIndex is the entry last added, counted from 0.
// An entry may carry a tag text. Entry numbers outside 1..ListCount raise 381 (invalid
// property array index); a ListIndex outside -1..ListCount raises 380.
// Besides Enabled the lists have an input switch: switched off, a person cannot change
// the selection or the text (the control does not grey), while the program's changes and
// the events go on as before.

#include "platform/controls/ListControl.h"
#include "platform/controls/ZRVControl.h"

class QStandardItemModel;

namespace controls {

class ComboEditor;
class ListEditor;
class TypingLimits;

class ZRVListBase : public ZRVControl, public ListControl {
    Q_OBJECT
public:
    QString TypeName() const override = 0;

    int ListCount() const override;
    // The text of an entry.
    QString List(int item) const;
    int ListIndex() const { return row_ < 0 ? -1 : row_ + 1; }
    void SetListIndex(int item);
    // The selected entry's text, "" when none is selected (the combo: the text in its box).
    virtual QString Text() const;
    int NewIndex() const { return newIndex_; }
    // The number of the first entry equal to text (exact, case-sensitive), -1 when none.
    int Find(const QString& text) const;
    void AddItem(const QString& text);
    void RemoveItem(int item);
    void SetListItemTag(int item, const QString& tag);
    bool InputEnabled() const { return inputEnabled_; }
    void SetInputEnabled(bool enabled);

    QStringList ListAsArray() const override;
    bool ListItemHasTag(int item) const override;
    QString ListItemTag(int item) const override;
    void Clear() override;
    // Replaces the entries by these (nothing selected afterwards).
    void LoadList(const QStringList& items) override;
    // The same; entry k takes tags[k] when there is one.
    void LoadListAndTags(const QStringList& items, const QStringList& tags) override;

signals:
    void ItemSelected(int ItemIndex, bool UserGenerated);
    void ListItemAdded(int ItemIndex, const QString& Item);

protected:
    ZRVListBase(CaptionPlace place, QWidget* parent);

    QStandardItemModel* Model() const { return model_; }
    int SelectedRow() const { return row_; }
    int FindRow(const QString& text) const;
    // A person chose the entry at this row (from 0).
    void UserChose(int row);
    // The selection moved without a choice (typing into a combo, deselecting): no event.
    void SetRowQuietly(int row) { row_ = row; }

    // Around every change the program makes: the editor keeps what it must and then shows
    // the selection again; clearText says that a combo's typed text goes too.
    virtual void ListAboutToChange() {}
    virtual void ShowSelection(bool clearText) = 0;
    virtual void ApplyInputEnabled(bool enabled) = 0;

private:
    int RowOf(int item) const;
    void Replace(const QStringList& items, const QStringList* tags);

    QStandardItemModel* model_;
    int row_ = -1;
    int newIndex_ = -1;
    bool inputEnabled_ = true;
};

class ZRVDropList : public ZRVListBase {
    Q_OBJECT
public:
    explicit ZRVDropList(QWidget* parent = nullptr);
    QString TypeName() const override { return QStringLiteral("ZRVDropList"); }

protected:
    ZRVDropList(CaptionPlace place, bool editable, QWidget* parent);
    void ListAboutToChange() override;
    void ShowSelection(bool clearText) override;
    void ApplyInputEnabled(bool enabled) override;

    // The combo's text: the program's writes pass the typing limits.
    void WriteText(int row, const QString& text);

    ComboEditor* combo_;
    TypingLimits* limits_ = nullptr;
    QString keptText_;
};

class ZRVDropListTopCaption : public ZRVDropList {
    Q_OBJECT
public:
    explicit ZRVDropListTopCaption(QWidget* parent = nullptr);
    QString TypeName() const override { return QStringLiteral("ZRVDropListTopCaption"); }
};

// A drop list whose box also takes typed text. Writing Text, or typing, moves ListIndex
// to the first entry equal to the text, or to -1, without raising ItemSelected (Enter on
// the typed text raises nothing either); the keys then move on from that entry.
class ZRVCombo : public ZRVDropList {
    Q_OBJECT
public:
    explicit ZRVCombo(QWidget* parent = nullptr);
    QString TypeName() const override { return QStringLiteral("ZRVCombo"); }

    QString Text() const override;
    void SetText(const QString& text);
    // Limits typing only (0: no limit); the program's writes are kept whole.
    int MaxLength() const;
    void SetMaxLength(int maxLength);

protected:
    explicit ZRVCombo(CaptionPlace place, QWidget* parent);
};

class ZRVComboTopCaption : public ZRVCombo {
    Q_OBJECT
public:
    explicit ZRVComboTopCaption(QWidget* parent = nullptr);
    QString TypeName() const override { return QStringLiteral("ZRVComboTopCaption"); }
};

// A list of entries shown open; one entry at a time is selected.
class ZRVListBox : public ZRVListBase {
    Q_OBJECT
public:
    explicit ZRVListBox(QWidget* parent = nullptr);
    QString TypeName() const override { return QStringLiteral("ZRVListBox"); }

protected:
    void ListAboutToChange() override { syncing_ = true; }
    void ShowSelection(bool clearText) override;
    void ApplyInputEnabled(bool enabled) override;

private:
    void SelectionMoved();

    ListEditor* view_;
    bool syncing_ = false;
};

}  // namespace controls
