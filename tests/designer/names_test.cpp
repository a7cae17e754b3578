// A file name is used as given on every road: a "\" in it is a letter, never a separator.
// Each writer saves such a name and each reader opens that very file, never one in a folder
// the name only seems to hold nor one with a blank in its place, whether or not such files
// exist.
#include "ViewerWindowSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "extract/view/frmViewDownloadFile.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "viewer/TextLoad.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <functional>
#include <optional>

namespace {

const QByteArray kMay = "MAY REPORT   PAGE 1\r\nSAVED UNDER A NAME WITH A BACKSLASH\r\n";
// A reader that lands on a look-alike returns this text, so the comparison with kMay shows it.
const QByteArray kTheirs = "ANOTHER FILE, ONE THE NAME ONLY LOOKS LIKE\r\n";

class NamesAsGiven : public viewertest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        designer::ResetHooksForTesting();
    }
    void TearDown() override
    {
        // The download viewer is closed before the base fixture takes down the state that the
        // windows share.
        if (download_)
            download_->Unload();
        ViewerFixture::TearDown();
    }

    // The download file viewer showing kMay, as a quick report leaves it.
    extract::frmViewDownloadFile& DownloadViewer()
    {
        const QString source = Folder() + QStringLiteral("run.zrv");
        EXPECT_TRUE(testsupport::WriteFile(source, kMay));
        download_ = &controls::FormInstance<extract::frmViewDownloadFile>();
        download_->LoadFile(source);
        // With the source gone, a later Save has to write what the viewer holds and cannot copy
        // the file again.
        QFile::remove(source);
        return *download_;
    }

    // Used by both the writer and the reader that need this window. It turns null when the window
    // is destroyed, so TearDown can test it.
    QPointer<extract::frmViewDownloadFile> download_;
};

