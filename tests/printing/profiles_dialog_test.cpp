// The print dialog's profile procedures offscreen: the name list and the default choice,
// applying values, the changed-state table, the name dialog and the commands gated by the
// global-profile right. Requests go to a scripted host; message boxes are scripted.
#include "HostFilesTestSupport.h"
#include "LinkFixture.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintProfiles.h"
#include "printing/PrintState.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"

#include <QAction>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using printing::Print;
using testsupport::MsgBoxes;

QByteArray Pad(const QByteArray& text, int width) { return text.leftJustified(width, ' ', true); }
QByteArray HostEntry(const char* entry) { return Pad(entry, 32); }

class ProfileDialogTest : public linktest::LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The test program's scripted boxes, whatever a fixture before left.
        shell::SetMsgBoxHandler([](const shell::MsgBoxCall& call) { return testsupport::MsgBoxes().Handle(call); });
        hostlink::gSocketPVRT = link_.get();
        printing::ResetPrintStateForTesting();
        saved_ = printing::PrintHooks();
        printing::PrintHooksT& h = printing::PrintHooks();
        h.InstalledPrinters = [this] { return installed_; };
        h.CurrentPrinterName = [this] { return current_; };
        h.MakePrinterCurrent = [this](const QString& name) {
            if (!installed_.contains(name))
                return false;
            current_ = name;
            return true;
        };
        h.PrinterFonts = [](const QString&) { return QStringList{QStringLiteral("Mono Sans")}; };
        h.PrintersLoadFast = [this] { return loadFast_; };
        h.gbooGlobalProfiles = [this] { return right_; };
        h.ProcessPrintFiles = [this](bool) { ++printRuns_; };
        printing::InstallPrintDialogPort();
        hostlink::InstallHistory(std::make_unique<hostfilestest::History>(&history_));
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"));
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("PRT"));
        hostlink::HostLinkState& g = hostlink::HostLink();
        g.gFormatFileDescs = {QByteArray(), Pad("Check stock", 30), Pad("", 30), Pad("Check stock", 30)};
        g.gFormatFileNames = {QByteArray(), Pad("CHECKS", 30), Pad("LABELS", 30), Pad("CHK2", 30)};
    }

    void TearDown() override
    {
        if (form_) {
            Print().booDirty = false;
            form_->Unload(controls::FormCode);
        }
        sockettest::PumpUntil([] { return false; }, 20);
        printing::PrintHooks() = saved_;
        hostlink::gSocketPVRT = nullptr;
        LinkTest::TearDown();
    }

    // Loads the dialog over the host's profile list (element 0 added here).
    printing::frmPrint& Open(const std::vector<QByteArray>& entries)
    {
        Print().listedProfiles = {QByteArray()};
        Print().listedProfiles.insert(Print().listedProfiles.end(), entries.begin(), entries.end());
        printing::ProfileListCame();
        form_ = &printing::PrintDialogForm();
        return *form_;
    }

    // The requests of command 13 sent since the last call, in order: a marker request
    // makes sure that everything sent before it has arrived.
    std::vector<hostwire::Request> Sent()
    {
        const QByteArray mark = "MARK" + QByteArray::number(++marks_);
        link_->Send(hostlink::HostRequest::Standard("99", "00", "00").Message(mark));
        sockettest::PumpUntil([&] {
            const auto all = Requests();
            return !all.empty() && linktest::FieldOf(all.back(), "Message") == mark;
        });
        std::vector<hostwire::Request> out;
        int index = 0;
        for (const hostwire::Request& r : Requests())
            if (linktest::FieldOf(r, "cmd") == "13" && index++ >= seen_)
                out.push_back(r);
        seen_ = index;
        return out;
    }
    void Forget() { Sent(); }
    static QString Code(const hostwire::Request& r)
    {
        return QString::fromLatin1(linktest::FieldOf(r, "cmd") + "/" + linktest::FieldOf(r, "OptionIn") + "/" +
                                   linktest::FieldOf(r, "status"));
    }
    static QStringList Codes(const std::vector<hostwire::Request>& rs)
    {
        QStringList out;
        for (const auto& r : rs)
            out << Code(r);
        return out;
    }
    QByteArray Key(const QString& entry) { return printing::ProfileKey(entry, QStringLiteral("JOHN SMITH")); }

    // Answers the name dialog as soon as it is shown: types the name and presses OK (or
    // Cancel).
    void AnswerNameDialog(const QString& name, bool ok = true)
    {
        QTimer::singleShot(0, [this, name, ok] {
            auto* d = qobject_cast<printing::dlgAddProfile*>(controls::FindLoadedForm(QStringLiteral("dlgAddProfile")));
            ASSERT_NE(d, nullptr);
            caption_ = d->Caption();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->qtxtbxProfileName()->MaxLength(), 30);
            d->qtxtbxProfileName()->SetText(name);
            if (ok)
                d->OKButton_Click();
            else
                d->CancelButton_Click();
        });
    }

    // The values reply of the host for one profile.
    void ValuesReply(const std::vector<std::pair<QByteArray, QByteArray>>& pairs)
    {
        Reply(linktest::Header("13", "02", "01"));
        QByteArray text;
        for (const auto& [name, value] : pairs)
            text += printing::ProfileParmRecord(QByteArray(60, 'k'), name, value);
        Reply(linktest::Header("13", "02", "02", 150, int(pairs.size())), text);
        Reply(linktest::Header("13", "02", "03"));
    }

    // The values of the profile chosen come: every fetch still owed is answered, in order.
    // With a value, so that they end unchanged.
    void ValuesCome(printing::frmPrint& f,
                    const std::vector<std::pair<QByteArray, QByteArray>>& pairs = {{Pad("VLM", 30), Pad("1.0", 60)}})
    {
        for (int i = 0; i < 8 && f.ProfileValuesAwaited(); ++i)
            ValuesReply(pairs);
        ASSERT_FALSE(f.ProfileValuesAwaited());
    }

    void MakeDirty(printing::frmPrint& f) { f.ZRVDropList1(2)->SetListIndex(20); }

    // The host answers what it was sent from request `from` on, in order: each fetch with
    // values, each check, and each delete with the next of `deletes` (empty: never). Lists are
    // the test's to answer. The number of deletes met.
    int AnswerInOrder(size_t from, const QList<QByteArray>& deletes)
    {
        Forget();
        int met = 0;
        const auto requests = Requests();
        for (size_t i = from; i < requests.size(); ++i) {
            const QByteArray code = linktest::FieldOf(requests[i], "cmd") + "/" + linktest::FieldOf(requests[i], "OptionIn");
            if (code == "13/04") {
                const QByteArray answer = met < deletes.size() ? deletes[met] : QByteArray();
                ++met;
                if (!answer.isEmpty())
                    Reply(linktest::Header("13", "04", answer));
            } else if (code == "13/02") {
                ValuesReply({{Pad("VLM", 30), Pad("1.0", 60)}});
            } else if (code == "07/01") {
                Reply(linktest::Header("07", "01", "03"), "20260115103000000001");
            }
        }
        sockettest::PumpUntil([] { return false; }, 50);
        return met;
    }
    // The host's list of profiles, as it answers 13/01.
    void ListReply(const QList<QByteArray>& entries)
    {
        Reply(linktest::Header("13", "01", "01"));
        QByteArray text;
        for (const QByteArray& e : entries)
            text += HostEntry(e.constData());
        Reply(linktest::Header("13", "01", "02", 32, int(entries.size())), text);
        Reply(linktest::Header("13", "01", "03"));
    }

    // Nothing asked so far is owed any more: a check answered shows the rest unanswered.
    void Settle()
    {
        link_->SendNewFilesCheck();
        for (int i = 0; i < 8 && !link_->Ledger().Empty(); ++i)
            Reply(linktest::Header("07", "01", "03"), "20260115103000000001");
        ASSERT_TRUE(link_->Ledger().Empty());
    }

    printing::PrintHooksT saved_;
    QPointer<printing::frmPrint> form_;
    QStringList installed_{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    QString current_ = QStringLiteral("Beta");
    int32_t loadFast_ = 0;
    bool right_ = false;
    int printRuns_ = 0;
    QStringList history_;
    int marks_ = 0;
    int seen_ = 0;
    QString caption_;  // of the name dialog, as it was shown
};

