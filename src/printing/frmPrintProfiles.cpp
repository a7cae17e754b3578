// The print dialog's printer profiles: the name list, the type option and the right that
// gates the profile commands, fetching, applying, saving and deleting a profile, and the
// changed state. The settings lists report the program's own selections as changes, so
// applying a value clears the changed state again after each one.

#include "printing/PrintProfiles.h"
#include "printing/PrintState.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace printing {

namespace {

const QString kPrintProfilesForm = QStringLiteral("frmPrint");

bool GlobalRight() { return PrintHooks().gbooGlobalProfiles && PrintHooks().gbooGlobalProfiles(); }

// The selected index the name list reports: 0 when it holds no entry, as the dialog's old
// list did, so that saving with nothing to save is told rather than sent.
int NameListIndex(const controls::ZRVDropList* names) { return names->ListCount() < 1 ? 0 : names->ListIndex(); }

// The selected entry's text; empty when none is selected.
QString SelectedEntry(const controls::ZRVDropList* names) { return names->ListIndex() > 0 ? names->Text() : QString(); }

// Changing a global profile needs the right, whoever asks.
bool MayChange(const QString& entry) { return !IsGlobalEntry(entry) || GlobalRight(); }

// Blanks the first store entry equal to `entry`, both trimmed of blanks on both sides.
void BlankStoreEntry(const QString& entry)
{
    std::vector<QByteArray>& store = Print().gProfileNames;
    const QByteArray wanted = rt::Trim(rt::ToCp1252(entry));
    for (size_t i = 1; i < store.size(); ++i) {
        if (rt::Trim(store[i]) == wanted) {
            store[i].clear();
            return;
        }
    }
}

// Puts an entry back into the store: into the first slot a removal left empty, else at the end.
void RestoreStoreEntry(const QString& entry)
{
    std::vector<QByteArray>& store = Print().gProfileNames;
    const QByteArray bytes = rt::ToCp1252(entry);
    for (size_t i = 1; i < store.size(); ++i)
        if (rt::Trim(store[i]) == rt::Trim(bytes))
            return;
    for (size_t i = 1; i < store.size(); ++i)
        if (store[i].isEmpty()) {
            store[i] = bytes;
            return;
        }
    store.push_back(bytes);
}

// The default profile from the registry, else entry 1; nothing when the list is empty.
void SelectDefaultEntry(controls::ZRVDropList* names)
{
    if (names->ListCount() < 1)
        return;
    const QString wanted = rt::LCase(rt::RTrim(
        registry::GetSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), QStringLiteral("Profile"),
                             QStringLiteral(" "))));
    for (int i = 1; i <= names->ListCount(); ++i) {
        if (rt::LCase(rt::RTrim(names->List(i))) == wanted) {
            names->SetListIndex(i);
            break;
        }
    }
    if (names->ListIndex() < 1)
        names->SetListIndex(1);
}

// Selects the last entry whose text equals the value right-trimmed; false when none does.
bool SelectMatch(controls::ZRVDropList* list, const QString& value)
{
    const QString wanted = rt::RTrim(value);
    int match = 0;
    for (int i = 1; i <= list->ListCount(); ++i)
        if (list->List(i) == wanted)
            match = i;
    if (match > 0)
        list->SetListIndex(match);
    return match > 0;
}

// Selects an entry when the list has it (the reset's positions on a short list).
void SelectIfThere(controls::ZRVDropList* list, int item)
{
    if (list && item >= 1 && item <= list->ListCount())
        list->SetListIndex(item);
}

}  // namespace

void frmPrint::FillProfileList()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub FillProfileList"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { qdpOutputName_->Clear(); }))
        return;
    if (!frame.Do(2, [&] {
            // Case counts: "p:" is neither type. The stored form, blanks and all, is listed.
            const char wanted = ZRVOptionGroup3_->Value() == 1 ? 'P' : (ZRVOptionGroup3_->Value() == 2 ? 'G' : '\0');
            const std::vector<QByteArray>& store = Print().gProfileNames;
            for (size_t i = 1; i < store.size(); ++i) {
                const QByteArray& entry = store[i];
                if (rt::RTrim(entry).isEmpty() || wanted == '\0' || entry.at(0) != wanted)
                    continue;
                qdpOutputName_->AddItem(rt::FromCp1252(entry));
            }
        }))
        return;
    frame.Do(3, [&] { SelectDefaultEntry(qdpOutputName_); });
    ShowProfileState();
}

