// The designer's Word, Excel and PDF outputs: the run writes a time-stamped file in the
// print-file folder, which the net utility or the text-to-PDF window then opens. The files
// go with the local copies when the program closes.
#include "designer/frmReport.h"

#include "designer/DesignerCells.h"
#include "designer/DesignerHooks.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "util/ConversionRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <functional>

namespace designer {

namespace {

// Month, day, year, hour, month, hour, minute, second: each from its own reading of the
// clock, without leading zeros.
QString Stamp()
{
    QString stamp;
    for (int (*part)(const rt::Date&) : {rt::Month, rt::Day, rt::Year, rt::Hour, rt::Month, rt::Hour, rt::Minute,
                                          rt::Second})
        stamp += QString::number(part(rt::Now()));
    return stamp;
}

QString HandOffPath(const QString& name, const QString& type)
{
    return QDir(hostlink::HostLink().gPrintFileFolder).filePath(name + Stamp() + type);
}

// An old file of the same name goes first; one that stays (open elsewhere) ends the output.
bool DeletedOldFile(const QString& path)
{
    if (!QFileInfo(path).isFile() || RemoveFile(path))
        return true;
    shell::MsgBox(QStringLiteral("Unable to delete previous file: ") + path + QStringLiteral("\r\n") +
                      QStringLiteral("Is file open?"),
                  shell::Critical, QStringLiteral("Unable to delete previous file"));
    return false;
}

void TellFailure(const QString& what, const rt::RuntimeError& e)
{
    shell::MsgBox(what + QStringLiteral(" - Error:") + QString::number(e.Number()) + QStringLiteral("<>") +
                      e.Description(),
                  shell::Exclamation, QStringLiteral("ZRV"));
}

// Whether the run left a file with data to open. A failed or stopped pass has told why
// and leaves nothing behind; an empty file (no line selected, or the grids refused) is told.
bool HasData(frmReport::RunResult result, const QString& path, const QString& noDataTitle)
{
    if (result == frmReport::RunResult::Failed) {
        QFile::remove(path);
        return false;
    }
    if (util::TheFileExists(path))
        return true;
    shell::MsgBox(QStringLiteral("No data in file."), shell::Information, noDataTitle);
    return false;
}

// Word and Excel alike: the file written, then handed to the net utility as `kind`.
struct OfficeHandOff {
    const char* createFailure;
    const char* findFailure;
    const char* noDataTitle;
    int kind;
};

void HandOff(frmReport& window, const QString& path, const OfficeHandOff& office,
             const std::function<frmReport::RunResult()>& create)
{
    if (!DeletedOldFile(path))
        return;
    QPointer<frmReport> self(&window);
    const auto failed = [&](const char* what, const rt::RuntimeError& e) {
        TellFailure(QString::fromLatin1(what), e);
        if (self)
            window.setEnabled(true);
    };
    frmReport::RunResult result;
    try {
        result = create();
    } catch (const rt::RuntimeError& e) {
        failed(office.createFailure, e);
        return;
    }
    if (!HasData(result, path, QString::fromLatin1(office.noDataTitle)))
        return;
    try {
        output::ZRVNETUTL_Open_Excel_Word(office.kind, QString(), path);
    } catch (const rt::RuntimeError& e) {
        failed(office.findFailure, e);
    }
}

}  // namespace

void frmReport::OpenInWord()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub OpenInWord"));
    const QString path = HandOffPath(QStringLiteral("TempWord"), QStringLiteral(".txt"));
    HandOff(*this, path, {"Could not create file for word.", "Could not find Word application.", "Create Word Document", 2},
            [&] { return CreateDownloadFile(false, false, path, true, false); });
}

void frmReport::OpenInExcel(bool pblnUseWizard)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub OpenInExcel"),
                                [] {
                                    return errortrap::TraceArgs().Default("pblnUseWizard", "Boolean = False").Text();
                                });
    const QString path = HandOffPath(QStringLiteral("TempExcel"), QStringLiteral(".xls"));
    HandOff(*this, path,
            {"Could not create file for excel.", "Could not find excel application.", "Create Excel document",
             pblnUseWizard ? 1 : 0},
            [&] { return CreateDownloadFile(false, true, path, false, pblnUseWizard); });
}

void frmReport::OpenInPDF()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub OpenInPDF"));
    QPointer<frmReport> self(this);
    frame.Do(1, [&] {
        const QString path = HandOffPath(QStringLiteral("TempPDF"), QStringLiteral(".txt"));
        if (!DeletedOldFile(path))
            return;
        if (!HasData(CreateDownloadFile(false, false, path, true, false), path, QStringLiteral("Create PDF")))
            return;
        hostlink::Pdf().ConvertToPdf(path, hostlink::HostLink().glngAutoCreatePDF);
        if (self)
            setEnabled(true);
    });
}

}  // namespace designer
