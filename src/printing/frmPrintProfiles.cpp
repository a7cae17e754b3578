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
#include <utility>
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

// One entry whatever blanks pad it (the host's are padded, the name dialog's are not).
bool SameEntry(const QString& a, const QString& b) { return rt::Trim(a) == rt::Trim(b); }

// Said as the host link says what the host did not do: the status bar and the history.
void TellHost(const QString& message)
{
    hostlink::MainWindow().SetStatusMess(message, 2, 5);
    hostlink::History().Add_History_Line(message);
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
            for (const QString& entry : EntriesOfType())
                qdpOutputName_->AddItem(entry);
        }))
        return;
    frame.Do(3, [&] { SelectDefaultEntry(qdpOutputName_); });
    ShowProfileState();
}

QStringList frmPrint::EntriesOfType() const
{
    // Case counts: "p:" is neither type. The stored form, blanks and all, is listed.
    QStringList entries;
    const char wanted = ZRVOptionGroup3_->Value() == 1 ? 'P' : (ZRVOptionGroup3_->Value() == 2 ? 'G' : '\0');
    const std::vector<QByteArray>& store = Print().gProfileNames;
    for (size_t i = 1; i < store.size(); ++i) {
        const QByteArray& entry = store[i];
        if (rt::RTrim(entry).isEmpty() || wanted == '\0' || entry.at(0) != wanted)
            continue;
        entries << rt::FromCp1252(entry);
    }
    return entries;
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
        profileRight_ = ItemIndex == 1 || GlobalRight();
        for (QAction* a : {tbrPrintButton(3), tbrPrintButton(8), mnuDelete_, mnuNew_})
            if (a)
                a->setEnabled(profileRight_);
        // Save also waits for the chosen profile's values.
        ShowProfileState();
    });
}

