#pragma once
// The window that shows a download file an extraction run has just written and lets the
// user keep it as a file of their choosing. One window in the program, reused by every run;
// it holds the only copy of the text once the run has released its file. The text is the
// file's bytes as written; Save writes exactly those bytes.

#include "platform/controls/Form.h"

#include <QString>

class QAction;
class QMenu;

namespace controls {
class ToolBar;
}
namespace viewer {
class rtbView;
}

namespace extract {

inline constexpr int32_t kErrUnableToLoad = 639;

class frmViewDownloadFile : public controls::Form {
    Q_OBJECT
public:
    frmViewDownloadFile();

    void SetFormCaption(const QString& pstrCaption);
    // Shows the file's bytes; on failure raises 639 "Unable to load file " and the path, the
    // text and caption as they were.
    void LoadFile(const QString& pstrFile);
    // The saved place and size.
    void GetSettingsDown();

    viewer::rtbView* rtbViewReport() const { return rtbViewReport_; }
    // Toolbar button 1 (Save) or 2 (Cancel).
    QAction* TbrButton(int position) const;

    void mnuSave_Click();
    void mnuCancel_Click();
    void tbrView_ButtonClick(int position);

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SaveFile();
    void InitializeIcons();
    void Form_Resize();
    void Layout();

    controls::ToolBar* tbrView_ = nullptr;
    QAction* buttons_[2] = {};
    QMenu* mnuFile_ = nullptr;
    QMenu* mnuOption_ = nullptr;
    QAction* mnuCancel_ = nullptr;
    QAction* mnuSave_ = nullptr;
    viewer::rtbView* rtbViewReport_ = nullptr;
    // The name chosen at the last Save, offered again while the window stays loaded.
    QString lastSaveName_;
};

}  // namespace extract
