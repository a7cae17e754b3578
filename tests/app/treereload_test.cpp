// The print-file tree and its reloads in this process, against the stand-ins of the demo
// district: "Check For New Files" asks the host for the new-files mark, the users, the
// chosen user's job listings and the report files in that order and brings the tree back
// with the same node chosen and open; a file deleted on the host leaves the lists at once
// and stays gone after the reload.

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "app/CloseDown.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "browser/BrowserState.h"
#include "browser/ListUpkeep.h"
#include "browser/Reload.h"
#include "browser/Tree.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostRequest.h"
#include "hostlink/HostText.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using apptest::DemoDistrict;
using apptest::Code;
using apptest::IsRequest;
using apptest::PumpUntil;

namespace {

using apptest::kChainMs;

bool IsReply(const QJsonObject& line) { return line.value("type").toString() == QLatin1String("reply"); }

class TreeReload : public apptest::DemoRunTest {
protected:
    // The demo district up to the shown main window with the signed-on user's files.
    app::frmMain* Start()
    {
        if (!StartDistrict(Reports(600))) {
            ADD_FAILURE() << district_->Error().toStdString();
            return nullptr;
        }
        app::frmMain* main = StartProgram(Until::Settled);
        if (main)
            own_ = rt::FromCp1252(rt::RTrim(district_->OwnUser()));
        return main;
    }

    std::vector<QJsonObject> LogFrom(size_t mark)
    {
        const std::vector<QJsonObject> log = district_->Host().Log();
        return mark < log.size() ? std::vector<QJsonObject>(log.begin() + qsizetype(mark), log.end())
                                 : std::vector<QJsonObject>();
    }
    // Lets events run until the host has logged a reply of that code after `mark`.
    bool WaitForReply(size_t mark, const QString& code)
    {
        return PumpUntil(
            [&] {
                for (const QJsonObject& line : LogFrom(mark))
                    if (IsReply(line) && Code(line) == code)
                        return true;
                return false;
            },
            kChainMs);
    }
    // A reload started at `mark` has ended with the report files and the window is usable.
    bool WaitForReload(app::frmMain* main, size_t mark)
    {
        return WaitForReply(mark, QStringLiteral("04/00/03")) &&
               PumpUntil([&] { return !browser::ReloadRunning() && main->isEnabled() && main->trvMenu()->isVisible(); },
                         kChainMs);
    }
    std::string Dump(size_t mark)
    {
        std::string out;
        for (const QJsonObject& line : LogFrom(mark))
            if (IsRequest(line))
                out += QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return out;
    }
    static QStringList Numbers(const std::vector<hostlink::typPrintFileEntry>& files)
    {
        QStringList out;
        for (size_t i = 1; i < files.size(); ++i)
            out << QString::fromLatin1(files[i].FileNum());
        return out;
    }

    QString own_;
};

// Every field of a request that is not blank, by name.
std::map<QString, QString> Set(const QJsonObject& request)
{
    std::map<QString, QString> set;
    const QJsonObject fields = request.value("fields").toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!it.value().toString().isEmpty())
            set[it.key()] = it.value().toString();
    return set;
}

