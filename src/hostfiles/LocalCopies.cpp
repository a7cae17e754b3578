// Local copies on disk and the activity history.

#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Cipher.h"
#include "util/SmallUtils.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <optional>

namespace hostfiles {

namespace {

class BusyPointer {
public:
    BusyPointer() { controls::SetScreenMousePointer(controls::MousePointer::Hourglass); }
    ~BusyPointer() { controls::SetScreenMousePointer(controls::MousePointer::Default); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Named in the print-file folder, or landing there: the file written is the one at the end
// of the name's links, and a ".." after a linked folder is read as the system reads it.
bool InPrintFileFolder(const QString& path)
{
    const QString folder = hostlink::HostLink().gPrintFileFolder;
    if (folder.isEmpty())
        return false;
    if (QFileInfo(path).absolutePath() == QFileInfo(QDir(folder).absolutePath()).absoluteFilePath())
        return true;
    const QString real = QFileInfo(folder).canonicalFilePath();
    const std::optional<QString> written = rt::WrittenFile(path);
    return !real.isEmpty() && written && QFileInfo(*written).path() == real;
}

// The whole file, or the runtime error its reading meets: 53 no such file, 76 no such
// folder, 75 a file that is there but cannot be opened (a folder, no permission), 57 a read
// that fails.
QByteArray ReadWhole(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        rt::Raise(QFileInfo(info.absolutePath()).isDir() ? 53 : 76);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        rt::Raise(75);
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        rt::Raise(57);
    return text;
}

}  // namespace

bool PlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::optional<QByteArray> LoadRTB(const QString& strFileName, const QString& strMess)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub LoadRTB"), [&] {
        return errortrap::TraceArgs()
            .Typed("rtbCtl", "RichTextBox")
            .Value("strFileName", strFileName)
            .Default("lngFileType", "Long = rtfText")
            .Default("strMess", "String = \"\"")
            .Text();
    });
    const bool tell = !rt::Trim(strMess).isEmpty();
    if (tell && Window())
        Window()->SetStatusMess(strMess, 2, 5);
    QByteArray text;
    try {
        BusyPointer busy;
        rt::DoEvents();
        text = ReadWhole(strFileName);
    } catch (const rt::RuntimeError& e) {
        if (CommandWindow* w = Window(); tell && w)
            w->SetStatusMess(QStringLiteral("Error loading file..."), 2, 5);
        // A file that is there but cannot be read is told here; any other failure is the
        // caller's to handle.
        if (e.Number() != 75)
            throw rt::RuntimeError(e.Number(), QStringLiteral("LoadRTB"), rt::ErrorText(e.Number()));
        shell::MsgBox(QStringLiteral("This file is not available. Err#") + QString::number(e.Number()) +
                          QStringLiteral("<DESC>") + rt::ErrorText(e.Number()) + QStringLiteral("\r\n") + strFileName,
                      shell::OKOnly, rt::App().Title);
        return std::nullopt;
    }
    util::StringEncryptORDecryptSameVar(text, util::eDecrypt);
    return text;
}

bool SaveRTB(const QByteArray& text, const QString& strFileName)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub SaveRTB"), [&] {
        return errortrap::TraceArgs()
            .Typed("rtbCtl", "RichTextBox")
            .Value("strFileName", strFileName)
            .Default("lngFileType", "Long = rtfRTF")
            .Text();
    });
    BusyPointer busy;
    // Plain text on the way in: a text that is itself scrambled is unscrambled first.
    QByteArray out = util::StringEncryptORDecrypt(text, util::eDecrypt);
    // Nothing in the print-file folder is ever left plain.
    if (InPrintFileFolder(strFileName))
        util::ScrambleReceivedSameVar(out);
    QString error;
    if (!rt::AtomicWriteFile(strFileName, out, &error)) {
        shell::MsgBox(QStringLiteral("The file could not be saved:\r\n") + strFileName + QStringLiteral("\r\n") + error,
                      shell::Critical | shell::OKOnly, rt::App().Title);
        return false;
    }
    return true;
}

void DeleteLocalFile()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub DeleteLocalFile"), QStringLiteral("()"));
    CommandWindow* w = Window();
    if (!w)
        return;
    const int32_t count = TotalUserFilesSelected();
    if (count == -1)
        return;
    const bool reports = w->FileTypeOption() == 1;
    controls::ZRVDataGrid* grid = w->Grid(reports ? 2 : 3);
    const int column = reports ? 10 : 9;
    const QString folder = hostlink::HostLink().gPrintFileFolder;

    auto remove = [&](int row) {
        const QString name = Cell(grid, row, column);
        const QString path = folder + name;
        if (!PlainFileName(name)) {
            Add_History_Line(QStringLiteral("Refused to delete local file:") + path);
            return;
        }
        if (QFile::remove(path))
            Add_History_Line(QStringLiteral("Deleted local file:") + path);
        else
            Add_History_Line(QStringLiteral("Could not delete local file:") + path);
    };

    const int rows = RowTotal(grid);
    if (count > 1) {
        for (int row = rows - 1; row >= 1; --row)
            if (Cell(grid, row, 3) == QLatin1String("Y"))
                remove(row);
    } else {
        int row = CurrentRow(grid);
        for (int r = rows - 1; r >= 1; --r)
            if (Cell(grid, r, 3) == QLatin1String("Y")) {
                row = r;
                break;
            }
        if (row >= 1)
            remove(row);
    }
    if (reports)
        w->Load_Local_TQPL_Files();
    else
        w->Load_Local_OUT_Files();
}

void Add_History_Line(const QString& strLine) { hostlink::History().Add_History_Line(strLine); }

}  // namespace hostfiles