TEST_F(ProfileDialogTest, TheListShowsTheChosenTypeInStoredFormAndSelectsTheDefault)
{
    struct Case {
        const char* what;
        QString defaultProfile;  // empty: none stored
        QStringList list;
        int selected;
    };
    const std::vector<QByteArray> store = {HostEntry("G:CHECKS"), HostEntry("G:DISTRICT"), HostEntry("P:Alpha"),
                                           QByteArray(), QByteArray(32, ' '), HostEntry("p:lower"),
                                           HostEntry("P:Beta"), "P:typed"};
    const QStringList privates = {QString::fromLatin1(HostEntry("P:Alpha")), QString::fromLatin1(HostEntry("P:Beta")),
                                  QStringLiteral("P:typed")};
    const QStringList globals = {QString::fromLatin1(HostEntry("G:CHECKS")), QString::fromLatin1(HostEntry("G:DISTRICT"))};
    const Case cases[] = {
        {"nothing stored: private, first", QString(), privates, 1},
        {"stored private, any case", QStringLiteral("p:beta"), privates, 2},
        {"stored entry made in the dialog", QStringLiteral("p:typed"), privates, 3},
        {"stored global", QStringLiteral("g:district"), globals, 2},
        {"stored global that is gone", QStringLiteral("g:old"), globals, 1},
        {"stored private that is gone", QStringLiteral("p:old"), privates, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.defaultProfile.isEmpty())
            registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"));
        else
            registry::SaveSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), QStringLiteral("Profile"),
                                  c.defaultProfile);
        Forget();
        printing::frmPrint& f = Open(store);
        EXPECT_EQ(f.qdpOutputName()->ListAsArray(), c.list);
        EXPECT_EQ(f.qdpOutputName()->ListIndex(), c.selected);
        // Every selection asked the host for the profile; the last one is the shown one.
        const auto sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Code(sent.back()), QStringLiteral("13/02/00"));
        EXPECT_EQ(linktest::FieldOf(sent.back(), "Message"), Key(c.list[c.selected - 1]));
        EXPECT_FALSE(Print().booDirty);
        EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
        f.Unload(controls::FormCode);
    }
    // No entry of the type: nothing selected, nothing asked.
    registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"));
    Forget();
    printing::frmPrint& f = Open({HostEntry("G:ONLY")});
    EXPECT_EQ(f.qdpOutputName()->ListCount(), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ProfileDialogTest, ValuesSelectTheEntriesTheyName)
{
    struct Case {
        const char* what;
        QByteArray name, value;
        int list;           // ZRVDropList1 index; -1 the format list; -2 the copies box
        QString shown;      // the selected text afterwards
        bool dirtyAfter;    // the common ending clears it
    };
    const Case cases[] = {
        {"padded name and value", Pad("FontSize", 30), Pad("10", 60), 2, "10", false},
        {"names are case-sensitive", "fontsize", "10", 2, "8", false},
        {"no match keeps the selection", "VLM", "9.9", 7, "1.0", false},
        {"exact entry, not a prefix", "MarginTop", ".125", 4, ".125", false},
        {"value right-trimmed", "MarginTop", Pad(".12", 60), 4, ".12", false},
        {"leading blanks are kept", "MarginLeft", " .5", 5, ".125", false},
        {"values are case-sensitive", "Orientation", "portrait", 3, "Landscape", false},
        {"orientation", "Orientation", "Portrait", 3, "Portrait", false},
        {"format by description, the last match wins", "FormatFile", Pad("Check stock", 60), -1, "Check stock", false},
        {"format by name", "FormatFile", "LABELS", -1, "LABELS", false},
        {"unknown format leaves the RAW entry", "FormatFile", "Nope", -1,
         "** No format file and bypass Windows printing (RAW) **", false},
        {"copies trimmed into the box", "Copies", Pad("2", 60), -2, "2", false},
        {"printer from the system list", "Printer", "Gamma", 0, "Gamma", false},
        {"printer not listed keeps the current one", "Printer", "Zeta", 0, "Beta", false},
        {"unknown name: only the common ending", "Colour", "Red", 2, "8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current_ = QStringLiteral("Beta");  // choosing a printer makes it current
        printing::frmPrint& f = Open({});
        f.ZRVDLFormat()->SetListIndex(1);  // the drawn entry, so that the RAW reset shows
        MakeDirty(f);
        f.ZRVDropList1(2)->SetListIndex(11);
        ASSERT_TRUE(Print().booDirty);
        f.SetProfileValue(c.name, c.value);
        QString shown;
        if (c.list == -1)
            shown = f.ZRVDLFormat()->Text();
        else if (c.list == -2)
            shown = f.ZRVTextBox1(2)->Text();
        else
            shown = f.ZRVDropList1(c.list)->Text();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Print().booDirty, c.dirtyAfter);
        EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
        if (c.list == -1 && c.shown == "Check stock") {
            EXPECT_EQ(f.ZRVDLFormat()->ListIndex(), 6) << "the later of two equal entries";
        }
        if (c.list == -2) {
            EXPECT_EQ(Print().storedNumCopies, QString::fromLatin1(c.value)) << "all 60 characters kept";
        }
        f.Unload(controls::FormCode);
    }
}

