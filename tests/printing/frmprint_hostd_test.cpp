// The print dialog's Print against the host daemon stand-in: a host format file requested
// by its exact field and received before the output run starts, the fixed entries sending
// nothing, and a format file whose end never comes leading to the question.

#include "ChainFixture.h"

#include "TestSupport.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "printing/frmPrint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace {

using hostlink::HostLink;

class PrintHostd : public linktest::ChainTest {
protected:
    void Open(testsupport::HostdProcess::Options options = {})
    {
        Start(options);
        printing::ResetPrintStateForTesting();
        // The hooks are shared by the whole process, so the old set is kept before any is
        // replaced; TearDown puts it back for the tests that follow.
        saved_ = printing::PrintHooks();
        printing::PrintHooksT& h = printing::PrintHooks();
        h.InstalledPrinters = [] { return QStringList{QStringLiteral("Alpha")}; };
        h.CurrentPrinterName = [] { return QStringLiteral("Alpha"); };
        h.MakePrinterCurrent = [](const QString&) { return true; };
        h.PrinterFonts = [](const QString&) { return QStringList(); };
        h.PrintersLoadFast = [] { return 0; };
        h.MainTaskOption = [](int32_t, int32_t) { return QString(); };
        h.ProcessPrintFiles = [this](bool first) {
            runs.push_back(first);
            // The flag is read at the moment of the hand-over, so arrived[i] belongs to runs[i].
            // Reading it after the print had returned could not show which came first.
            arrived.push_back(HostLink().gbooFormatFileReceived);
        };
        hostlink::gSocketPVRT->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooMainShown || hostlink::MainWindow().Visible(); },
                                          60000))
            << Dump();
        // Slot 0 is not a format file; the tests use element 1, so at least two elements are
        // needed.
        ASSERT_GT(HostLink().gFormatFileNames.size(), 1u) << "the demo district has format files";
    }
    void TearDown() override
    {
        // The dialog goes while the fake hooks are still in place, so whatever its unloading asks
        // of them does not reach the real printers.
        if (controls::Form* f = controls::FindLoadedForm(QStringLiteral("frmPrint")))
            f->Unload();
        testsupport::SettleDeferredDeletes();
        printing::PrintHooks() = saved_;
        printing::ResetPrintStateForTesting();
        ChainTest::TearDown();
    }
    std::vector<QJsonObject> FormatRequests()
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& r : Requests())
            if (linktest::Code(r) == QLatin1String("14/01/00"))
                out.push_back(r);
        return out;
    }

    std::vector<bool> runs;
    std::vector<bool> arrived;

private:
    printing::PrintHooksT saved_;
};

TEST_P(PrintHostd, AHostFormatFileIsFetchedByItsExactFieldBeforeTheRun)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    printing::frmPrint& d = printing::PrintDialogForm();
    // The first host format file: the entry after the three fixed ones.
    d.ZRVDLFormat()->SetListIndex(4);
    d.tbrPrint_ButtonClick(5);

    const auto requests = FormatRequests();
    ASSERT_EQ(requests.size(), 1u) << Dump();
    const QByteArray field = HostLink().gFormatFileNames[1];
    // The field is compared at its full 30 characters, trailing blanks included, because the
    // request must carry it exactly as the host listed it. List entry 4 is name 1, since three
    // fixed entries come before the host's files.
    ASSERT_EQ(field.size(), 30);
    EXPECT_EQ(linktest::Field_(requests[0], "Message"), field);
    EXPECT_EQ(linktest::Field_(requests[0], "Encrypt"), "N");
    EXPECT_EQ(runs, std::vector<bool>{true});
    EXPECT_EQ(arrived, std::vector<bool>{true});
    ASSERT_GT(HostLink().gFormatFileLines.size(), 1u);
    // The lines count from 1 as the names do, so slot 0 is left out of the width check.
    for (size_t i = 1; i < HostLink().gFormatFileLines.size(); ++i)
        EXPECT_EQ(HostLink().gFormatFileLines[i].size(), 70);
    EXPECT_EQ(printing::Print().Settings.FormatFileName, field);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_P(PrintHostd, TheFixedEntriesSendNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    printing::frmPrint& d = printing::PrintDialogForm();
    for (int entry : {1, 2, 3}) {
        d.ZRVDLFormat()->SetListIndex(entry);
        d.mnuPrint()->trigger();
    }
    // A request that went out would be in the log by the time the link answers this one.
    EXPECT_EQ(runs, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(FormatRequests().empty()) << Dump();
    EXPECT_TRUE(printing::Print().Settings.FormatFileName.isEmpty());
}

TEST_P(PrintHostd, AFormatFileThatNeverEndsAsksAndNoPrintsNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    // The fault is tied to command 14, the first part of the 14/01/00 code that FormatRequests
    // looks for, so the link can still come up in Open.
    options.faults = R"([{"cmd": "14", "act": "stop_after", "value": "1"}])";
    Open(options);
    printing::frmPrint& d = printing::PrintDialogForm();
    d.ZRVDLFormat()->SetListIndex(4);
    // The name is padded with blanks in its field, and the question is searched for the bare name.
    const QString name = rt::RTrim(QString::fromLatin1(HostLink().gFormatFileNames[1]));
    {
        // The wait's time-out passes on the test clock.
        rt::ScopedTestClock clock;
        // The answer must be waiting before the click, because the click returns only after the
        // question has been answered.
        testsupport::MsgBoxes().Answer(shell::ResultNo);
        d.tbrPrint_ButtonClick(5);
    }
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    const shell::MsgBoxCall& question = testsupport::MsgBoxes().Shown()[0];
    EXPECT_TRUE(question.prompt.contains(name)) << question.prompt.toStdString();
    EXPECT_EQ(question.buttons, int(shell::YesNo));
    // After No there is no run and the dialog stays loaded, which lets the same dialog print again
    // below.
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(controls::IsFormLoaded(QStringLiteral("frmPrint")));
    EXPECT_FALSE(HostLink().gbooFormatFileReceived);

    // Yes goes on without it.
    {
        rt::ScopedTestClock clock;
        testsupport::MsgBoxes().Answer(shell::ResultYes);
        d.tbrPrint_ButtonClick(5);
    }
    EXPECT_EQ(runs, std::vector<bool>{true});
    EXPECT_EQ(arrived, std::vector<bool>{false});
    // The second print asks the host again instead of settling for the first, broken reply: one
    // request for each click.
    EXPECT_EQ(FormatRequests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(HostKinds, PrintHostd, ::testing::Values("MPE"));

}  // namespace
