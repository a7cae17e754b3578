// PDF and download output of the selected files, combined in the user's order or one by
// one, the hand-off of one file, and the host link's way back into the run.

#include "output/OutputRun.h"

#include "errortrap/TraceFrame.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/Internal.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "output/OutputInternal.h"
#include "output/frmOrder.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "util/Cipher.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

namespace output {

namespace {

enum class Target { Pdf, Download };

void Status(const QString& text)
{
    if (hostfiles::CommandWindow* w = hostfiles::Window())
        w->SetStatusMess(text, 5, 5);
}

void ToConverter(const QString& path) { hostlink::Pdf().ConvertToPdf(path, hostlink::HostLink().glngAutoCreatePDF); }

// A local copy's plain bytes; none when it cannot be read (the user is told which).
std::optional<QByteArray> PlainCopy(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        hostfiles::Add_History_Line(QStringLiteral("Local copy missing, skipped: ") + path);
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        hostfiles::Add_History_Line(QStringLiteral("Local copy could not be read, skipped: ") + path);
        return std::nullopt;
    }
    util::StringEncryptORDecryptSameVar(bytes, 2);
    return bytes;
}

void Combined(Target target)
{
    hostfiles::CommandWindow* w = hostfiles::Window();
    const int g = GridIndex();
    const controls::ZRVDataGrid* grid = w && g >= 0 ? w->Grid(g) : nullptr;
    std::vector<RowFile> files;
    QStringList entries;
    for (int r = 1; r < hostfiles::RowTotal(grid); ++r)
        if (RowChosen(g, grid, r)) {
            files.push_back(FileOfRow(g, grid, r));
            entries << files.back().entry;
        }
    const QStringList ordered = State().hooks.orderEntries ? State().hooks.orderEntries(entries) : OrderEntries(entries);
    if (ordered.isEmpty())
        return;
    QList<QByteArray> texts;
    std::vector<QByteArray> included;
    std::vector<bool> used(files.size(), false);
    for (const QString& entry : ordered) {
        size_t i = 0;
        while (i < files.size() && (used[i] || files[i].entry != entry))
            ++i;
        if (i == files.size())
            continue;
        used[i] = true;
        Status(QStringLiteral("Adding file: ") + QFileInfo(files[i].path).fileName());
        if (std::optional<QByteArray> text = PlainCopy(files[i].path)) {
            texts << *text;
            included.push_back(files[i].key);
        }
    }
    const QString name = CombinedFileName(hostlink::HostLink().gPrintFileFolder, QDateTime::currentDateTime());
    QString error;
    if (!rt::AtomicWriteFile(name, CombineTexts(texts), &error)) {
        shell::MsgBox(QStringLiteral("The combined file ") + name + QStringLiteral(" could not be written: ") + error,
                      shell::Critical, QStringLiteral("Output file"));
        return;
    }
    Status(QStringLiteral("Output file: ") + name);
    hostfiles::Add_History_Line(QStringLiteral("Output file: ") + name);
    if (target == Target::Pdf)
        ToConverter(name);
    else
        hostlink::Designer().ShowReport(name);
    for (const QByteArray& key : included)
        MarkReportPrinted(key);
}

class Port : public hostlink::OutputPort {
public:
    void ContinueRun(int32_t outputMode) override
    {
        After([outputMode] {
            if (outputMode == 0)
                ProcessPrintFiles(false);
            else if (outputMode == 2)
                ProcessDownLoadFiles(false);
            else
                ProcessPDFFiles(false);
        });
    }
    void FailRun(const QString& message) override
    {
        // The refused or unsaved file ends the run: nothing of it is printed or deleted.
        After([message] {
            if (!RunActive())
                return;
            CancelRun();
            shell::MsgBox(message, shell::Critical, QStringLiteral("Output"));
        });
    }
    QString BuildFileName(const QString& folder, const QString& name, const QString& extension) override
    {
        return output::BuildFileName(folder, name, extension);
    }
    void ZRVNETUTL_Open_Excel_Word(int kind, const QString& pathPart, const QString& file) override
    {
        output::ZRVNETUTL_Open_Excel_Word(kind, pathPart, file);
    }

private:
    // Once the reply handler has returned: the next step may show windows and wait.
    static void After(std::function<void()> call)
    {
        if (hostlink::gSocketPVRT)
            hostlink::gSocketPVRT->RunAfterReply(std::move(call));
        else
            call();
    }
};

}  // namespace

QByteArray CombineTexts(const QList<QByteArray>& plainTexts)
{
    QByteArray out;
    qsizetype total = 0;
    for (const QByteArray& t : plainTexts)
        total += t.size() + 8;
    out.reserve(total);
    // Lines are copied unchanged with their CR LF, so each file goes over in large pieces;
    // events run between pieces, at most every few megabytes.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    for (const QByteArray& text : plainTexts) {
        if (text.isEmpty())
            continue;
        if (!out.isEmpty()) {
            const qsizetype end = text.indexOf("\r\n");
            const QByteArrayView first(text.constData(), end < 0 ? text.size() : end);
            if (!first.contains('\f'))
                out.append("\f \r\n");
        }
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            out.append(text.constData() + at, std::min(kPiece, text.size() - at));
            rt::DoEvents();
        }
        // The last line ends like the others.
        if (!text.endsWith("\r\n"))
            out.append("\r\n");
    }
    return out;
}

QString CombinedFileName(const QString& folder, const QDateTime& now)
{
    const QString stem = folder + QStringLiteral("CF") + now.toString(QStringLiteral("MMddyyHHmmss"));
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("_") + QString::number(n) + QStringLiteral(".txt");
    return name;
}

void PrintSelectedPDFFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintSelectedPDFFiles"),
                                QStringLiteral("()"));
    hostfiles::CommandWindow* w = hostfiles::Window();
    const int g = GridIndex();
    const controls::ZRVDataGrid* grid = w && g >= 0 ? w->Grid(g) : nullptr;
    if (State().glngOutputFilesMode == 3) {
        if (shell::MsgBox(QStringLiteral("Combine all selected files into one PDF?"), shell::YesNo,
                          QStringLiteral("Build PDF")) == shell::ResultYes) {
            Combined(Target::Pdf);
            return;
        }
        for (int r = 1; r < hostfiles::RowTotal(grid); ++r) {
            if (!RowChosen(g, grid, r))
                continue;
            const RowFile f = FileOfRow(g, grid, r);
            hostfiles::Add_History_Line(QStringLiteral("Printing file: ") + f.path);
            ToConverter(f.path);
            MarkReportPrinted(f.key);
        }
        return;
    }
    const int r = FirstSelectedOrCurrent(grid);
    if (r <= 0)
        return;
    const RowFile f = FileOfRow(g, grid, r);
    hostfiles::Add_History_Line(QStringLiteral("Printing file: ") + f.path);
    ToConverter(f.path);
    MarkReportPrinted(f.key);
}

void PrintSelectedDownLoadFiles()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub PrintSelectedDownLoadFiles"),
                                QStringLiteral("()"));
    Combined(Target::Download);
}

void SendFileToo(int32_t kind, int64_t hWnd)
{
    (void)hWnd;
    errortrap::TraceFrame frame(QStringLiteral("TolqafrmMain"), QStringLiteral("Sub SendFileToo"), QString());
    if (RunActive()) {
        shell::MsgBox(QStringLiteral("An output is already running. Please wait until it has ended."),
                      shell::Information, QStringLiteral("Output running"));
        return;
    }
    hostlink::HostLinkState& link = hostlink::HostLink();
    hostfiles::CommandWindow* w = hostfiles::Window();
    const int g = GridIndex();
    State().glngOutputFilesMode = 2;
    if (!w || g < 0)
        return;
    controls::ZRVDataGrid* grid = w->Grid(g);
    const int row = hostfiles::CurrentRow(grid);
    QByteArray key;
    switch (g) {
    case 0: key = "P0" + hostfiles::CellBytes(grid, row, 7); break;
    case 1: key = hostfiles::CellBytes(grid, row, 4); break;
    default: {
        const QByteArray name = hostfiles::CellBytes(grid, row, g == 2 ? 10 : 9);
        if (name.size() < 4)
            return;
        key = name.chopped(4);
        break;
    }
    }
    if (key.isEmpty() || (g == 0 && key.size() <= 2))
        return;
    link.gstrShortName = key;
    const QString local =
        link.gPrintFileFolder + hostfiles::Get_File_Name(rt::FromCp1252(key)) + QStringLiteral(".txt");
    static const char* const kPending[] = {"", "Download", "Word", "Excel", "ExcelWizard", "PDF"};
    if (kind < 1 || kind > 5)
        return;
    const QString pending = QLatin1String(kPending[kind]);
    const auto clearSelection = [] {
        if (State().hooks.clearSelection)
            State().hooks.clearSelection();
    };
    if (!QFileInfo::exists(local)) {
        // The host link finishes the hand-off when the file has arrived.
        MarkReportPrinted(key);
        link.gstrSendFileTo = pending;
        hostfiles::RetrievePrintFile(0, QString());
        link.gstrSendFileTo.clear();
        clearSelection();
        return;
    }
    link.gstrSendFileTo.clear();
    switch (kind) {
    case 1: hostlink::Designer().ShowReport(local); break;
    case 5: ToConverter(local); break;
    default: {
        const QString copy = BuildFileName(link.gPrintFileFolder,
                                           kind == 2 ? QStringLiteral("Word") : kind == 3 ? QStringLiteral("Excel")
                                                                                        : QStringLiteral("ExcelW"),
                                           kind == 2 ? QStringLiteral(".txt") : QStringLiteral(".xls"));
        if (copy.isEmpty())
            return;
        const std::optional<QByteArray> text = PlainCopy(local);
        if (!text)
            return;
        QString error;
        // A new plain file beside the copy, which stays scrambled.
        if (!rt::AtomicWriteFile(copy, *text, &error)) {
            shell::MsgBox(QStringLiteral("The file could not be copied for ") + pending + QStringLiteral(": ") + error,
                          shell::Critical, QStringLiteral("Output file"));
            return;
        }
        ZRVNETUTL_Open_Excel_Word(kind == 2 ? 2 : kind == 3 ? 0 : 1, QString(), copy);
        break;
    }
    }
    MarkReportPrinted(key);
    clearSelection();
}

void MinimizeAllForms(bool minimise, int64_t hWnd)
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Sub MinimizeAllForms"), [&] {
        return errortrap::TraceArgs().Value("booMinimize", minimise).Value("hWnd", QString::number(hWnd)).Text();
    });
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() && !top->isMinimized())
            continue;
        if (minimise)
            top->showMinimized();
        else if (top->isMinimized())
            top->showNormal();
        if (!minimise && hWnd > -1 && qlonglong(top->winId()) == hWnd) {
            top->raise();
            top->activateWindow();
        }
    }
    rt::DoEvents();
}

void InstallOutputPort()
{
    hostlink::InstallOutput(std::make_unique<Port>());
    printing::PrintHooks().ProcessPrintFiles = [](bool firstCall) { ProcessPrintFiles(firstCall); };
}

}  // namespace output