void frmPrint::ZRVOptionGroup3_ItemCheck(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub ZRVOptionGroup3_ItemCheck"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    QPointer<frmPrint> self(this);
    if (!frame.Do(1, [&] { ProfileChange(); }) || !controls::IsLoaded(self))
        return;
    if (!frame.Do(2, [&] { FillProfileList(); }) || !controls::IsLoaded(self))
        return;
    frame.Do(3, [&] {
        const bool allowed = ItemIndex == 1 || GlobalRight();
        for (QAction* a : {tbrPrintButton(1), tbrPrintButton(3), tbrPrintButton(8), mnuSave_, mnuDelete_, mnuNew_})
            if (a)
                a->setEnabled(allowed);
    });
}

void frmPrint::qdpOutputName_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub qdpOutputName_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    frame.Do(1, [&] {
        if (!Print().booDirtyProfileAdded)
            GetProfileSettings();
        else
            profileReplies_.Outgrown();  // the unsaved new entry keeps the screen as it is
        ShowProfileState();
    });
}

void frmPrint::qdpOutputName_ListItemAdded(int ItemIndex, const QString& item)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub qdpOutputName_ListItemAdded"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("item", item).Text();
    });
}

void frmPrint::GetProfileSettings()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub GetProfileSettings"), QStringLiteral("()"));
    frame.Do(1, [&] {
        // Closing: without the link or the session nothing is asked, and nothing is told.
        const QString entry = SelectedEntry(qdpOutputName_);
        if (entry.isEmpty() || !session::gZRVClass) {
            profileReplies_.Outgrown();
            return;
        }
        const QByteArray key = ProfileKey(entry, ProfileUserName());
        if (SendProfileRequest(ProfileFetchRequest(key)))
            profileReplies_.Fetched(key);
        else
            profileReplies_.Outgrown();
    });
    ShowProfileState();
}

void frmPrint::KeepScreenOverFetches()
{
    profileReplies_.Outgrown();
    ShowProfileState();
}

QByteArray frmPrint::SelectedKey() const
{
    const QString entry = SelectedEntry(qdpOutputName_);
    if (entry.isEmpty() || !session::gZRVClass)
        return {};
    return ProfileKey(entry, ProfileUserName());
}

bool frmPrint::ProfileValuesAwaited() const { return profileReplies_.Awaited(SelectedKey()); }

void frmPrint::ShowProfileState()
{
    const QByteArray key = SelectedKey();
    const bool awaited = profileReplies_.Awaited(key);
    // The settings on screen are another profile's (or the defaults) until the selected
    // one's come: they can neither be read as its own nor changed under its name.
    Frame3_->setEnabled(!awaited);
    QString note;
    if (awaited) {
        const QString name = rt::Trim(SelectedEntry(qdpOutputName_).mid(2));
        note = profileReplies_.Missing(key)
                   ? QStringLiteral("The settings of profile ") + name +
                         QStringLiteral(" did not come from the host: choose it again to ask for them.")
                   : QStringLiteral("Getting the settings of profile ") + name + QStringLiteral(" from the host...");
    }
    if (!note.isEmpty()) {
        lblPrintPage_->setText(note);
        profileNote_ = note;
    } else if (!profileNote_.isEmpty()) {
        // The progress line is also printing's: only a note of ours is taken away.
        if (lblPrintPage_->text() == profileNote_)
            lblPrintPage_->clear();
        profileNote_.clear();
    }
}

