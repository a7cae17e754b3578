#pragma once
// "Change Report Owner": the report files marked in the report-file grid (or, with none
// marked, the file in the current row) given to another host user, chosen through the host
// users, the suite users or their descriptions. It asks first, sends one request for all of
// them, waits for the answer and reloads the lists.
//
// It opens only on a grid with a data row and while the user may change owners, asks the
// right again when it sends, and offers Change Owner only once an owner is chosen.

#include "platform/controls/Form.h"

#include <QByteArray>
#include <QString>

class QLabel;

namespace controls {
class PlainListBox;
class ZRVCommandButton;
class ZRVDataGrid;
}  // namespace controls

namespace admin {

class frmChangeOwner : public controls::Form {
    Q_OBJECT
public:
    // At most this many marked files go in one request.
    static constexpr int kMostFiles = 400;

    explicit frmChangeOwner(QWidget* parent = nullptr);

    controls::PlainListBox* lstServer() const { return lstServer_; }
    controls::PlainListBox* lstTVN() const { return lstTVN_; }
    controls::PlainListBox* lstTVNUserDesc() const { return lstTVNUserDesc_; }
    QLabel* lblSelected() const { return lblSelected_; }
    controls::ZRVCommandButton* qcbOption(int index) const { return index == 1 ? change_ : cancel_; }
    const QString& Owner() const { return owner_; }

    // A choice in one list: the other two lose theirs and the owner is set.
    void lstServer_MouseUp();
    void lstTVN_MouseUp();
    void lstTVNUserDesc_MouseUp();
    // 1 Change Owner, 0 Cancel.
    void qcbOption_Click(int Index);

    // The file numbers of the rows marked exactly "Y" (at most kMostFiles, in grid order),
    // each six characters zero-filled on the left; with none marked, the current row's.
    // `count` is the number of files.
    static QByteArray CollectFiles(const controls::ZRVDataGrid& grid, int& count);

    // Opens the dialog modally when the grid has a data row and the right is given; false
    // (nothing shown) otherwise.
    static bool Open();

protected:
    void Form_Load() override;

private:
    void Chosen(controls::PlainListBox* list);
    void ChangeOwner();

    controls::PlainListBox* lstServer_;
    controls::PlainListBox* lstTVN_;
    controls::PlainListBox* lstTVNUserDesc_;
    QLabel* lblSelected_;
    controls::ZRVCommandButton* change_;
    controls::ZRVCommandButton* cancel_;
    QString owner_;
};

}  // namespace admin