void frmPrint::qdpOutputName_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub qdpOutputName_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    frame.Do(1, [&] {
        if (quietSelection_)
            return;
        const QString chosen = SelectedEntry(qdpOutputName_);
        const QString left = std::exchange(shownEntry_, chosen);
        // The screen's unsaved changes are the profile's just left: asked about first, as that
        // profile's; the one chosen never takes them for its own. The name dialog's new entry
        // takes the screen as it is.
        if (!left.isEmpty() && !SameEntry(left, chosen) && Print().booDirty &&
            !SameEntry(chosen, rt::FromCp1252(Print().unsavedProfile))) {
            QPointer<frmPrint> self(this);
            ProfileChangeOf(left);
            // Gone, or another chosen on the question's road (which asked for its values).
            if (!controls::IsLoaded(self) || !SameEntry(SelectedEntry(qdpOutputName_), chosen))
                return;
        }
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
        if (SendProfileRequest(ProfileFetchRequest(key))) {
            profileReplies_.Fetched(key);
        } else if (!ProfileRequestsGo()) {
            profileReplies_.Outgrown();
        } else {
            // It could not go: its values do not come, said at once.
            profileReplies_.Fetched(key);
            profileReplies_.Missed(key);
        }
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
    // Nothing saves values that are not the chosen profile's own, by any road.
    const bool save = profileRight_ && !awaited;
    mnuSave_->setEnabled(save);
    tbrPrintButtons_(1)->setEnabled(save);
}

void frmPrint::ProfileValuesCame(bool late)
{
    const bool applied = profileReplies_.Ends();
    // The reply of the fetch that stands ended without its values: none will come.
    if (!applied)
        profileReplies_.Missed(SelectedKey());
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
        // The host link counts the fetch unanswered within the connection wait time. A second
        // Print meanwhile starts nothing.
        waitingForValues_ = true;
        {
            rt::PeerWait peer(onTheirWay);
            while (onTheirWay())
                rt::PumpBriefly(20);
        }
        if (self)
            self->waitingForValues_ = false;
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

void frmPrint::ProfileNotSaved(const QString& entry)
{
    if (SameEntry(SelectedEntry(qdpOutputName_), entry)) {
        PrintState& s = Print();
        s.booDirty = true;
        // Not the host's: the dialog's own new entry again, kept listed to be saved or dropped.
        if (!ProfileOnHost(entry)) {
            s.booDirtyProfileAdded = true;
            s.unsavedProfile = rt::ToCp1252(entry);
        }
        notSaved_ = entry;
        notSavedEdits_ = edits_;
    }
}

void frmPrint::ProfileSavedLate(const QString& entry)
{
    PrintState& s = Print();
    const bool shown = SameEntry(SelectedEntry(qdpOutputName_), entry);
    // The host holds it now: no new entry of the dialog's any more.
    if (SameEntry(rt::FromCp1252(s.unsavedProfile), entry)) {
        s.unsavedProfile.clear();
        if (shown)
            s.booDirtyProfileAdded = false;
    }
    // Still the entry shown, and nothing changed since it counted unsaved: it is saved.
    if (!SameEntry(notSaved_, entry) || !shown || edits_ != notSavedEdits_)
        return;
    notSaved_.clear();
    s.booDirty = false;
    s.booDirtyProfileAdded = false;
    qdpOutputName_->SetInputEnabled(true);
}

void frmPrint::RelistProfiles()
{
    WorkOutProfileStore();
    const QStringList wanted = EntriesOfType();
    if (wanted != qdpOutputName_->ListAsArray()) {
        const QString shown = SelectedEntry(qdpOutputName_);
        int keep = 0;
        for (int i = 0; i < wanted.size() && keep == 0 && !shown.isEmpty(); ++i)
            if (SameEntry(wanted[i], shown))
                keep = i + 1;
        qdpOutputName_->LoadList(wanted);
        if (keep > 0) {
            quietSelection_ = true;
            qdpOutputName_->SetListIndex(keep);
            quietSelection_ = false;
            if (SameEntry(shownEntry_, shown))
                shownEntry_ = wanted[keep - 1];
        } else if (!shown.isEmpty()) {
            // The profile shown is not the host's any more: its changes go with it, and the
            // default one is chosen with its own values.
            shownEntry_.clear();
            Print().booDirty = false;
            Print().booDirtyProfileAdded = false;
            SelectDefaultEntry(qdpOutputName_);
        }
    }
    ShowProfileState();
}

void frmPrint::ProfilesListed()
{
    PrintState& s = Print();
    if (s.booDirtyProfileAdded && ProfileOnHost(SelectedEntry(qdpOutputName_)))
        s.booDirtyProfileAdded = false;
    RelistProfiles();
}

void frmPrint::ProfilesFromHost()
{
    const QString entry = SelectedEntry(qdpOutputName_);
    if (entry.isEmpty())
        return;
    // Changes the user made since the last save stay; anything else is the host's to say.
    const bool changed = Print().booDirty && !(SameEntry(notSaved_, entry) && edits_ == notSavedEdits_);
    if (!changed)
        GetProfileSettings();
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
    SaveProfileAs(SelectedEntry(qdpOutputName_), NameListIndex(qdpOutputName_) == 0);
}

void frmPrint::SaveProfileAs(const QString& entry, bool blank)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub SaveProfile"), QStringLiteral("()"));
    PrintState& s = Print();
    if (blank) {
        frame.Do(1, [&] {
            shell::MsgBox(QStringLiteral("Can't save a 'blank' profile name - please use NEW first"),
                          shell::OKOnly | shell::Critical, QStringLiteral("Save Profile"));
        });
        return;
    }
    // Refused without a word, as every refused command is.
    if (!MayChange(entry))
        return;
    // The screen holds another profile's values (or the dialog's own) until the entry's come:
    // saved under its name they would replace its own.
    const QByteArray entryKey = entry.isEmpty() || !session::gZRVClass ? QByteArray() : ProfileKey(entry, ProfileUserName());
    if (profileReplies_.Awaited(entryKey)) {
        frame.Do(7, [&] {
            const QString name = rt::Trim(entry.mid(2));
            shell::MsgBox(QStringLiteral("The settings of profile ") + name +
                              (profileReplies_.Missing(entryKey)
                                   ? QStringLiteral(" did not come from the host: nothing was saved.\r\n"
                                                    "Choose the profile again to ask for them.")
                                   : QStringLiteral(" have not come from the host yet: nothing was saved.")),
                          shell::OKOnly | shell::Exclamation, QStringLiteral("Save Profile"));
        });
        return;
    }
    // What is saved is what stays on screen: no answer to an earlier fetch replaces it.
    profileReplies_.Outgrown();
    ShowProfileState();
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
    // The store lists the profile as the host holds it, and the dialog open when the answer
    // comes shows it, whichever opening sent the save. A save the host does not carry out is
    // no save: the dialog that sent it, still open, counts its changes unsaved again; one the
    // host carries out after all (answered late) is a save again.
    const uint64_t command = NextProfileCommand();
    auto answered = [sender = QPointer<frmPrint>(this), entry, command](const QByteArray&, bool accepted, bool late) {
        ProfileCommandAnswered(command, accepted);
        frmPrint* now = LoadedPrintDialog();
        if (!now)
            return;
        if (!accepted && now == sender)
            now->ProfileNotSaved(entry);
        else if (accepted && late)
            now->ProfileSavedLate(entry);
        now->RelistProfiles();
    };
    bool sent = false;
    if (!frame.Do(5, [&] { sent = SendProfileRequest(ProfileSaveEndRequest(), answered); }))
        return;
    if (!sent) {
        // Nothing went: the changes stay unsaved.
        if (ProfileRequestsGo())
            TellHost(QStringLiteral("The printer profile could not be saved on the host."));
        return;
    }
    ProfileCommandSent(command, entry, true);
    frame.Do(6, [&] {
        s.booDirty = false;
        s.booDirtyProfileAdded = false;
        qdpOutputName_->SetInputEnabled(true);
        s.storedNumCopies = ZRVTextBox1_(2)->Text();
    });
    RelistProfiles();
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
    // The store lists the profile as the host holds it: gone while the delete is awaited or
    // once accepted (late too), listed again when the host refuses it or leaves it unanswered;
    // the dialog open when the answer comes shows it, whichever opening sent the delete.
    const uint64_t command = NextProfileCommand();
    auto answered = [command](const QByteArray&, bool accepted, bool) {
        ProfileCommandAnswered(command, accepted);
        if (frmPrint* now = LoadedPrintDialog())
            now->RelistProfiles();
    };
    bool sent = false;
    if (!frame.Do(5, [&] { sent = SendProfileRequest(ProfileDeleteRequest(key), answered); }))
        return false;
    if (!sent) {
        if (ProfileRequestsGo())
            TellHost(QStringLiteral("The printer profile could not be deleted on the host."));
        return false;
    }
    // A new entry of the dialog's deleted is its own no more.
    if (SameEntry(rt::FromCp1252(s.unsavedProfile), entry))
        s.unsavedProfile.clear();
    if (!frame.Do(4, [&] { ProfileCommandSent(command, entry, false); }))
        return false;
    // Its changes go with it: the next entry chosen asks nothing about them.
    if (SameEntry(shownEntry_, entry))
        shownEntry_.clear();
    if (!frame.Do(6, [&] {
            // The question let events run: the entry is looked up again.
            for (int i = 1; i <= qdpOutputName_->ListCount(); ++i)
                if (qdpOutputName_->List(i) == entry) {
                    qdpOutputName_->RemoveItem(i);
                    break;
                }
        }))
        return false;
    if (qdpOutputName_->ListCount() < 1) {
        s.booDirtyProfileAdded = false;
        ShowProfileState();
        return true;
    }
    frame.Do(8, [&] {
        // Cleared first, so that the entry chosen gets its own values.
        s.booDirtyProfileAdded = false;
        SelectDefaultEntry(qdpOutputName_);
    });
    ShowProfileState();
    return true;
}

void frmPrint::ProfileChange()
{
    ProfileChangeOf(qdpOutputName_->ListIndex() < 1 ? QString() : qdpOutputName_->Text());
}

void frmPrint::ProfileChangeOf(const QString& entry)
{
    errortrap::TraceFrame frame(kPrintProfilesForm, QStringLiteral("Sub ProfileChange"), QStringLiteral("()"));
    PrintState& s = Print();
    if (entry.isEmpty())
        return;
    // A global profile without the right: its changes are dropped without a question.
    if (!MayChange(entry)) {
        s.booDirty = false;
        s.booDirtyProfileAdded = false;
        return;
    }
    if (!s.booDirty)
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
        frame.Do(5, [&] { SaveProfileAs(entry, false); });
    } else if (s.booDirtyProfileAdded) {
        // The unsaved new entry goes from the store and the list, and that entry alone;
        // nothing the host holds goes with it.
        frame.Do(6, [&] {
            const bool held = ProfileOnHost(entry);
            DropNewProfile(entry);
            if (held)
                return;
            const bool shown = SameEntry(SelectedEntry(qdpOutputName_), entry);
            for (int i = 1; i <= qdpOutputName_->ListCount(); ++i)
                if (SameEntry(qdpOutputName_->List(i), entry)) {
                    qdpOutputName_->RemoveItem(i);
                    break;
                }
            if (SameEntry(shownEntry_, entry))
                shownEntry_.clear();
            if (!shown || qdpOutputName_->ListCount() < 1)
                return;
            // The profile chosen in its place gets its own values, not the dropped entry's.
            s.booDirty = false;
            s.booDirtyProfileAdded = false;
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