void frmPrint::ProfileValuesCame(bool late)
{
    const bool applied = profileReplies_.Ends();
    ShowProfileState();
    if (!applied || !late)
        return;
    const QString told = QStringLiteral("The settings of profile ") + rt::Trim(SelectedEntry(qdpOutputName_).mid(2)) +
                         QStringLiteral(" came from the host late.");
    lblPrintPage_->setText(told);
    profileNote_ = told;
    hostlink::History().Add_History_Line(told);
}

void frmPrint::ProfileValuesMissing(const QString& why)
{
    (void)why;
    if (profileReplies_.Missed(SelectedKey()))
        ShowProfileState();
}

bool frmPrint::WaitForProfileValues()
{
    QPointer<frmPrint> self(this);
    auto onTheirWay = [&] {
        if (!controls::IsLoaded(self) || util::Closing())
            return false;
        const QByteArray key = SelectedKey();
        return profileReplies_.Awaited(key) && !profileReplies_.Missing(key);
    };
    if (onTheirWay()) {
        // The host link counts the fetch unanswered within the connection wait time.
        rt::PeerWait peer(onTheirWay);
        while (onTheirWay())
            rt::PumpBriefly(20);
    }
    if (!controls::IsLoaded(self) || util::Closing())
        return false;
    if (!ProfileValuesAwaited())
        return true;
    shell::MsgBox(QStringLiteral("The settings of profile ") + rt::Trim(SelectedEntry(qdpOutputName_).mid(2)) +
                      QStringLiteral(" did not come from the host: nothing was printed.\r\n"
                                     "Choose the profile again to ask for them."),
                  shell::OKOnly | shell::Exclamation, QStringLiteral("Print Report"));
    return false;
}

void frmPrint::ProfileRestored(const QString& entry)
{
    const QChar wanted = ZRVOptionGroup3_->Value() == 1 ? QLatin1Char('P') : (ZRVOptionGroup3_->Value() == 2 ? QLatin1Char('G') : QChar());
    if (wanted.isNull() || !entry.startsWith(wanted))
        return;
    for (int i = 1; i <= qdpOutputName_->ListCount(); ++i)
        if (qdpOutputName_->List(i) == entry)
            return;
    qdpOutputName_->AddItem(entry);
}

void frmPrint::ProfileNotSaved(const QString& entry, bool added)
{
    if (SelectedEntry(qdpOutputName_) != entry)
        return;
    PrintState& s = Print();
    s.booDirty = true;
    s.booDirtyProfileAdded = s.booDirtyProfileAdded || added;
    notSaved_ = entry;
    notSavedEdits_ = edits_;
}

void frmPrint::ProfileSavedLate(const QString& entry)
{
    ProfileRestored(entry);
    // Still the entry shown, and nothing changed since it counted unsaved: it is saved.
    if (notSaved_ != entry || SelectedEntry(qdpOutputName_) != entry || edits_ != notSavedEdits_)
        return;
    notSaved_.clear();
    PrintState& s = Print();
    s.booDirty = false;
    s.booDirtyProfileAdded = false;
    qdpOutputName_->SetInputEnabled(true);
}

void frmPrint::ProfileDeletedLate(const QString& entry)
{
    for (int i = 1; i <= qdpOutputName_->ListCount(); ++i) {
        if (qdpOutputName_->List(i) != entry)
            continue;
        const bool shown = qdpOutputName_->ListIndex() == i;
        qdpOutputName_->RemoveItem(i);
        if (shown && qdpOutputName_->ListCount() > 0)
            SelectDefaultEntry(qdpOutputName_);
        ShowProfileState();
        return;
    }
}

void frmPrint::ProfileValueReceived(const QByteArray& name, const QByteArray& value)
{
    if (name == "DEFAULT" && value == "DEFAULT") {
        const QString entry = SelectedEntry(qdpOutputName_);
        if (!profileReplies_.Begins(entry.isEmpty() ? QByteArray() : ProfileKey(entry, ProfileUserName())))
            return;
    } else if (!profileReplies_.Applying()) {
        return;
    }
    SetProfileValue(name, value);
}

