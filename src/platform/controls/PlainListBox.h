#pragma once
// A plain list box: entries numbered from 0, each with a whole-number item data, kept in
// ascending text order ignoring case when sorted (an entry equal to others goes after them),
// and either single selection or simple multiple selection (a click toggles the clicked
// entry and makes it the current one; no Shift or Ctrl ranges).
//
// Click is raised after a person's click, and also when the program changes an entry's
// selection or the current entry (as such list boxes do): handlers that must not run for
// the program's own changes guard themselves. Adding, removing and clearing raise nothing.
// Entry numbers outside 0..ListCount-1 raise 381; a ListIndex outside -1..ListCount-1, 380.
// Each entry keeps its own selection mark (drawn in the highlight colours), so selecting
// thousands of entries one by one stays linear.

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QString>
#include <cstdint>

namespace controls {

class PlainListBox : public QListWidget {
    Q_OBJECT
public:
    enum class Selection { Single, SimpleMultiple };

    explicit PlainListBox(Selection mode, bool sorted, QWidget* parent = nullptr);

    // The new entry's number.
    int AddItem(const QString& text, int32_t itemData = 0);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;
    int32_t ItemData(int index) const;
    void SetItemData(int index, int32_t data);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    // The current entry, -1 for none.
    int ListIndex() const { return currentRow(); }
    void SetListIndex(int index);

    // Changes with every entry added, removed or cleared: callers cache lookups against it.
    uint64_t Revision() const { return revision_; }

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Check(int index) const;
    // Marks the entry without raising Click; true when its mark changed.
    bool Mark(int index, bool selected);
    // The widget changed the selection or the current entry.
    void WidgetChanged();
    // Runs a person's input; one Click afterwards when it changed anything.
    template <class Call>
    void PersonInput(Call call);

    bool sorted_;
    bool single_;
    int selCount_ = 0;
    int singleSelected_ = -1;  // single selection: the selected entry, -1 for none
    int programChanges_ = 0;
    bool inPersonInput_ = false;
    bool personChanged_ = false;
    uint64_t revision_ = 0;
};

}  // namespace controls