TEST_F(ProfileDialogTest, TheResetSetsTheDefaultsAndKeepsTheChangedState)
{
    printing::frmPrint& f = Open({});
    f.ZRVDropList1(0)->SetListIndex(3);
    f.ZRVDropList1(7)->SetListIndex(5);
    f.ZRVDropList1(3)->SetListIndex(2);
    f.ZRVTextBox1(2)->SetText(QStringLiteral("5"));
    Print().storedNumCopies = QStringLiteral("5");
    Print().booDirty = false;
    f.qdpOutputName()->SetInputEnabled(true);
    f.SetProfileValue("DEFAULT", "DEFAULT");
    EXPECT_EQ(f.ZRVTextBox1(2)->Text(), QStringLiteral("1"));
    EXPECT_EQ(Print().storedNumCopies, QStringLiteral("5"));
    EXPECT_EQ(f.ZRVDropList1(1)->Text(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("4.5"));
    EXPECT_EQ(f.ZRVDropList1(3)->Text(), QStringLiteral("Landscape"));
    EXPECT_EQ(f.ZRVDropList1(4)->Text(), QStringLiteral(".12"));
    EXPECT_EQ(f.ZRVDropList1(5)->Text(), QStringLiteral(".125"));
    EXPECT_EQ(f.ZRVDLFormat()->ListIndex(), printing::kFormatRaw);
    // Printer and line movement stay; the reset's own selections count as changes.
    EXPECT_EQ(f.ZRVDropList1(0)->Text(), QStringLiteral("Gamma"));
    EXPECT_EQ(f.ZRVDropList1(7)->Text(), QStringLiteral(".5"));
    EXPECT_TRUE(Print().booDirty);
    EXPECT_FALSE(f.qdpOutputName()->InputEnabled());
    // "default" in another case is no reset.
    f.SetProfileValue("Default", "DEFAULT");
    EXPECT_FALSE(Print().booDirty);
}

TEST_F(ProfileDialogTest, PrinterValuesWithTheCachedList)
{
    struct Case {
        const char* what;
        QStringList installed;
        QString current;
        QByteArray value;
        QString selected;  // empty: none
        int count;         // entries afterwards
        bool dirtyAfter;
    };
    const QStringList five = {"P1", "P2", "P3", "P4", "P5"};
    const Case cases[] = {
        {"in the cached list", five, "P2", "P3", "P3", 4, false},
        {"installed, not cached: added", five, "P2", Pad("P5", 60), "P5", 5, false},
        {"not installed: the current printer, no common ending", five, "P2", "Zeta", "P2", 4, true},
        {"not installed, current not listed: entry 1", five, "P5", "Zeta", "P1", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadFast_ = 1;
        installed_ = c.installed;
        current_ = c.current;
        const QString prt = QStringLiteral("PRT");
        registry::SaveSetting(QStringLiteral("ZRVTolqa"), prt, QStringLiteral("Count"), QStringLiteral(" 4"));
        for (int i = 1; i <= 4; ++i)
            registry::SaveSetting(QStringLiteral("ZRVTolqa"), prt, QStringLiteral("Name") + QString::number(i),
                                  QStringLiteral("P") + QString::number(i));
        printing::frmPrint& f = Open({});
        ASSERT_EQ(f.ZRVDropList1(0)->ListCount(), 4) << "the cached list";
        MakeDirty(f);
        f.SetProfileValue("Printer", c.value);
        EXPECT_EQ(f.ZRVDropList1(0)->ListCount(), c.count);
        EXPECT_EQ(f.ZRVDropList1(0)->Text(), c.selected);
        EXPECT_EQ(Print().booDirty, c.dirtyAfter);
        EXPECT_EQ(f.qdpOutputName()->InputEnabled(), !c.dirtyAfter);
        Print().booDirty = false;
        f.Unload(controls::FormCode);
    }
}

TEST_F(ProfileDialogTest, ChangedStateRowByRow)
{
    right_ = true;
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO"), HostEntry("G:SHARED")});
    EXPECT_FALSE(Print().booDirty);
    EXPECT_FALSE(Print().booDirtyProfileAdded);
    EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
    enum Flag { F = 0, T = 1, Same = 2 };
    struct Row {
        const char* event;
        std::function<void()> act;
        int boxes;  // scripted Yes answers
        Flag dirty, added, listInput;
    };
    const Row rows[] = {
        {"a settings list changes", [&] { f.ZRVDropList1(3)->SetListIndex(2); }, 0, T, Same, F},
        {"the format changes", [&] { f.ZRVDLFormat()->SetListIndex(1); }, 0, T, Same, F},
        {"the copies differ", [&] { f.ZRVTextBox1(2)->SetText(QStringLiteral("3")); }, 0, T, Same, F},
        {"the delete choice changes nothing", [&] { f.ZRVDropList1(8)->SetListIndex(1); }, 0, Same, Same, Same},
        {"the name dialog adds",
         [&] {
             printing::dlgAddProfile d(f);
             d.AddNewProfile(QStringLiteral("P:NEW"));
         },
         0, Same, T, Same},
        {"a save", [&] { f.SaveProfile(); }, 0, F, F, T},
        {"a value applied", [&] { f.SetProfileValue("VLM", "2.0"); }, 0, F, Same, T},
        {"the reset: its own selections count", [&] { f.SetProfileValue("DEFAULT", "DEFAULT"); }, 0, T, Same, F},
        {"a delete", [&] { f.DeleteProfile(); }, 1, Same, F, Same},
        {"the change check after its question",
         [&] {
             // The profile's own values came, then changed: a Yes saves them.
             ValuesCome(f);
             Print().booDirty = true;
             f.ProfileChange();
         },
         1, F, F, T},
        {"cancel", [&] { f.CancelProfile(); }, 0, F, F, T},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        // Each row starts from the opposite of what it sets.
        Print().booDirty = r.dirty != T;
        Print().booDirtyProfileAdded = r.added != T;
        f.qdpOutputName()->SetInputEnabled(r.listInput != T);
        if (QString::fromLatin1(r.event).startsWith("the change check"))
            Print().booDirty = true;  // the question needs a change
        const bool dirty = Print().booDirty, added = Print().booDirtyProfileAdded;
        const bool input = f.qdpOutputName()->InputEnabled();
        for (int i = 0; i < r.boxes; ++i)
            MsgBoxes().Answer(shell::ResultYes);
        r.act();
        EXPECT_EQ(Print().booDirty, r.dirty == Same ? dirty : r.dirty == T);
        EXPECT_EQ(Print().booDirtyProfileAdded, r.added == Same ? added : r.added == T);
        EXPECT_EQ(f.qdpOutputName()->InputEnabled(), r.listInput == Same ? input : r.listInput == T);
    }
    // The global entry without the right: the check drops the changes without a word.
    right_ = false;
    f.ZRVOptionGroup3()->SetValue(2);
    ASSERT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(HostEntry("G:SHARED")));
    Print().booDirty = true;
    Print().booDirtyProfileAdded = true;
    f.qdpOutputName()->SetInputEnabled(false);
    const size_t boxes = MsgBoxes().Shown().size();
    f.ProfileChange();
    EXPECT_FALSE(Print().booDirty);
    EXPECT_FALSE(Print().booDirtyProfileAdded);
    EXPECT_FALSE(f.qdpOutputName()->InputEnabled()) << "left as it was";
    EXPECT_EQ(MsgBoxes().Shown().size(), boxes);
}

TEST_F(ProfileDialogTest, SavingSendsElevenRequestsWithTheShownTexts)
{
    printing::frmPrint& f = Open({HostEntry("P:LASER")});
    ValuesCome(f);
    f.ZRVDLFormat()->SetListIndex(1);
    f.ZRVDropList1(0)->SetListIndex(3);
    f.ZRVDropList1(2)->SetListIndex(14);
    f.ZRVDropList1(3)->SetListIndex(2);
    f.ZRVDropList1(4)->SetListIndex(4);
    f.ZRVDropList1(5)->SetListIndex(6);
    f.ZRVDropList1(7)->SetListIndex(12);
    f.ZRVTextBox1(2)->SetText(QStringLiteral("3"));
    Forget();
    f.SaveProfile();
    const auto sent = Sent();
    QStringList codes = {"13/03/01"};
    for (int i = 0; i < 9; ++i)
        codes << "13/03/02";
    codes << "13/03/03";
    ASSERT_EQ(Codes(sent), codes);
    EXPECT_EQ(linktest::FieldOf(sent[0], "Message"), "P");
    EXPECT_EQ(linktest::FieldOf(sent[10], "Message"), "Init");
    const QByteArray key = Key(QString::fromLatin1(HostEntry("P:LASER")));
    const std::pair<const char*, const char*> expected[] = {
        {"FormatFile", "** No format file selected **"}, {"Printer", "Gamma"}, {"FontName", "Courier New"},
        {"FontSize", "9.5"}, {"Orientation", "Portrait"}, {"MarginTop", ".25"}, {"MarginLeft", ".5"},
        {"Copies", "3"}, {"VLM", "1.2"}};
    for (int i = 0; i < 9; ++i) {
        const hostwire::Request& r = sent[size_t(i) + 1];
        EXPECT_EQ(linktest::FieldOf(r, "Message"), printing::ProfileParmRecord(key, expected[i].first, expected[i].second));
        EXPECT_EQ(linktest::FieldOf(r, "RecordCount"), "0001");
        EXPECT_EQ(linktest::FieldOf(r, "Encrypt"), "N");
    }
    for (size_t i : {size_t(0), size_t(10)})
        EXPECT_EQ(linktest::FieldOf(sent[i], "RecordCount"), "") << "the count goes with the parameters only";
    EXPECT_EQ(Print().storedNumCopies, QStringLiteral("3"));
    EXPECT_FALSE(Print().booDirty);
}

TEST_F(ProfileDialogTest, SavingWithAnEmptyListIsTold)
{
    printing::frmPrint& f = Open({});
    Forget();
    MsgBoxes().Answer(shell::ResultOK);
    f.SaveProfile();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Can't save a 'blank' profile name - please use NEW first"));
    EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Save Profile"));
    EXPECT_EQ(MsgBoxes().Shown()[0].icon, int(shell::Critical));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ProfileDialogTest, NewProfileIsAddedSelectedAndSavedWithoutAFetch)
{
    printing::frmPrint& f = Open({HostEntry("P:LASER")});
    f.ZRVDropList1(2)->SetListIndex(20);  // a change: the question comes first
    Forget();
    MsgBoxes().Answer(shell::ResultNo);
    AnswerNameDialog(QStringLiteral("laser"));  // another case is another profile
    f.NewProfile();
    EXPECT_EQ(caption_, QStringLiteral("Add Private Profile Name"));
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Changes were made to profile, would you like to save changes?"));
    EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Save Profile Changes"));
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(),
              (QStringList{QString::fromLatin1(HostEntry("P:LASER")), QStringLiteral("P:laser")}));
    EXPECT_EQ(f.qdpOutputName()->ListIndex(), 2);
    EXPECT_EQ(Print().gProfileNames.back(), "P:laser");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 11u) << Codes(sent).join(",").toStdString();
    EXPECT_EQ(Code(sent[0]), QStringLiteral("13/03/01"));
    EXPECT_EQ(linktest::FieldOf(sent[4], "Message"),
              printing::ProfileParmRecord(Key(QStringLiteral("P:laser")), "FontSize", "12.5"));
    EXPECT_FALSE(Print().booDirtyProfileAdded);
    EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
    EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("dlgAddProfile")), nullptr);
}