void frmPrint::SetProfileValue(const QByteArray& name, const QByteArray& value)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub SetProfileValue"), [&] {
        return errortrap::TraceArgs().Value("strName", name).Value("strValue", value).Text();
    });
    PrintState& s = Print();
    if (name == "DEFAULT" && value == "DEFAULT") {
        // The reset: the printer and the line movement stay, and so does the changed
        // state its selections left.
        frame.Do(1, [&] {
            ZRVTextBox1_(2)->SetText(QStringLiteral("1"));
            SelectIfThere(ZRVDropList1_(1), 1);
            SelectIfThere(ZRVDropList1_(2), 4);
            SelectIfThere(ZRVDropList1_(3), 1);
            SelectIfThere(ZRVDropList1_(4), 2);
            SelectIfThere(ZRVDropList1_(5), 3);
            SelectIfThere(ZRVDLFormat_, ZRVDLFormat_->ListCount() > 1 ? 2 : 1);
        });
        return;
    }
    const QString parm = rt::RTrim(rt::FromCp1252(name));
    const QString text = rt::FromCp1252(value);
    bool commonEnding = true;
    if (!frame.Do(2, [&] {
            struct ListParm {
                const char* name;
                int index;
            };
            const ListParm lists[] = {{"FontName", 1},   {"FontSize", 2},   {"Orientation", 3},
                                      {"MarginTop", 4},  {"MarginLeft", 5}, {"VLM", 7}};
            for (const ListParm& l : lists) {
                if (parm == QLatin1String(l.name)) {
                    SelectMatch(ZRVDropList1_(l.index), text);
                    return;
                }
            }
            if (parm == QLatin1String("FormatFile")) {
                SelectIfThere(ZRVDLFormat_, kFormatRaw);
                SelectMatch(ZRVDLFormat_, text);
            } else if (parm == QLatin1String("Copies")) {
                // The box holds two characters: it shows the value trimmed, while the
                // stored copies keep all of it, so the two still compare equal.
                s.storedNumCopies = text;
                ZRVTextBox1_(2)->SetText(rt::RTrim(text));
            } else if (parm == QLatin1String("Printer")) {
                controls::ZRVDropList* printers = ZRVDropList1_(0);
                if (PrintersLoadFast() != 1) {
                    SelectMatch(printers, text);
                    return;
                }
                // The cached list may lack the stored printer: take it from the installed
                // ones, else fall back to the current printer.
                if (SelectMatch(printers, text))
                    return;
                const QString wanted = rt::RTrim(text);
                const QString current = CurrentPrinterName();
                const QStringList installed = InstalledPrinters();
                QString remembered;
                bool found = false;
                for (const QString& device : installed) {
                    if (device == wanted) {
                        found = true;
                        break;
                    }
                    if (device == current)
                        remembered = device;
                }
                if (found) {
                    printers->AddItem(wanted);
                    printers->SetListIndex(printers->NewIndex() + 1);
                    return;
                }
                const QString fallback = rt::RTrim(remembered);
                for (int i = 1; i <= printers->ListCount(); ++i) {
                    if (printers->List(i) == fallback) {
                        printers->SetListIndex(i);
                        commonEnding = false;
                        return;
                    }
                }
                if (printers->ListCount() > 0)
                    printers->SetListIndex(1);
            }
        }))
        return;
    if (!commonEnding)
        return;
    frame.Do(3, [&] {
        s.booDirty = false;
        qdpOutputName_->SetInputEnabled(true);
    });
}