TEST_F(TreeReload, CheckForNewFilesAsksInOrderAndBringsBackTheChosenNode)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    browser::PrintFileTree* tree = main->trvMenu();

    // The demo user's node with its six groups.
    QTreeWidgetItem* user = tree->Node(own_);
    ASSERT_NE(user, nullptr) << own_.toStdString();
    QStringList groups;
    for (int i = 0; i < user->childCount(); ++i)
        groups << user->child(i)->text(0);
    EXPECT_EQ(groups, (QStringList{"All Files", "Dates", "Job#", "Program Name", "Program Title", "Report Title"}));

    // A user chosen in the drop list: that user's job listings load.
    controls::ZRVDropList* users = main->ZRVDLUsers();
    int entry = -1;
    for (int i = 1; i <= users->ListCount(); ++i)
        if (rt::RTrim(users->List(i)) == own_)
            entry = i;
    ASSERT_GT(entry, 0);
    const QString entryText = users->List(entry);
    size_t mark = district_->Host().Log().size();
    users->SetListIndex(entry);
    ASSERT_TRUE(WaitForReply(mark, QStringLiteral("06/00/03"))) << Dump(mark);
    ASSERT_TRUE(PumpUntil([&] { return main->isEnabled(); }, kChainMs));
    EXPECT_GT(hostlink::HostLink().gSpoolFiles.size(), 1u);

    // The last date of the user chosen, its group open.
    QTreeWidgetItem* dates = tree->Node(browser::NodeKey(own_, browser::kCodeDates));
    ASSERT_NE(dates, nullptr);
    ASSERT_GT(dates->childCount(), 0);
    QTreeWidgetItem* date = dates->child(dates->childCount() - 1);
    const QString dateKey = browser::PrintFileTree::KeyOf(date);
    dates->setExpanded(true);
    tree->SelectNode(date);
    main->Process_NodeClick(date);
    const QStringList shown = Numbers(hostlink::HostLink().gShownPrintFiles);
    ASSERT_FALSE(shown.isEmpty());

    // "Check For New Files".
    mark = district_->Host().Log().size();
    main->mnuOptions_Click(17);
    ASSERT_TRUE(WaitForReload(main, mark)) << Dump(mark);

    // The chain's requests, up to its report files (the link's own new-files check may follow).
    std::vector<QJsonObject> requests;
    for (const QJsonObject& line : LogFrom(mark)) {
        if (!IsRequest(line))
            continue;
        requests.push_back(line);
        if (Code(line) == QLatin1String("04/00/00"))
            break;
    }
    QStringList codes;
    for (const QJsonObject& r : requests)
        codes << Code(r);
    ASSERT_EQ(codes, (QStringList{"07/01/01", "03/00/00", "06/00/00", "04/00/00"})) << Dump(mark);

    const hostlink::HostLinkState& h = hostlink::HostLink();
    const QString host = session::Session().strServerUserName();
    using Fields = std::map<QString, QString>;
    const Fields standard{{"Task_App", "VOSK"}, {"Task_Module", "TOLQA"}, {"Task_Task", "GENERAL"}, {"Encrypt", "N"}};
    auto with = [&](Fields extra) {
        Fields all = standard;
        for (auto& [k, v] : extra)
            all[k] = v;
        return all;
    };
    EXPECT_EQ(Set(requests[0]), with({{"cmd", "07"}, {"OptionIn", "01"}, {"status", "01"}, {"Message", host.left(8)}}));
    Fields users03 =
        with({{"cmd", "03"}, {"OptionIn", "00"}, {"status", "00"}, {"Message", " "}, {"ParamG", host.right(8)}});
    const bool marker = hostlink::NumericValue(rt::ToCp1252(h.gstrLoadUsers)) == 0 && !h.gbooLoadUsersNow;
    if (marker)
        users03["ParamA"] = QStringLiteral("32");
    EXPECT_EQ(Set(requests[1]), users03);
    Fields jobs06 = with({{"cmd", "06"}, {"OptionIn", "00"}, {"status", "00"}, {"Message", entryText}});
    for (const auto& [name, value] : {std::pair{"ParamD", h.gstrLookBackYear}, std::pair{"ParamB", h.gstrLookBackMonth},
                                      std::pair{"ParamC", h.gstrLookBackDay}})
        if (!rt::Trim(value).isEmpty())
            jobs06[QString::fromLatin1(name)] = QString::fromLatin1(value);
    const QTabWidget* tabs = main->SSTabItems();
    if (!(tabs->isTabEnabled(1) && tabs->isTabVisible(1)))
        jobs06["ParamA"] = QStringLiteral("32");
    EXPECT_EQ(Set(requests[2]), jobs06);

    // The tree is back with the same node chosen and open, showing the same files.
    EXPECT_EQ(browser::PrintFileTree::KeyOf(tree->SelectedNode()), dateKey);
    EXPECT_EQ(browser::Browser().gCurrentNode, dateKey);
    ASSERT_NE(tree->Node(browser::NodeKey(own_, browser::kCodeDates)), nullptr);
    EXPECT_TRUE(tree->Node(browser::NodeKey(own_, browser::kCodeDates))->isExpanded());
    EXPECT_EQ(Numbers(h.gShownPrintFiles), shown);
    EXPECT_EQ(main->qdegItems(0)->RowTotal(), int(shown.size()) + 1);
    EXPECT_TRUE(rt::Trim(users->List(users->ListIndex())) == own_) << "the chosen user stays chosen";

    // With the job-listing tab hidden the choice asks for the short answer; the blank entry
    // asks for nothing while the window is in use.
    main->SSTabItems()->setTabVisible(1, false);
    mark = district_->Host().Log().size();
    users->SetListIndex(1);
    users->SetListIndex(entry);
    ASSERT_TRUE(WaitForReply(mark, QStringLiteral("06/00/03"))) << Dump(mark);
    requests.clear();
    for (const QJsonObject& line : LogFrom(mark))
        if (IsRequest(line))
            requests.push_back(line);
    ASSERT_EQ(requests.size(), 1u) << Dump(mark);
    jobs06["ParamA"] = QStringLiteral("32");
    EXPECT_EQ(Set(requests[0]), jobs06);
    ASSERT_TRUE(PumpUntil([&] { return main->isEnabled(); }, kChainMs));
}