TEST_F(ProfileDialogTest, TheNameDialogsRoads)
{
    struct Case {
        const char* what;
        QString typed;
        bool ok;
        std::vector<int> answers;  // overwrite, then delete
        QStringList codes;         // requests after the dialog
        QStringList list;
    };
    const QString laser = QString::fromLatin1(HostEntry("P:LASER"));
    const QString other = QString::fromLatin1(HostEntry("P:OTHER"));
    QStringList save = {"13/03/01"};
    for (int i = 0; i < 9; ++i)
        save << "13/03/02";
    save << "13/03/03";
    const Case cases[] = {
        {"blank name", QStringLiteral("   "), true, {}, {}, {laser, other}},
        {"cancel", QStringLiteral("NEW"), false, {}, {}, {laser, other}},
        {"overwrite no: only selects", QStringLiteral("LASER"), true, {shell::ResultNo}, {"13/02/00"}, {laser, other}},
        {"overwrite yes, delete no: stops", QStringLiteral("LASER"), true, {shell::ResultYes, shell::ResultNo},
         {"13/02/00"}, {laser, other}},
        {"overwrite yes, delete yes", QStringLiteral("LASER"), true, {shell::ResultYes, shell::ResultYes},
         QStringList{"13/02/00", "13/04/01", "13/02/00"} + save, {laser, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printing::frmPrint& f = Open({HostEntry("P:LASER"), HostEntry("P:OTHER")});
        f.qdpOutputName()->SetListIndex(2);
        Forget();
        for (int a : c.answers)
            MsgBoxes().Answer(a);
        AnswerNameDialog(c.typed, c.ok);
        f.NewProfile();
        const auto sent = Sent();
        EXPECT_EQ(Codes(sent), c.codes);
        EXPECT_EQ(f.qdpOutputName()->ListAsArray(), c.list);
        if (!c.answers.empty()) {
            EXPECT_EQ(MsgBoxes().Shown()[0].prompt,
                      QStringLiteral("Profile Name Already Exists. Would you like to overwrite existing profile?"));
            EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Profile Name Exists"));
            EXPECT_EQ(f.qdpOutputName()->Text().trimmed(), QStringLiteral("P:LASER"));
        }
        if (c.answers.size() == 2) {
            EXPECT_EQ(MsgBoxes().Shown()[1].prompt, QStringLiteral("Really Delete Profile?"));
            EXPECT_EQ(MsgBoxes().Shown()[1].title, QStringLiteral("Delete Profile"));
        }
        // The store keeps one live entry per name.
        int live = 0;
        for (const QByteArray& e : Print().gProfileNames)
            live += e.trimmed() == "P:LASER" ? 1 : 0;
        EXPECT_EQ(live, 1);
        MsgBoxes().Reset();
        f.Unload(controls::FormCode);
    }
}

TEST_F(ProfileDialogTest, DeletingTakesTheEntryOutOfTheStoreAndSelectsTheDefault)
{
    registry::SaveSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), QStringLiteral("Profile"),
                          QStringLiteral("p:two"));
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
    ASSERT_EQ(f.qdpOutputName()->ListIndex(), 2);
    Forget();
    MsgBoxes().Answer(shell::ResultNo);
    EXPECT_FALSE(f.DeleteProfile());
    EXPECT_TRUE(Sent().empty());
    MsgBoxes().Answer(shell::ResultYes);
    EXPECT_TRUE(f.DeleteProfile());
    auto sent = Sent();
    ASSERT_EQ(Codes(sent), (QStringList{"13/04/01", "13/02/00"}));
    EXPECT_EQ(linktest::FieldOf(sent[0], "Message"), Key(QString::fromLatin1(HostEntry("P:TWO"))));
    EXPECT_EQ(linktest::FieldOf(sent[1], "Message"), Key(QString::fromLatin1(HostEntry("P:ONE"))));
    EXPECT_EQ(Print().gProfileNames, (std::vector<QByteArray>{QByteArray(), HostEntry("P:ONE")}));
    // The only entry: the list ends empty and nothing is fetched.
    MsgBoxes().Answer(shell::ResultYes);
    EXPECT_TRUE(f.DeleteProfile());
    EXPECT_EQ(Codes(Sent()), QStringList{"13/04/01"});
    EXPECT_EQ(f.qdpOutputName()->ListCount(), 0);
    EXPECT_FALSE(f.DeleteProfile()) << "nothing selected";
}

TEST_F(ProfileDialogTest, TypeSwitchAsksAboutTheOldEntryAndSavesItUnderItsOwnOwner)
{
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "with the right" : "without the right");
        right_ = right;
        printing::frmPrint& f = Open({HostEntry("G:SHARED"), HostEntry("P:MINE")});
        ASSERT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(HostEntry("P:MINE")));
        ValuesCome(f);
        MakeDirty(f);
        Forget();
        MsgBoxes().Answer(shell::ResultYes);
        f.ZRVOptionGroup3()->SetValue(2);
        auto sent = Sent();
        ASSERT_GE(sent.size(), 12u) << Codes(sent).join(",").toStdString();
        EXPECT_EQ(linktest::FieldOf(sent[0], "Message"), "P") << "the private entry's own type";
        EXPECT_TRUE(linktest::FieldOf(sent[1], "Message").startsWith(Key(QString::fromLatin1(HostEntry("P:MINE")))));
        EXPECT_EQ(Code(sent[11]), QStringLiteral("13/02/00")) << "then the global entry is loaded";
        EXPECT_EQ(f.qdpOutputName()->ListAsArray(), QStringList{QString::fromLatin1(HostEntry("G:SHARED"))});
        ValuesCome(f, {{Pad("VLM", 30), Pad("1.0", 60)}});  // the global entry's own values
        for (QAction* a : {f.mnuSave(), f.mnuNew(), f.mnuDelete(), f.tbrPrintButton(1), f.tbrPrintButton(3),
                           f.tbrPrintButton(8)})
            EXPECT_EQ(a->isEnabled(), right) << a->objectName().toStdString();
        for (QAction* a : {f.mnuCancel(), f.mnuPrint(), f.tbrPrintButton(2), f.tbrPrintButton(5)})
            EXPECT_TRUE(a->isEnabled());
        if (right) {
            // A new global profile: its own caption, its own type letter.
            Forget();
            AnswerNameDialog(QStringLiteral("Team"));
            f.NewProfile();
            EXPECT_EQ(caption_, QStringLiteral("Add Global Profile Name"));
            EXPECT_EQ(f.qdpOutputName()->Text(), QStringLiteral("G:Team"));
            sent = Sent();
            ASSERT_EQ(sent.size(), 11u);
            EXPECT_EQ(linktest::FieldOf(sent[0], "Message"), "G");
            EXPECT_TRUE(linktest::FieldOf(sent[1], "Message").startsWith(Key(QStringLiteral("G:Team"))));
        }
        // Back to private: a change of the global entry is asked about only with the right.
        MakeDirty(f);
        if (right)
            MsgBoxes().Answer(shell::ResultNo);
        const size_t boxes = MsgBoxes().Shown().size();
        f.ZRVOptionGroup3()->SetValue(1);
        EXPECT_EQ(MsgBoxes().Shown().size(), boxes + (right ? 1 : 0));
        EXPECT_FALSE(Print().booDirty);
        ValuesCome(f, {{Pad("VLM", 30), Pad("1.0", 60)}});  // the private entry's own values
        for (QAction* a : {f.mnuSave(), f.mnuNew(), f.mnuDelete(), f.tbrPrintButton(1), f.tbrPrintButton(3),
                           f.tbrPrintButton(8)})
            EXPECT_TRUE(a->isEnabled());
        MsgBoxes().Reset();
        f.Unload(controls::FormCode);
    }
}

