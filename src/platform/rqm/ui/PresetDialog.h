#pragma once
// The settings server's own small dialog for presets, shown on the client's screen: the
// picker (the district's stored presets with their descriptions; Pick or Cancel) before a
// preset is loaded, and the name prompt (a name of at most 16 characters, the stored
// presets shown, replacing one asked first) before a preset without a name is saved.
//
// Tests script it through SetPresetDialogHandler, as message boxes are scripted, or drive
// a PresetDialog by its controls' names.

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace rqm::ui {

// A stored preset as the server lists it: its 16-byte name and 30-byte description.
struct StoredPreset {
    QByteArray name;
    QByteArray description;
};

enum class PresetDialogKind { Pick, Name };

struct PresetDialogCall {
    PresetDialogKind kind = PresetDialogKind::Pick;
    QList<StoredPreset> presets;
};

// The answer: the name picked (as listed) or typed; none for Cancel.
using PresetDialogAnswer = std::optional<QByteArray>;
using PresetDialogHandler = std::function<PresetDialogAnswer(const PresetDialogCall&)>;
// Replaces the real dialog (tests); an empty handler restores it.
void SetPresetDialogHandler(PresetDialogHandler handler);

PresetDialogAnswer PickPreset(const QList<StoredPreset>& presets);
PresetDialogAnswer AskPresetName(const QList<StoredPreset>& presets);

class PresetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 16;

    PresetDialog(PresetDialogKind kind, const QList<StoredPreset>& presets, QWidget* parent = nullptr);

    QTreeWidget* lstPresets() const { return lstPresets_; }
    QLineEdit* txtName() const { return txtName_; }  // the prompt only
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // Pick: the selected preset; Name: the typed name, once a stored one of that name may
    // be replaced. Accepts the dialog then.
    void cmdOK_Click();
    void cmdCancel_Click();

    // What the dialog ended with; none while open or after Cancel.
    const PresetDialogAnswer& Answer() const { return answer_; }

private:
    void UpdateOK();

    PresetDialogKind kind_;
    QList<StoredPreset> presets_;
    QTreeWidget* lstPresets_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QLabel* lblEmpty_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    PresetDialogAnswer answer_;
};

}  // namespace rqm::ui
