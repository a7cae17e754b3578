#pragma once
// The text-to-PDF window: a report text file becomes a PDF file, on the user's command or
// unattended (AutoCreatePDF 1: the first tick at which the window is shown and idle
// converts and closes it). Every choice is kept in the per-user registry under "TVN",
// "PDF". The conversion itself is the run it owns (Text2PdfRun), so it also works headless.
//
// Paths are native: "/" separates folders and the root is a folder. One conversion at a
// time: while one runs and lets events run, the create commands, Enter, Exit, Reset and
// the close box do nothing, and an unload asked by the program waits until it ends.

#include "pdf/Text2PdfRun.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QString>
#include <cstdint>

class QAction;
class QLabel;
class QMenu;
class QPixmap;
class QPushButton;

namespace controls {
class ZRVCommandButton;
class ZRVDropList;
class ZRVTextBox;
}  // namespace controls

namespace ui {
class DueTimer;
}

namespace pdf {

class frmText2PDF : public controls::Form, private ProgressPort {
    Q_OBJECT
public:
    frmText2PDF();
    ~frmText2PDF() override;

    // Proposes the input and output names for this text file; nothing when it does not exist.
    void SetFileName(const QString& strFileName);
    // 1 switches the unattended creation on; any other value does nothing.
    void AutoCreatePDF(int32_t booAutoCreatePDF);

    // The file dialogs, with the old "description|pattern|..." filters. The chosen path, or
    // an empty text when cancelled. A saved name without an extension gets ".pdf".
    QString SaveDialog(QWidget* Form1, const QString& Filter, const QString& Title, const QString& InitDir,
                       const QString& DefaultFilename);
    QString OpenDialog(QWidget* Form1, const QString& Filter, const QString& Title, const QString& InitDir);

    // The handlers, by the names of the window's controls.
    void cmdEnter_Click();
    void cmdDefault_Click();
    void cmdOpen_Click();
    void cmdSave_Click();
    void mnuCreateandClose_Click();
    void mnuCreate_Click();
    void mnuOpen_Click();
    void mnuExit_Click();
    void mnuReset_Click();
    void mnuPrintScreen_Click();
    void tbrPDF_ButtonClick(int position);
    void tmrAutoCreatePDF_Timer();
    // The coupled page lists: a choice the user makes recomputes the other list.
    void qdlFontSize_ItemSelected(int ItemIndex, bool UserGenerated);
    void qdlPageSize_ItemSelected(int ItemIndex, bool UserGenerated);
    void qdlVerticalSpacing_ItemSelected(int ItemIndex, bool UserGenerated);
    void qdlLinesPerPage_ItemSelected(int ItemIndex, bool UserGenerated);
    // A box that takes the focus selects its whole text.
    void txtAuthor_GotFocus();
    void txtCreator_GotFocus();
    void txtSubject_GotFocus();
    void txtTitle_GotFocus();
    void txtKeywords_GotFocus();
    void txtFilename_GotFocus();
    void txtOutputFile_GotFocus();

    // The folder part (up to and including the last "/") and the file part of a path; both
    // empty when it has no "/".
    static QString FolderPart(const QString& path);
    static QString FilePart(const QString& path);
    // The maker's line: author, creator and producer until the user changes them.
    static QString CompanyLine();

    Text2PdfRun& Run() { return run_; }
    const QString& strDefaultOutputFile() const { return strDefaultOutputFile_; }
    bool Converting() const { return converting_; }
    // Toolbar button 1 to 6 (nullptr for any other position).
    QAction* TbrButton(int position) const;
    ui::DueTimer* tmrAutoCreatePDF() const { return tmrAutoCreatePDF_; }

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ProgressPort: the information line and a turn of the event loop.
    void SetInfo(const QString& caption) override;
    void LetEventsRun() override;

    void BuildWindow();
    void InitializeIcons();
    // A picture of the standard resources by name; nothing when it cannot be had.
    QPixmap PGGetIconFromStdRes(const QString& varIconName, bool booFormIcon = false, int32_t lngType = 1,
                                bool booDisabled = false, int32_t lngHeight = 16, int32_t lngWidth = 16);
    void SelectAllOf(controls::ZRVTextBox* box);
    void Convert();
    // A conversion with its guard; the window closes afterwards when asked meanwhile.
    void RunConvert(bool closeAfter);
    void ResetToDefaults();
    void FillLinesPerPage();
    void FillVerticalSpacing();
    void PrintFormPicture(const QPixmap& picture);
    void WaitSeconds(int32_t seconds);
    void CloseIfAsked();
    void RestoreList(controls::ZRVDropList* list, const QString& key);

    Text2PdfRun run_;
    QString strDefaultOutputFile_;
    bool converting_ = false;
    bool printing_ = false;
    bool closeWhenDone_ = false;
    bool printStarted_ = false;

    controls::ToolBar* tbrPDF_ = nullptr;
    QAction* buttons_[6] = {};
    controls::ZRVTextBox* txtFilename_ = nullptr;
    controls::ZRVTextBox* txtOutputFile_ = nullptr;
    controls::ZRVCommandButton* cmdOpen_ = nullptr;
    controls::ZRVCommandButton* cmdSave_ = nullptr;
    controls::ZRVCommandButton* cmdDefault_ = nullptr;
    controls::ZRVTextBox* txtAuthor_ = nullptr;
    controls::ZRVTextBox* txtCreator_ = nullptr;
    controls::ZRVTextBox* txtKeywords_ = nullptr;
    controls::ZRVTextBox* txtSubject_ = nullptr;
    controls::ZRVTextBox* txtTitle_ = nullptr;
    controls::ZRVDropList* qdlFont_ = nullptr;
    controls::ZRVDropList* qdlFontSize_ = nullptr;
    controls::ZRVDropList* qdlPageSize_ = nullptr;
    controls::ZRVDropList* qdlVerticalSpacing_ = nullptr;
    controls::ZRVDropList* qdlLinesPerPage_ = nullptr;
    controls::ZRVDropList* qdlRotation_ = nullptr;
    controls::ZRVDropList* qdlLeft_ = nullptr;
    controls::ZRVDropList* qdlTop_ = nullptr;
    QLabel* lblInfo_ = nullptr;
    QPushButton* cmdEnter_ = nullptr;
    ui::DueTimer* tmrAutoCreatePDF_ = nullptr;
};

}  // namespace pdf