TEST_F(ProfileDialogTest, GlobalCommandsAreRefusedOnEveryRoadWithoutTheRight)
{
    registry::SaveSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), QStringLiteral("Profile"),
                          QStringLiteral("g:shared"));
    printing::frmPrint& f = Open({HostEntry("G:SHARED"), HostEntry("G:OTHER"), HostEntry("P:MINE")});
    ASSERT_EQ(f.ZRVOptionGroup3()->Value(), 2);
    ASSERT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(HostEntry("G:SHARED")));
    for (QAction* a : {f.mnuSave(), f.mnuNew(), f.mnuDelete(), f.tbrPrintButton(1), f.tbrPrintButton(3), f.tbrPrintButton(8)})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    MakeDirty(f);
    Forget();
    // Menu and toolbar handlers called whatever their state, and the procedures themselves:
    // nothing is asked, nothing is sent, nothing changes.
    const std::function<void()> roads[] = {
        [&] { f.mnuSave_Click(); },          [&] { f.mnuNew_Click(); },    [&] { f.mnuDelete_Click(); },
        [&] { f.tbrPrint_ButtonClick(1); }, [&] { f.tbrPrint_ButtonClick(3); },
        [&] { f.tbrPrint_ButtonClick(8); }, [&] { f.SaveProfile(); },     [&] { f.DeleteProfile(); },
        [&] { f.NewProfile(); },
    };
    for (const auto& road : roads)
        road();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(f.qdpOutputName()->ListCount(), 2);
    EXPECT_EQ(Print().gProfileNames.size(), 4u);
    EXPECT_EQ(controls::FindLoadedForm(QStringLiteral("dlgAddProfile")), nullptr);

    // The keys: inert on the global entry, working on a private one.
    f.Show(false);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_F9);
    QTest::keyClick(&f, Qt::Key_F6, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_TRUE(Sent().empty());
    f.ZRVOptionGroup3()->SetValue(1);
    ASSERT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(HostEntry("P:MINE")));
    ValuesCome(f);
    Forget();
    QTest::keyClick(&f, Qt::Key_F9);
    EXPECT_EQ(Sent().size(), 11u) << "F9 saves the private entry";
    MsgBoxes().Answer(shell::ResultNo);
    QTest::keyClick(&f, Qt::Key_F8, Qt::ControlModifier);
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Really Delete Profile?"));
}

TEST_F(ProfileDialogTest, CancelReloadsAndCloseOrPrintAskFirst)
{
    printing::frmPrint& f = Open({HostEntry("P:ONE")});
    Forget();
    f.mnuCancel_Click();
    auto sent = Sent();
    ASSERT_EQ(Codes(sent), QStringList{"13/02/00"}) << "even without a change";
    // The profile's values come: the settings are its own, and the user's to change.
    EXPECT_FALSE(f.Frame3()->isEnabled()) << "no values under its name before its own come";
    ValuesReply({});  // the opening's fetch
    EXPECT_FALSE(f.Frame3()->isEnabled()) << "the opening's values are not the ones asked for now";
    Reply(linktest::Header("07", "01", "03"), "20260115103000000001");
    ValuesReply({});
    EXPECT_TRUE(f.Frame3()->isEnabled());
    MakeDirty(f);
    f.tbrPrint_ButtonClick(2);
    EXPECT_EQ(Codes(Sent()), QStringList{"13/02/00"});
    EXPECT_FALSE(Print().booDirty);
    EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
    ValuesReply({});

    // Print with a change: the question, then the print whatever the answer.
    MakeDirty(f);
    MsgBoxes().Answer(shell::ResultNo);
    f.mnuPrint_Click();
    EXPECT_EQ(printRuns_, 1);
    EXPECT_EQ(MsgBoxes().Shown().size(), 1u);
    MakeDirty(f);
    MsgBoxes().Answer(shell::ResultYes);
    f.tbrPrint_ButtonClick(5);
    EXPECT_EQ(printRuns_, 2);
    EXPECT_EQ(Codes(Sent()).count("13/03/02"), 9) << "saved before printing";

    // Closing with a change asks too, and closes.
    MakeDirty(f);
    MsgBoxes().Answer(shell::ResultNo);
    f.mnuClose_Click();
    EXPECT_EQ(MsgBoxes().Shown().size(), 3u);
    EXPECT_FALSE(f.IsLoaded());
}

TEST_F(ProfileDialogTest, NoForAnUnsavedNewEntryDropsIt)
{
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
    f.qdpOutputName()->SetListIndex(2);
    printing::dlgAddProfile d(f);
    d.AddNewProfile(QStringLiteral("P:NEW"));
    ASSERT_EQ(f.qdpOutputName()->Text(), QStringLiteral("P:NEW"));
    MakeDirty(f);
    Forget();
    MsgBoxes().Answer(shell::ResultNo);
    f.ProfileChange();
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(),
              (QStringList{QString::fromLatin1(HostEntry("P:ONE")), QString::fromLatin1(HostEntry("P:TWO"))}));
    EXPECT_EQ(f.qdpOutputName()->ListIndex(), 1);
    EXPECT_EQ(Print().gProfileNames, (std::vector<QByteArray>{QByteArray(), HostEntry("P:ONE"), HostEntry("P:TWO")}));
    EXPECT_FALSE(Print().booDirtyProfileAdded);
    // The default entry chosen in its place gets its own values, not the dropped entry's.
    const auto sent = Sent();
    ASSERT_EQ(Codes(sent), QStringList{"13/02/00"});
    EXPECT_EQ(linktest::FieldOf(sent[0], "Message"), Key(QString::fromLatin1(HostEntry("P:ONE"))));
}

TEST_F(ProfileDialogTest, ValuesRepliesReachTheLoadedDialog)
{
    printing::frmPrint& f = Open({HostEntry("P:ONE")});
    ValuesReply({{Pad("FontSize", 30), Pad("12", 60)}, {Pad("Copies", 30), Pad("4", 60)}, {Pad("VLM", 30), Pad(".8", 60)}});
    EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("12"));
    EXPECT_EQ(f.ZRVTextBox1(2)->Text(), QStringLiteral("4"));
    EXPECT_EQ(f.ZRVDropList1(7)->Text(), QStringLiteral(".8"));
    EXPECT_FALSE(Print().booDirty);
    // A reply with no pairs (to a fetch asked again) leaves the reset's changed state.
    f.CancelProfile();
    ValuesReply({});
    EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("4.5"));
    EXPECT_TRUE(Print().booDirty);
}

TEST_F(ProfileDialogTest, OnlyTheAnswerToTheFetchThatStillCountsReachesTheScreen)
{
    // Opening fetches "P:ONE"; then something happens before the host answers; then two
    // answers arrive, the first with font size 12, the second with 10. An answer no fetch is
    // waiting for (the second, when only one fetch went) answers nothing.
    struct Case {
        const char* what;
        std::function<void(printing::frmPrint&)> before;
        QString afterFirst, afterSecond;  // the font size shown after each answer
    };
    const Case cases[] = {
        {"nothing in between: the answer is shown", [](printing::frmPrint&) {}, "12", "12"},
        {"another entry chosen: the late answer for the first is passed over",
         [](printing::frmPrint& f) { f.qdpOutputName()->SetListIndex(2); }, "8", "10"},
        {"cancel asks again: only the newer answer counts", [](printing::frmPrint& f) { f.CancelProfile(); }, "8",
         "10"},
        {"the host refused the first fetch: the answer to the next one counts",
         [this](printing::frmPrint& f) {
             Reply(linktest::Header("13", "02", "04"));
             f.CancelProfile();
         },
         "12", "12"},
        {"a save while they are on their way is refused: the answer is shown",
         [](printing::frmPrint& f) {
             MsgBoxes().Answer(shell::ResultOK);
             f.SaveProfile();
         },
         "12", "12"},
        {"a new entry selected: it keeps the screen",
         [](printing::frmPrint& f) {
             printing::dlgAddProfile d(f);
             d.AddNewProfile(QStringLiteral("P:NEW"));
         },
         "8", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ASSERT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("8"));
        c.before(f);
        const QString selected = f.qdpOutputName()->Text();
        ValuesReply({{Pad("FontSize", 30), Pad("12", 60)}});
        EXPECT_EQ(f.ZRVDropList1(2)->Text(), c.afterFirst);
        ValuesReply({{Pad("FontSize", 30), Pad("10", 60)}});
        EXPECT_EQ(f.ZRVDropList1(2)->Text(), c.afterSecond);
        EXPECT_EQ(f.qdpOutputName()->Text(), selected);
        EXPECT_FALSE(Print().booDirty);
        EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
        Print().booDirtyProfileAdded = false;
        f.Unload(controls::FormCode);
    }

    // Another choice while an answer is still arriving: the rest of it stays out. A save
    // then is refused (the values are still on their way): the rest comes in.
    const std::pair<std::function<void(printing::frmPrint&)>, QString> midway[] = {
        {[](printing::frmPrint& f) {
             MsgBoxes().Answer(shell::ResultOK);
             f.SaveProfile();
         },
         "2.0"},
        {[](printing::frmPrint& f) { f.qdpOutputName()->SetListIndex(2); }, "1.0"},
    };
    for (const auto& [act, vlm] : midway) {
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        f.ProfileValueReceived("DEFAULT", "DEFAULT");
        f.ProfileValueReceived(Pad("FontSize", 30), Pad("12", 60));
        act(f);
        f.ProfileValueReceived(Pad("VLM", 30), Pad("2.0", 60));
        EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("12"));
        EXPECT_EQ(f.ZRVDropList1(7)->Text(), vlm);
        f.Unload(controls::FormCode);
    }
}