void frmPrint::SaveProfile()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub SaveProfile"), QStringLiteral("()"));
    PrintState& s = Print();
    if (NameListIndex(qdpOutputName_) == 0) {
        frame.Do(1, [&] {
            shell::MsgBox(QStringLiteral("Can't save a 'blank' profile name - please use NEW first"),
                          shell::OKOnly | shell::Critical, QStringLiteral("Save Profile"));
        });
        return;
    }
    const QString entry = SelectedEntry(qdpOutputName_);
    // Refused without a word, as every refused command is.
    if (!MayChange(entry))
        return;
    // What is saved is what stays on screen: no answer to an earlier fetch replaces it.
    profileReplies_.Outgrown();
    ShowProfileState();
    const bool added = s.booDirtyProfileAdded;
    QByteArray key;
    if (!frame.Do(2, [&] { SendProfileRequest(ProfileSaveBeginRequest(IsGlobalEntry(entry))); }))
        return;
    if (!frame.Do(3, [&] { key = ProfileKey(entry, ProfileUserName()); }))
        return;
    if (!frame.Do(4, [&] {
            // The shown texts, never positions, in the parameters' order.
            const QString values[] = {ZRVDLFormat_->Text(),     ZRVDropList1_(0)->Text(), ZRVDropList1_(1)->Text(),
                                      ZRVDropList1_(2)->Text(), ZRVDropList1_(3)->Text(), ZRVDropList1_(4)->Text(),
                                      ZRVDropList1_(5)->Text(), ZRVTextBox1_(2)->Text(),  ZRVDropList1_(7)->Text()};
            for (size_t i = 0; i < kProfileParameters.size(); ++i)
                SaveProfileParm(key, QByteArray(kProfileParameters[i]), rt::ToCp1252(values[i]));
        }))
        return;
    // A save the host does not carry out is no save: the dialog (or, once closed, the store
    // for a new entry) takes back what counted it saved. One the host carries out after all
    // (answered late) is a save again.
    auto notSaved = [self = QPointer<frmPrint>(this), entry, added](const QByteArray&, bool accepted, bool late) {
        if (accepted) {
            if (late) {
                RestoreStoreEntry(entry);
                if (controls::IsLoaded(self))
                    self->ProfileSavedLate(entry);
            }
            return;
        }
        if (controls::IsLoaded(self)) {
            self->ProfileNotSaved(entry, added);
            return;
        }
        if (added)
            BlankStoreEntry(entry);
    };
    if (!frame.Do(5, [&] { SendProfileRequest(ProfileSaveEndRequest(), notSaved); }))
        return;
    frame.Do(6, [&] {
        s.booDirty = false;
        s.booDirtyProfileAdded = false;
        qdpOutputName_->SetInputEnabled(true);
        s.storedNumCopies = ZRVTextBox1_(2)->Text();
    });
}

void frmPrint::SaveProfileParm(const QByteArray& strUP, const QByteArray& strParmName, const QByteArray& strParmValue)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub SaveProfileParm"), [&] {
        return errortrap::TraceArgs()
            .Value("strUP", strUP)
            .Value("strParmName", strParmName)
            .Value("strParmValue", strParmValue)
            .Text();
    });
    frame.Do(1, [&] {
        // Through the shared transfer buffer: the record left-aligned in its 8000
        // characters, and the message that record's length of it.
        const QByteArray record = ProfileParmRecord(strUP, strParmName, strParmValue);
        QByteArray& buffer = util::Util().gGenericCopy;
        buffer = record.left(util::kGenericCopySize).leftJustified(util::kGenericCopySize, ' ');
        SendProfileRequest(ProfileSaveParmRequest(buffer.left(record.size())));
    });
}