TEST_F(TreeReload, AFileDeletedOnTheHostStaysGoneAfterTheReload)
{
    app::frmMain* main = Start();
    ASSERT_NE(main, nullptr);
    const hostlink::HostLinkState& h = hostlink::HostLink();
    ASSERT_GT(h.gShownPrintFiles.size(), 2u);
    const hostlink::typPrintFileEntry victim = h.gShownPrintFiles[1];
    const QByteArray number = victim.FileNum();
    const size_t loaded = h.gPrintFiles.size();
    const int rows = main->qdegItems(0)->RowTotal();

    // The host deletes it; the lists follow without asking the host.
    const size_t mark = district_->Host().Log().size();
    const QByteArray designator = "P0" + number + "." + victim.Group();
    std::optional<bool> accepted;
    hostlink::gSocketPVRT->SendFileCommand(hostlink::HostRequest::Standard("05", "03", "01").Message(designator), designator,
                                           [&](const QByteArray&, bool ok, bool) { accepted = ok; });
    ASSERT_TRUE(PumpUntil([&] { return accepted.has_value(); }, kChainMs)) << Dump(mark);
    ASSERT_TRUE(*accepted);
    browser::RemoveDeleted(number);
    browser::ShowNewList();
    EXPECT_FALSE(Numbers(h.gPrintFiles).contains(QString::fromLatin1(number)));
    EXPECT_FALSE(Numbers(h.gShownPrintFiles).contains(QString::fromLatin1(number)));
    EXPECT_EQ(h.gPrintFiles.size(), loaded - 1);
    EXPECT_EQ(main->qdegItems(0)->RowTotal(), rows - 1);

    // And after the reload from the host, with a load-users preference that is no number
    // (read as 0: the short answer).
    hostlink::HostLink().gstrLoadUsers = QStringLiteral("Y");
    const size_t reload = district_->Host().Log().size();
    app::Seams().RefreshFiles(true);
    ASSERT_TRUE(WaitForReload(main, reload)) << Dump(reload);
    QStringList codes;
    QString marker;
    for (const QJsonObject& line : LogFrom(reload)) {
        if (!IsRequest(line))
            continue;
        codes << Code(line);
        if (Code(line) == QLatin1String("03/00/00"))
            marker = line.value("fields").toObject().value("ParamA").toString();
        if (Code(line) == QLatin1String("04/00/00"))
            break;
    }
    // The demo's signed-on user loads job listings at start: the dispatcher chooses it.
    EXPECT_EQ(codes, (QStringList{"07/01/01", "03/00/00", "06/00/00", "04/00/00"})) << Dump(reload);
    EXPECT_EQ(marker, QStringLiteral("32"));
    EXPECT_FALSE(Numbers(h.gPrintFiles).contains(QString::fromLatin1(number)));
    EXPECT_EQ(h.gPrintFiles.size(), loaded - 1);
    EXPECT_NE(main->trvMenu()->Node(own_), nullptr);
}

}  // namespace