// The host drops the fetch of the profile shown first; the user chooses another. The check
// sent between the two fetches tells the answers apart: the profile chosen shows its own
// values, not the ones on screen before.
TEST_F(ProfileDialogTest, AFetchTheHostDropsLeavesTheNextChoiceItsOwnValues)
{
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
    ASSERT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("8"));
    f.qdpOutputName()->SetListIndex(2);
    ASSERT_EQ(Codes(Sent()), (QStringList{"13/02/00", "13/02/00"}));
    // The check's answer comes first (the first fetch never will), then the second fetch's.
    Reply(linktest::Header("07", "01", "03"), "20260115103000000001");
    ValuesReply({{Pad("FontSize", 30), Pad("10", 60)}, {Pad("MarginTop", 30), Pad(".25", 60)}});
    EXPECT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(HostEntry("P:TWO")));
    EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("10"));
    EXPECT_EQ(f.ZRVDropList1(4)->Text(), QStringLiteral(".25"));
    EXPECT_FALSE(Print().booDirty);
}

// A save or a delete the host does not carry out, refused or never answered (nothing for the
// connection wait time), is told, and what the dialog showed as done is taken back: the saved
// profile counts as changed again, the deleted one is listed again, in the store as well.
// Should the host's acceptance then come late, it is done after all: the profile counts as
// saved again, the deleted one leaves the list and the store again, told once each; a late
// refusal adds nothing.
TEST_F(ProfileDialogTest, ASaveOrDeleteTheHostDoesNotCarryOutIsTakenBack)
{
    enum class Road { Refused, Silent, AcceptedLate, RefusedLate };
    for (Road road : {Road::Refused, Road::Silent, Road::AcceptedLate, Road::RefusedLate}) {
        SCOPED_TRACE(road == Road::Refused ? "refused" : road == Road::Silent ? "never answered"
                     : road == Road::AcceptedLate                              ? "accepted late"
                                                                               : "refused late");
        const bool silent = road != Road::Refused;
        history_.clear();
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ValuesReply({});
        MakeDirty(f);
        std::optional<rt::ScopedTestClock> clock;
        if (silent) {
            clock.emplace();
            (*clock)->SetAdvanceOnPump(false);
        }
        auto late = [&](const QByteArray& option) {
            if (road == Road::AcceptedLate)
                Reply(linktest::Header("13", option, "03"));
            else if (road == Road::RefusedLate)
                Reply(linktest::Header("13", option, "04"));
            sockettest::PumpUntil([] { return false; }, 50);
        };
        f.SaveProfile();
        EXPECT_FALSE(Print().booDirty);
        if (silent)
            (*clock)->Advance(31 * 1000);
        else
            Reply(linktest::Header("13", "03", "04"));
        EXPECT_TRUE(sockettest::PumpUntil([] { return Print().booDirty; }, 5000)) << "counted unsaved again";
        late("03");
        EXPECT_EQ(Print().booDirty, road != Road::AcceptedLate) << "saved after all";

        Print().booDirty = false;
        const QString entry = f.qdpOutputName()->Text();
        MsgBoxes().Answer(shell::ResultYes);
        ASSERT_TRUE(f.DeleteProfile());
        ASSERT_FALSE(f.qdpOutputName()->ListAsArray().contains(entry));
        if (silent)
            (*clock)->Advance(31 * 1000);
        else
            Reply(linktest::Header("13", "04", "04"));
        EXPECT_TRUE(sockettest::PumpUntil([&] { return f.qdpOutputName()->ListAsArray().contains(entry); }, 5000))
            << "listed again";
        late("04");
        bool stored = false;
        for (const QByteArray& e : Print().gProfileNames)
            stored = stored || e == entry.toLatin1();
        EXPECT_EQ(stored, road != Road::AcceptedLate);
        EXPECT_EQ(f.qdpOutputName()->ListAsArray().contains(entry), road != Road::AcceptedLate) << "deleted after all";
        EXPECT_EQ(history_.filter(QStringLiteral("after all: the host answered late.")).size(),
                  road == Road::AcceptedLate ? 2 : 0)
            << history_.join(" | ").toStdString();
        clock.reset();
        f.Unload(controls::FormCode);
        Print().booDirty = false;
        Print().booDirtyProfileAdded = false;
        Settle();
    }
}

// The chosen profile's values are the only ones shown and printed under its name. While they
// are on their way the settings are off and say so; once the host is known not to have sent
// them (its wait ended) they stay off, the user is told, and Print prints nothing. Should they
// come late, while the profile is still the one chosen and untouched, they fill the dialog,
// the user is told, and Print prints with them; another profile's values never show.
TEST_F(ProfileDialogTest, AProfileWhoseValuesHaveNotComeShowsAndPrintsNoOtherProfilesValues)
{
    struct Case {
        const char* name;
        bool firstLate;   // the opening's fetch (P:ONE) is left unanswered as well, then comes late
        bool secondComes; // P:TWO's values come late (else never)
    };
    const Case cases[] = {
        {"the first late, then the second late", true, true},
        {"the second late", false, true},
        {"the second dropped", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_.clear();
        printRuns_ = 0;
        rt::ScopedTestClock clock;
        clock->SetAdvanceOnPump(false);
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        if (!c.firstLate)
            ValuesReply({{Pad("FontSize", 30), Pad("12", 60)}, {Pad("Copies", 30), Pad("3", 60)}});
        f.qdpOutputName()->SetListIndex(2);
        EXPECT_FALSE(f.Frame3()->isEnabled());
        EXPECT_TRUE(f.lblPrintPage()->text().contains("Getting the settings of profile TWO")) << f.lblPrintPage()->text().toStdString();
        clock->Advance(31 * 1000);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return f.lblPrintPage()->text().contains("did not come"); }, 5000))
            << f.lblPrintPage()->text().toStdString();
        EXPECT_FALSE(f.Frame3()->isEnabled());
        // Print prints nothing under its name that is not its own.
        MsgBoxes().Answer(shell::ResultOK);
        f.mnuPrint_Click();
        EXPECT_EQ(printRuns_, 0);
        ASSERT_FALSE(MsgBoxes().Shown().empty());
        EXPECT_TRUE(MsgBoxes().Shown().back().prompt.startsWith("The settings of profile TWO did not come from the host"))
            << MsgBoxes().Shown().back().prompt.toStdString();
        MsgBoxes().Reset();
        if (c.firstLate)
            ValuesReply({{Pad("FontSize", 30), Pad("12", 60)}, {Pad("Copies", 30), Pad("3", 60)}});
        if (c.firstLate) {
            EXPECT_NE(f.ZRVDropList1(2)->Text(), QStringLiteral("12")) << "the first profile's late values never show";
        }
        Reply(linktest::Header("07", "01", "03"), "20260115103000000001");
        if (c.secondComes) {
            ValuesReply({{Pad("FontSize", 30), Pad("10", 60)}, {Pad("MarginTop", 30), Pad(".25", 60)}});
            EXPECT_TRUE(f.Frame3()->isEnabled());
            EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("10"));
            EXPECT_TRUE(f.lblPrintPage()->text().contains("came from the host late"));
            EXPECT_EQ(history_.filter("came from the host late").size(), 1);
            f.mnuPrint_Click();
            EXPECT_EQ(printRuns_, 1);
            EXPECT_EQ(Print().Settings.FontSize, QStringLiteral("10"));
            EXPECT_EQ(Print().Settings.MarginTop, QStringLiteral(".25"));
        } else {
            EXPECT_FALSE(f.Frame3()->isEnabled());
        }
        EXPECT_TRUE(MsgBoxes().Shown().empty());
        f.Unload(controls::FormCode);
        Print().booDirty = false;
        Settle();
    }
}