bool frmPrint::DeleteProfile()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub DeleteProfile"), QStringLiteral("()"));
    PrintState& s = Print();
    const int index = qdpOutputName_->ListIndex();
    if (index < 1)
        return false;
    const QString entry = qdpOutputName_->List(index);
    if (!MayChange(entry))
        return false;
    QPointer<frmPrint> self(this);
    int answer = shell::ResultNo;
    if (!frame.Do(2, [&] {
            answer = shell::MsgBox(QStringLiteral("Really Delete Profile?"), shell::YesNo, QStringLiteral("Delete Profile"));
        }))
        return false;
    if (answer != shell::ResultYes || !controls::IsLoaded(self))
        return false;
    QByteArray key;
    if (!frame.Do(3, [&] { key = ProfileKey(entry, ProfileUserName()); }))
        return false;
    if (!frame.Do(4, [&] { BlankStoreEntry(entry); }))
        return false;
    // A delete the host does not carry out puts the entry back, in the store and in the list;
    // one it carries out after all (answered late) takes it out again.
    auto notDeleted = [self = QPointer<frmPrint>(this), entry](const QByteArray&, bool accepted, bool late) {
        if (accepted) {
            if (late) {
                BlankStoreEntry(entry);
                if (controls::IsLoaded(self))
                    self->ProfileDeletedLate(entry);
            }
            return;
        }
        RestoreStoreEntry(entry);
        if (controls::IsLoaded(self))
            self->ProfileRestored(entry);
    };
    if (!frame.Do(5, [&] { SendProfileRequest(ProfileDeleteRequest(key), notDeleted); }))
        return false;
    if (!frame.Do(6, [&] { qdpOutputName_->RemoveItem(index); }))
        return false;
    if (qdpOutputName_->ListCount() < 1) {
        s.booDirtyProfileAdded = false;
        ShowProfileState();
        return true;
    }
    frame.Do(8, [&] {
        SelectDefaultEntry(qdpOutputName_);
        s.booDirtyProfileAdded = false;
    });
    ShowProfileState();
    return true;
}

void frmPrint::ProfileChange()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub ProfileChange"), QStringLiteral("()"));
    PrintState& s = Print();
    if (qdpOutputName_->ListIndex() < 1)
        return;
    const QString entry = qdpOutputName_->Text();
    // A global profile without the right: its changes are dropped without a question.
    if (!MayChange(entry)) {
        s.booDirty = false;
        s.booDirtyProfileAdded = false;
        return;
    }
    if (entry.isEmpty() || !s.booDirty)
        return;
    QPointer<frmPrint> self(this);
    int answer = shell::ResultNo;
    if (!frame.Do(4, [&] {
            answer = shell::MsgBox(QStringLiteral("Changes were made to profile, would you like to save changes?"),
                                   shell::YesNo, QStringLiteral("Save Profile Changes"));
        }))
        return;
    if (!controls::IsLoaded(self))
        return;
    if (answer == shell::ResultYes) {
        frame.Do(5, [&] { SaveProfile(); });
    } else if (s.booDirtyProfileAdded) {
        // The unsaved new entry goes from the store and the list.
        frame.Do(6, [&] {
            BlankStoreEntry(entry);
            qdpOutputName_->RemoveItem(qdpOutputName_->ListIndex());
            SelectDefaultEntry(qdpOutputName_);
        });
    }
    if (!controls::IsLoaded(self))
        return;
    s.booDirty = false;
    s.booDirtyProfileAdded = false;
    qdpOutputName_->SetInputEnabled(true);
}

void frmPrint::CancelProfile()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub CancelProfile"), QStringLiteral("()"));
    PrintState& s = Print();
    if (SelectedEntry(qdpOutputName_).isEmpty())
        return;
    s.booDirty = false;
    s.booDirtyProfileAdded = false;
    if (!frame.Do(3, [&] { GetProfileSettings(); }))
        return;
    qdpOutputName_->SetInputEnabled(true);
}

void frmPrint::NewProfile()
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub NewProfile"), QStringLiteral("()"));
    // The same question as the commands' gating, on every road.
    if (ZRVOptionGroup3_->Value() != 1 && !GlobalRight())
        return;
    QPointer<frmPrint> self(this);
    if (!frame.Do(1, [&] { ProfileChange(); }) || !controls::IsLoaded(self))
        return;
    QPointer<dlgAddProfile> dialog = new dlgAddProfile(*this);
    frame.Do(2, [&] {
        dialog->Load();
        dialog->SetCaption(ZRVOptionGroup3_->Value() == 1 ? QStringLiteral("Add Private Profile Name")
                                                          : QStringLiteral("Add Global Profile Name"));
    });
    frame.Do(3, [&] {
        if (dialog)
            dialog->Show(true);
    });
    // Every road of the dialog unloads it; one left loaded goes now.
    if (dialog && dialog->IsLoaded())
        dialog->Unload(controls::FormCode);
}

}  // namespace printing