TEST_F(NamesAsGiven, EachWriterSavesTheNameAndEachReaderOpensIt)
{
    // A folder of its own, so that its whole listing can be compared after each round.
    const QString saved = Folder() + QStringLiteral("Saved/");
    // A report copy's name, so that the local-copies tab lists it too.
    const QString copyName = QStringLiteral("TQPL-Reports\\May.txt");
    const QString name = saved + copyName;
    // The file that would be reached if the backslash were taken for a separator: May.txt inside a
    // folder TQPL-Reports. The real name is a single entry of Saved.
    const QString lookalike = saved + QStringLiteral("TQPL-Reports/May.txt");
    const QString blanked = saved + QStringLiteral("TQPL-Reports May.txt");

    struct Writer {
        const char* what;
        // True when the writer reports no failure. The viewer's Save has no result to pass on, so
        // it returns true and the file's content is checked by the loop below.
        std::function<bool()> write;
    };
    const Writer writers[] = {
        {"a whole file", [&] { return rt::AtomicWriteFile(name, kMay); }},
        {"a file written in steps",
         [&] {
             // The step-by-step writer counts as successful only if the file opens, takes every
             // byte and commits; a short write fails here.
             rt::SaveFile file(name);
             return file.open(QIODevice::WriteOnly) && file.write(kMay) == kMay.size() && file.commit();
         }},
        {"an append", [&] { return rt::AppendToFile(name, kMay); }},
        {"a text box's save", [&] { return hostfiles::SaveRTB(kMay, name); }},
        {"the download file viewer's Save",
         [&] {
             extract::frmViewDownloadFile& w = DownloadViewer();
             // The file name is queued before Save is clicked, since the dialog asks for it during
             // the click.
             testsupport::FileDialogs().Answer(name);
             w.mnuSave_Click();
             w.Unload();
             return true;
         }},
    };

    struct Reader {
        const char* what;
        // The text read, or nothing when the file was not found or read.
        std::function<std::optional<QByteArray>()> read;
    };
    // The text that the viewer of slot 1 shows of `name`; the viewer is closed after.
    const auto viewed = [&]() -> std::optional<QByteArray> {
        viewer::frmView* v = viewer::ViewerOfSlot(1);
        // No viewer in the slot means that the file was not opened; the empty result then fails
        // the comparison with kMay.
        if (!v)
            return std::nullopt;
        EXPECT_EQ(v->TextPath(), name);
        EXPECT_TRUE(v->Caption().endsWith(name)) << v->Caption().toStdString();
        const QByteArray shown = v->rtbView()->Text();
        // Building from pointer and length copies the bytes. An ordinary QByteArray copy would
        // share storage with the box, and the viewer is closed before the text is compared.
        const QByteArray text(shown.constData(), shown.size());
        v->Unload();
        testsupport::SettleDeferredDeletes();
        return text;
    };
    const Reader readers[] = {
        {"Open File in a viewer",
         [&]() -> std::optional<QByteArray> {
             hostfiles::RetrievePrintFile(1, name);
             return viewed();
         }},
        {"the local-copies tab",
         [&]() -> std::optional<QByteArray> {
             // The tab lists the folder the name lies in, and the name is its current row.
             hostlink::HostLinkState& link = hostlink::HostLink();
             // The folder and the tab are shared state, kept here and put back below. The
             // designer's reader relies on this, as it expects its copy in the fixture's own
             // folder.
             const QString printFiles = link.gPrintFileFolder;
             const int tab = hostlink::MainWindow().Tab();
             link.gPrintFileFolder = saved;
             hostlink::MainWindow().SetTab(2);
             grid_->fileType = 1;
             controls::ZRVDataGrid* g = grid_->Grid(2);
             g->SetupGrid(12, 1);
             // Column 10 is where the row carries the copy's file name. The row is filled by hand,
             // so the test does not depend on how the tab lists a folder.
             g->SetCellText(1, 10, copyName);
             g->SetCurrentCell(1, 1);
             // No name is passed this time, so the file has to be found from the current row and
             // the print-file folder.
             hostfiles::RetrievePrintFile(0);
             std::optional<QByteArray> text = viewed();
             hostlink::MainWindow().SetTab(tab);
             link.gPrintFileFolder = printFiles;
             return text;
         }},
        {"a text box's load",
         [&]() -> std::optional<QByteArray> {
             try {
                 return hostfiles::LoadRTB(name);
             } catch (const rt::RuntimeError& e) {
                 ADD_FAILURE() << e.Description().toStdString();
                 return std::nullopt;
             }
         }},
        {"the viewer's piece loader",
         [&]() -> std::optional<QByteArray> {
             viewer::TextFileLoader loader;
             QByteArray buffer;
             QString error;
             if (!loader.Open(name, buffer, &error))
                 return std::nullopt;
             // The same buffer goes to Open and to each Step, and the text is complete only when
             // Done says so.
             while (!loader.Done())
                 loader.Step(buffer, 8);
             return buffer;
         }},
        {"the designer",
         [&]() -> std::optional<QByteArray> {
             auto* w = new designer::frmReport();
             w->Load();
             // If the window is destroyed during the load the guard turns null, and the Unload
             // below is skipped.
             QPointer<designer::frmReport> guard(w);
             std::optional<QByteArray> text;
             try {
                 if (w->LoadFileFromMain(name)) {
                     // The box shows the copy's own pages, which go with the window.
                     const QByteArray shown = w->rtbReport()->Text();
                     text = QByteArray(shown.constData(), shown.size());
                     // Its plain copy is named after the report, in the print-file folder.
                     const QFileInfo copy(w->OriginalFileName());
                     EXPECT_EQ(copy.path() + QLatin1Char('/'), Folder());
                     // The copy's name keeps the backslash inside one file name: Designer_, the
                     // report's name without its ending, then an underscore.
                     EXPECT_TRUE(copy.fileName().startsWith(QStringLiteral("Designer_TQPL-Reports\\May_")))
                         << copy.fileName().toStdString();
                     EXPECT_EQ(testsupport::ReadFile(copy.filePath()), kMay);
                 }
             } catch (const rt::RuntimeError& e) {
                 ADD_FAILURE() << e.Description().toStdString();
             }
             if (guard)
                 guard->Unload();
             testsupport::SettleDeferredDeletes();
             // Such a folder would appear if the backslash had split the copy's name into a folder
             // and a file.
             EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("Designer_TQPL-Reports")));
             return text;
         }},
        {"the download file viewer",
         [&]() -> std::optional<QByteArray> {
             download_ = &controls::FormInstance<extract::frmViewDownloadFile>();
             try {
                 download_->LoadFile(name);
             } catch (const rt::RuntimeError&) {
                 return std::nullopt;
             }
             // The window stays open after the read; the download viewer's writer or TearDown
             // closes it later.
             return download_->rtbViewReport()->Text();
         }},
        {"the local-copy unscrambling",
         [&]() -> std::optional<QByteArray> {
             // It starts as Missing, so the read passes only if the call itself reports Unchanged:
             // the file was found under this name and, being plain text, was left alone.
             util::FileCipherOutcome outcome = util::FileCipherOutcome::Missing;
             util::DecryptFile(name, &outcome);
             if (outcome != util::FileCipherOutcome::Unchanged)
                 return std::nullopt;
             return testsupport::ReadFile(name);
         }},
    };

    // With look-alikes present a wrong turn reads the wrong text; without them it finds no file.
    // Five writers and seven readers, each way, make 70 rounds.
    for (const bool theirs : {true, false}) {
        for (const Writer& writer : writers) {
            for (const Reader& reader : readers) {
                SCOPED_TRACE(std::string(theirs ? "beside its look-alikes, " : "alone, ") + writer.what + " read by " +
                             reader.what);
                // The folder starts empty in each round. The append needs this: on a file left by
                // an earlier round it would add a second kMay and not equal the first.
                QDir(saved).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(saved));
                if (theirs) {
                    ASSERT_TRUE(testsupport::WriteFile(lookalike, kTheirs));
                    ASSERT_TRUE(testsupport::WriteFile(blanked, kTheirs));
                }
                // Boxes and dialog answers are cleared so that the checks below speak of this
                // round alone.
                testsupport::MsgBoxes().Reset();
                testsupport::FileDialogs().Reset();
                ASSERT_TRUE(writer.write());
                // The file is checked before the reader runs, so a writer's failure is not put
                // down to the reader.
                EXPECT_EQ(testsupport::ReadFile(name), kMay) << "written under the name given";

                EXPECT_EQ(reader.read(), std::optional<QByteArray>(kMay));
                EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty())
                    << testsupport::MsgBoxes().Shown()[0].prompt.toStdString();
                QStringList entries{copyName};
                if (theirs)
                    entries = QStringList{QStringLiteral("TQPL-Reports"), QStringLiteral("TQPL-Reports May.txt"),
                                          copyName};
                // The listing also catches stray files and folders. It is sorted by name, so the
                // bare folder name comes first and the blank sorts before the backslash.
                EXPECT_EQ(QDir(saved).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
                if (theirs) {
                    // Their content is compared too, since a write that went to a look-alike would
                    // leave the listing unchanged.
                    EXPECT_EQ(testsupport::ReadFile(lookalike), kTheirs);
                    EXPECT_EQ(testsupport::ReadFile(blanked), kTheirs);
                }
            }
        }
    }
}

}  // namespace