// While the chosen profile's values are on their way, or did not come, the screen holds
// another profile's: nothing saves it under the chosen name. Save is not offered on any road
// (its key, menu and button), and the handler, reached anyway, refuses and says why. Once its
// own values come, Save saves them.
TEST_F(ProfileDialogTest, NothingSavesAProfileWhoseValuesHaveNotCome)
{
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
    ValuesCome(f, {{Pad("FontSize", 30), Pad("12", 60)}});
    f.Show(false);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.qdpOutputName()->SetListIndex(2);
    struct State {
        const char* what;
        QString told;
    };
    const State states[] = {
        {"on their way", QStringLiteral("The settings of profile TWO have not come from the host yet: nothing was saved.")},
        {"did not come", QStringLiteral("The settings of profile TWO did not come from the host: nothing was saved.\r\n"
                                        "Choose the profile again to ask for them.")},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        ASSERT_TRUE(f.ProfileValuesAwaited());
        EXPECT_FALSE(f.mnuSave()->isEnabled());
        EXPECT_FALSE(f.tbrPrintButton(1)->isEnabled());
        Forget();
        QTest::keyClick(&f, Qt::Key_F9);
        f.mnuSave()->trigger();
        f.tbrPrintButton(1)->trigger();
        EXPECT_TRUE(MsgBoxes().Shown().empty()) << "offered";
        const std::function<void()> handlers[] = {[&] { f.mnuSave_Click(); }, [&] { f.tbrPrint_ButtonClick(1); },
                                                  [&] { f.SaveProfile(); }};
        for (const auto& handler : handlers) {
            MsgBoxes().Answer(shell::ResultOK);
            handler();
        }
        ASSERT_EQ(MsgBoxes().Shown().size(), 3u);
        for (const shell::MsgBoxCall& box : MsgBoxes().Shown()) {
            EXPECT_EQ(box.prompt, state.told);
            EXPECT_EQ(box.title, QStringLiteral("Save Profile"));
        }
        EXPECT_EQ(Codes(Sent()), QStringList()) << "saved";
        MsgBoxes().Reset();
        // The fetch's wait ends.
        clock->Advance(31 * 1000);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return f.lblPrintPage()->text().contains("did not come"); }, 5000));
    }
    // Its own values come late: Save is offered, and saves them.
    ValuesReply({{Pad("FontSize", 30), Pad("10", 60)}});
    ASSERT_FALSE(f.ProfileValuesAwaited());
    EXPECT_TRUE(f.mnuSave()->isEnabled());
    EXPECT_TRUE(f.tbrPrintButton(1)->isEnabled());
    QTest::keyClick(&f, Qt::Key_F9);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 11u) << Codes(sent).join(",").toStdString();
    EXPECT_EQ(linktest::FieldOf(sent[4], "Message"),
              printing::ProfileParmRecord(Key(QString::fromLatin1(HostEntry("P:TWO"))), "FontSize", "10"));
}

// A fetch the host answers with its failure, or one that could not be sent, is told at once as
// values that did not come: the settings stay off, and Print refuses, told, without waiting.
TEST_F(ProfileDialogTest, AFetchRefusedOrNotSentEndsItsWaitAtOnceTold)
{
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "refused by the host" : "not sent");
        printRuns_ = 0;
        history_.clear();
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ValuesCome(f);
        // A link that was never connected sends nothing.
        hostlink::CSocketPVRT unconnected;
        if (!sent)
            hostlink::gSocketPVRT = &unconnected;
        f.qdpOutputName()->SetListIndex(2);
        hostlink::gSocketPVRT = link_.get();
        if (sent)
            Reply(linktest::Header("13", "02", "04"));
        ASSERT_EQ(f.lblPrintPage()->text(),
                  QStringLiteral("The settings of profile TWO did not come from the host: choose it again to ask for them."));
        EXPECT_FALSE(f.Frame3()->isEnabled());
        if (sent) {
            EXPECT_EQ(history_.filter(QStringLiteral("The printer profile's settings did not come: the host could not send them."))
                          .size(),
                      1)
                << history_.join(" | ").toStdString();
        }
        MsgBoxes().Answer(shell::ResultOK);
        f.mnuPrint_Click();
        EXPECT_EQ(printRuns_, 0);
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_TRUE(MsgBoxes().Shown()[0].prompt.startsWith(
            QStringLiteral("The settings of profile TWO did not come from the host: nothing was printed.")));
        MsgBoxes().Reset();
        // Asked again, they come.
        f.CancelProfile();
        ValuesCome(f);
        EXPECT_TRUE(f.Frame3()->isEnabled());
        f.Unload(controls::FormCode);
        Print().booDirty = false;
        Settle();
    }
}

// The dialog closed and opened again while a save or delete was on its way: its answer shows
// in the dialog open now, whichever opening sent it. Once it is in, that dialog lists the
// host's profiles in the host's order, and the entry it shows gets its own values.
TEST_F(ProfileDialogTest, AnAnswerShowsInTheDialogOpenedSince)
{
    enum class Sent { NewSave, Save, Delete };
    enum class Answer { Refused, Unanswered, AcceptedLate };
    struct Case {
        const char* what;
        Sent sent;
        Answer answer;
        QList<QByteArray> listed;  // by the host, in its order
    };
    const QList<QByteArray> both = {"P:ONE", "P:TWO"};
    const Case cases[] = {
        {"a new profile's save refused", Sent::NewSave, Answer::Refused, both},
        {"a new profile's save unanswered", Sent::NewSave, Answer::Unanswered, both},
        {"a new profile's save accepted late", Sent::NewSave, Answer::AcceptedLate, {"P:NEW", "P:ONE", "P:TWO"}},
        {"a save refused", Sent::Save, Answer::Refused, both},
        {"a save unanswered", Sent::Save, Answer::Unanswered, both},
        {"a save accepted late", Sent::Save, Answer::AcceptedLate, both},
        {"a delete refused", Sent::Delete, Answer::Refused, both},
        {"a delete unanswered", Sent::Delete, Answer::Unanswered, both},
        {"a delete accepted late", Sent::Delete, Answer::AcceptedLate, {"P:TWO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::ScopedTestClock clock;
        clock->SetAdvanceOnPump(false);
        QPointer<printing::frmPrint> first = &Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ValuesCome(*first);
        const QByteArray option = c.sent == Sent::Delete ? "04" : "03";
        switch (c.sent) {
        case Sent::NewSave: {
            printing::dlgAddProfile name(*first);
            name.AddNewProfile(QStringLiteral("P:NEW"));
            first->SaveProfile();
            break;
        }
        case Sent::Save:
            MakeDirty(*first);
            first->SaveProfile();
            break;
        case Sent::Delete:
            MsgBoxes().Answer(shell::ResultYes);
            ASSERT_TRUE(first->DeleteProfile());
            break;
        }
        first->Unload(controls::FormCode);
        ASSERT_FALSE(controls::IsLoaded(first));
        form_ = &printing::PrintDialogForm();
        printing::frmPrint& now = *form_;
        ASSERT_NE(&now, first.data());
        if (c.answer == Answer::Refused) {
            Reply(linktest::Header("13", option, "04"));
        } else {
            clock->Advance(31 * 1000);
            ASSERT_TRUE(sockettest::PumpUntil(
                [&] { return !history_.filter(QStringLiteral("the host sent nothing for")).isEmpty(); }, 5000));
            if (c.answer == Answer::AcceptedLate)
                Reply(linktest::Header("13", option, "03"));
        }
        ValuesCome(now);
        QStringList listed;
        for (const QByteArray& e : c.listed)
            listed << QString::fromLatin1(e);
        QStringList shown;
        for (const QString& e : now.qdpOutputName()->ListAsArray())
            shown << e.trimmed();
        EXPECT_EQ(shown, listed);
        EXPECT_TRUE(listed.contains(now.qdpOutputName()->Text().trimmed()));
        EXPECT_FALSE(now.ProfileValuesAwaited());
        EXPECT_FALSE(Print().booDirty);
        EXPECT_FALSE(Print().booDirtyProfileAdded);
        now.Unload(controls::FormCode);
        history_.clear();
        MsgBoxes().Reset();
        Settle();
    }
}

// A profile is listed as the host holds it: its last list, with the deletes sent since on top,
// in order: accepted (in time or late) applied, refused or unanswered left out. The first of two
// deletes of one profile is left unanswered (listed again once its wait has ended); the second
// goes, and then the host answers in order.
TEST_F(ProfileDialogTest, AProfileIsListedAsTheHostHoldsIt)
{
    struct Case {
        const char* what;
        QByteArray firstLate;  // the first delete's late answer; empty: none
        QByteArray second;     // the second's answer
        bool listed;
    };
    const Case cases[] = {
        {"the first accepted late, the second refused", "03", "04", false},
        {"the first refused late, the second refused", "04", "04", true},
        {"the first never answered, the second accepted", "", "03", false},
        {"the first never answered, the second refused", "", "04", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history_.clear();
        rt::ScopedTestClock clock;
        clock->SetAdvanceOnPump(false);
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ValuesCome(f);
        const QString entry = QString::fromLatin1(HostEntry("P:ONE"));
        Forget();
        const size_t from = Requests().size();
        MsgBoxes().Answer(shell::ResultYes);
        ASSERT_TRUE(f.DeleteProfile());
        clock->Advance(31 * 1000);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return f.qdpOutputName()->ListAsArray().contains(entry); }, 5000))
            << "listed again";
        f.qdpOutputName()->SetListIndex(int(f.qdpOutputName()->ListAsArray().indexOf(entry)) + 1);
        MsgBoxes().Answer(shell::ResultYes);
        ASSERT_TRUE(f.DeleteProfile());
        EXPECT_FALSE(f.qdpOutputName()->ListAsArray().contains(entry)) << "shown as sent";
        // The host answers what it was sent, in order; the first delete late or never.
        ASSERT_EQ(AnswerInOrder(from, {c.firstLate, c.second}), 2);
        EXPECT_EQ(f.qdpOutputName()->ListAsArray().contains(entry), c.listed) << f.qdpOutputName()->ListAsArray().join('|').toStdString();
        bool stored = false;
        for (const QByteArray& e : Print().gProfileNames)
            stored = stored || e.trimmed() == "P:ONE";
        EXPECT_EQ(stored, c.listed);
        // What the user is told of each answer stays as it was.
        EXPECT_EQ(history_.filter(QStringLiteral("deleted on the host after all: the host answered late.")).size(),
                  c.firstLate == "03" ? 1 : 0);
        EXPECT_EQ(history_.filter(QStringLiteral("The printer profile could not be deleted on the host.")).size(),
                  c.second == "04" ? 1 : 0)
            << history_.join(" | ").toStdString();
        f.Unload(controls::FormCode);
        Print().booDirty = false;
        Print().booDirtyProfileAdded = false;
        Settle();
    }
}

