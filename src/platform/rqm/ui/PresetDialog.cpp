/*
 * Asks the user for a preset name, picked from the stored ones or typed, and returns its bytes or
 * nothing. Both entry points go through Run, which passes the question to an installed handler or
 * blocks in the dialog's exec(). In the dialog, selection and text changes feed UpdateOK, and
 * cmdOK_Click sets answer_ just before accept(), so closing it any other way yields no name. Names
 * are code-page bytes in storage and Unicode in the controls, and trailing blanks count neither
 * for display nor for comparison.
 */
#include "platform/rqm/ui/PresetDialog.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace rqm::ui {

namespace {

PresetDialogHandler& Handler()
{
    static PresetDialogHandler handler;
    return handler;
}

// A name is stored as bytes of the code page: characters it lacks cannot be typed.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid makes the line edit refuse the input. Empty text passes here; UpdateOK is what keeps
    // a blank name from being saved.
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (rt::UnicodeToCp1252(c.unicode()) < 0)
                return Invalid;
        return Acceptable;
    }
};

PresetDialogAnswer Run(PresetDialogKind kind, const QList<StoredPreset>& presets)
{
    // Nobody answers once the program closes: the dialog neither opens nor holds an answer.
    if (rt::ProgramClosing())
        return std::nullopt;
    // The dialog waits for the user: the normal pointer meanwhile, whatever the caller shows
    // while it works, and the caller's back afterwards.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // Restores the pointer on each return below, the handler's included. Override cursors stack in
    // Qt, so one set needs exactly one restore.
    struct PointerBack {
        ~PointerBack() { QGuiApplication::restoreOverrideCursor(); }
    } pointerBack;
    if (Handler())
        return Handler()({kind, presets});
    // On the heap, as a message box: the window it belongs to may go while it waits.
    QPointer<PresetDialog> dialog = new PresetDialog(kind, presets, QApplication::activeWindow());
    dialog->exec();
    // The QPointer is null if the parent window destroyed the dialog during exec(); reading or
    // deleting it then would touch freed memory.
    if (!dialog)
        return std::nullopt;
    // Copied before the delete, because Answer() returns a reference into the dialog.
    PresetDialogAnswer answer = rt::ProgramClosing() ? std::nullopt : dialog->Answer();
    delete dialog.data();
    return answer;
}

}  // namespace

void SetPresetDialogHandler(PresetDialogHandler handler) { Handler() = std::move(handler); }

PresetDialogAnswer PickPreset(const QList<StoredPreset>& presets) { return Run(PresetDialogKind::Pick, presets); }

PresetDialogAnswer AskPresetName(const QList<StoredPreset>& presets) { return Run(PresetDialogKind::Name, presets); }

PresetDialog::PresetDialog(PresetDialogKind kind, const QList<StoredPreset>& presets, QWidget* parent)
    : QDialog(parent), kind_(kind), presets_(presets)
{
    const bool pick = kind == PresetDialogKind::Pick;
    setObjectName(pick ? QStringLiteral("dlgPickPreset") : QStringLiteral("dlgPresetName"));
    setWindowTitle(pick ? QStringLiteral("Get Preset") : QStringLiteral("Save Preset"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    if (!pick) {
        layout->addWidget(new QLabel(QStringLiteral("Preset name:"), this));
        txtName_ = new QLineEdit(this);
        txtName_->setObjectName(QStringLiteral("txtName"));
        // The limit counts characters, but the validator admits only those with a code-page byte,
        // so 16 characters are also at most 16 bytes.
        txtName_->setMaxLength(kMaxName);
        txtName_->setValidator(new CodePageValidator(txtName_));
        layout->addWidget(txtName_);
        layout->addWidget(new QLabel(QStringLiteral("Stored presets:"), this));
    }

    lstPresets_ = new QTreeWidget(this);
    lstPresets_->setObjectName(QStringLiteral("lstPresets"));
    lstPresets_->setColumnCount(2);
    lstPresets_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    lstPresets_->setRootIsDecorated(false);
    lstPresets_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in the order of presets_ and not sorted, so a row's index is also its index
    // in presets_; cmdOK_Click relies on that.
    for (const StoredPreset& p : presets_)
        new QTreeWidgetItem(lstPresets_, {rt::FromCp1252(rt::RTrim(p.name)), rt::FromCp1252(rt::RTrim(p.description))});
    lstPresets_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(lstPresets_);

    lblEmpty_ = new QLabel(QStringLiteral("No presets are stored for this district."), this);
    lblEmpty_->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty_->setVisible(presets_.isEmpty());
    layout->addWidget(lblEmpty_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK_ = new QPushButton(pick ? QStringLiteral("Pick") : QStringLiteral("Save"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    layout->addLayout(buttons);

    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // In the name prompt, selecting a stored preset copies its name into the edit as the one to
    // replace. The picker has no edit, so txtName_ is null there.
    connect(lstPresets_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto items = lstPresets_->selectedItems();
        if (txtName_ && !items.isEmpty())
            txtName_->setText(items.first()->text(0));
        UpdateOK();
    });
    if (pick) {
        connect(lstPresets_, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });
        // Making the first row current also selects it, so Pick is enabled from the start.
        if (!presets_.isEmpty())
            lstPresets_->setCurrentItem(lstPresets_->topLevelItem(0));
    } else {
        connect(txtName_, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
        txtName_->setFocus();
    }
    UpdateOK();
}

void PresetDialog::UpdateOK()
{
    if (kind_ == PresetDialogKind::Pick)
        cmdOK_->setEnabled(!lstPresets_->selectedItems().isEmpty());
    else
        cmdOK_->setEnabled(!rt::RTrim(txtName_->text()).isEmpty());
}

void PresetDialog::cmdOK_Click()
{
    // A double-click or a direct call arrives without the button, so its enabled state is checked
    // here too.
    if (!cmdOK_->isEnabled())
        return;
    if (kind_ == PresetDialogKind::Pick) {
        const int row = lstPresets_->indexOfTopLevelItem(lstPresets_->currentItem());
        if (row < 0 || row >= presets_.size())
            return;
        // The name goes out exactly as listed, any trailing blanks included; it is not rebuilt
        // from the trimmed text in the row.
        answer_ = presets_[row].name;
        accept();
        return;
    }
    const QByteArray typed = rt::ToCp1252(txtName_->text());
    for (const StoredPreset& p : presets_) {
        // Trailing blanks are ignored but case is not: a typed "MAIN" matches "MAIN" stored with
        // 12 blanks after it, while "Main" does not.
        if (rt::RTrim(p.name) != rt::RTrim(typed))
            continue;
        const int replace = shell::MsgBox(QStringLiteral("A preset named \"") + rt::FromCp1252(rt::RTrim(typed)) +
                                              QStringLiteral("\" is already stored. Replace it?"),
                                          shell::YesNo | shell::Question | shell::DefaultButton2,
                                          QStringLiteral("Save Preset"));
        // Any answer but Yes leaves the dialog open with the typed text intact, so another name
        // can be tried.
        if (replace != shell::ResultYes)
            return;
        break;
    }
    answer_ = typed;
    accept();
}

void PresetDialog::cmdCancel_Click()
{
    answer_.reset();
    reject();
}

}  // namespace rqm::ui