// Another profile chosen while the screen holds a new profile whose save the host never
// answered: the question comes first, about that profile. No drops it, and it alone; Yes saves
// it under its own name. The profile chosen gets its own values, and prints them.
TEST_F(ProfileDialogTest, ChoosingAnotherProfileAsksFirstAboutTheUnsavedOne)
{
    for (const int answer : {int(shell::ResultNo), int(shell::ResultYes)}) {
        SCOPED_TRACE(answer == shell::ResultNo ? "no" : "yes");
        printRuns_ = 0;
        rt::ScopedTestClock clock;
        clock->SetAdvanceOnPump(false);
        printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
        ValuesCome(f);
        f.ZRVDropList1(2)->SetListIndex(20);  // "12.5"
        MsgBoxes().Answer(shell::ResultNo);   // ONE's change is not saved: NEW takes it
        AnswerNameDialog(QStringLiteral("NEW"));
        f.NewProfile();
        ASSERT_EQ(f.qdpOutputName()->Text(), QStringLiteral("P:NEW"));
        clock->Advance(31 * 1000);
        ASSERT_TRUE(sockettest::PumpUntil([] { return Print().booDirty && Print().booDirtyProfileAdded; }, 5000))
            << "counted unsaved again";
        Forget();
        MsgBoxes().Reset();
        MsgBoxes().Answer(answer);
        f.qdpOutputName()->SetListIndex(2);
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("Changes were made to profile, would you like to save changes?"));
        const QString two = QString::fromLatin1(HostEntry("P:TWO"));
        EXPECT_EQ(f.qdpOutputName()->Text(), two);
        const auto sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(Code(sent.back()), QStringLiteral("13/02/00"));
        EXPECT_EQ(linktest::FieldOf(sent.back(), "Message"), Key(two)) << "the profile chosen is asked for";
        QStringList stored;
        for (const QByteArray& e : Print().gProfileNames)
            if (!e.trimmed().isEmpty())
                stored << QString::fromLatin1(e);
        const QString one = QString::fromLatin1(HostEntry("P:ONE"));
        if (answer == shell::ResultNo) {
            EXPECT_EQ(Codes(sent), QStringList{"13/02/00"});
            EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{one, two}));
            EXPECT_EQ(stored, (QStringList{one, two}));
        } else {
            ASSERT_EQ(sent.size(), 12u) << Codes(sent).join(",").toStdString();
            EXPECT_EQ(linktest::FieldOf(sent[4], "Message"),
                      printing::ProfileParmRecord(Key(QStringLiteral("P:NEW")), "FontSize", "12.5"));
            // Sent, it stands where the host's list will put it.
            EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{QStringLiteral("P:NEW"), one, two}));
        }
        EXPECT_FALSE(Print().booDirty);
        EXPECT_FALSE(Print().booDirtyProfileAdded);
        // TWO's own values, printed as its own.
        ValuesCome(f, {{Pad("FontSize", 30), Pad("10", 60)}});
        EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("10"));
        MsgBoxes().Reset();
        f.mnuPrint_Click();
        EXPECT_EQ(printRuns_, 1);
        EXPECT_EQ(Print().Settings.FontSize, QStringLiteral("10"));
        EXPECT_TRUE(MsgBoxes().Shown().empty());
        f.Unload(controls::FormCode);
        Settle();
    }
}

// The printer profiles come again from the host through the print dialog's port: the list is
// asked again as the start asks for it, and the chosen profile's values unless the user has
// changed them since the last save. Until the list has come whole the dialog lists what it
// did; then the host's, with the deletes sent since it was asked on top. The start goes no
// further.
TEST_F(ProfileDialogTest, ProfilesComeAgainFromTheHost)
{
    const auto asked = [this](size_t from) {
        Forget();
        QStringList codes;
        const auto requests = Requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (linktest::FieldOf(requests[i], "cmd") != "99")
                codes << Code(requests[i]);
        return codes;
    };
    const QString one = QString::fromLatin1(HostEntry("P:ONE")), three = QString::fromLatin1(HostEntry("P:THREE")),
                  four = QString::fromLatin1(HostEntry("P:FOUR"));
    printing::frmPrint& f = Open({HostEntry("P:ONE"), HostEntry("P:TWO")});
    ValuesCome(f);
    Forget();
    size_t from = Requests().size();
    linktest::Events().lines.clear();
    hostlink::PrintDialog().ProfilesFromHost();
    ASSERT_EQ(asked(from), (QStringList{"13/01/00", "13/02/00"}));
    const auto requests = Requests();
    EXPECT_EQ(linktest::FieldOf(requests[from], "Message"), Pad("JOHN SMITH", 30));
    EXPECT_EQ(linktest::FieldOf(requests[from + 1], "Message"), Key(one));
    Reply(linktest::Header("13", "01", "01"));
    Reply(linktest::Header("13", "01", "02", 32, 2), HostEntry("P:ONE") + HostEntry("P:THREE"));
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{one, QString::fromLatin1(HostEntry("P:TWO"))}))
        << "kept until the list has come";
    Reply(linktest::Header("13", "01", "03"));
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{one, three}));
    EXPECT_EQ(f.qdpOutputName()->Text(), one);
    ASSERT_EQ(AnswerInOrder(from, {}), 0);
    EXPECT_EQ(asked(from), (QStringList{"13/01/00", "13/02/00"})) << "the chosen entry kept, not asked for again";
    EXPECT_FALSE(linktest::Events().Has("enable 0"));
    EXPECT_FALSE(linktest::Events().Has("splash 38 Skarnel - Request user list..."));

    // A delete sent after the list was asked: shown as sent on the host's list, then as the
    // host answers it.
    from = Requests().size();
    hostlink::PrintDialog().ProfilesFromHost();
    MsgBoxes().Answer(shell::ResultYes);
    ASSERT_TRUE(f.DeleteProfile());
    ListReply({"P:FOUR", "P:ONE", "P:THREE"});
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{four, three}));
    AnswerInOrder(from, {"04"});
    // Refused, it stands where the host's list has it.
    EXPECT_EQ(f.qdpOutputName()->ListAsArray(), (QStringList{four, one, three}));

    // The user's changes since the last save stay on screen: only the list is asked for.
    MakeDirty(f);
    from = Requests().size();
    hostlink::PrintDialog().ProfilesFromHost();
    EXPECT_EQ(asked(from), QStringList{"13/01/00"});
    ListReply({"P:FOUR", "P:ONE", "P:THREE"});
    EXPECT_TRUE(Print().booDirty);
    EXPECT_FALSE(asked(0).contains(QStringLiteral("03/00/00"))) << "the start went on";
}

}  // namespace
