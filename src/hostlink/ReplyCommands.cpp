// Replies 10 (server command output), 14 (format file) and 15 (PDF download).

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "hostlink/PrintLineConverter.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <limits>
#include <memory>

namespace hostlink {

namespace {

// How every PDF file begins.
constexpr QByteArrayView kPdfMagic = "%PDF-";

// The records a data reply carries: its count, but never past the end of its text, so a
// wrong count cannot make work out of nothing.
qint64 RecordsInText(const sockets::udtMessageHeader& MH, const QByteArray& strInfo, qint64 width)
{
    const qint64 count = NumericValue(MH.RecordCount);
    if (width <= 0 || strInfo.isEmpty())
        return 0;
    return qMin(count, (strInfo.size() - 1) / width + 1);
}

}  // namespace

void CSocketPVRT::Reply10(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    // The output of a command asked before the one running now is let go. The newest one's
    // comes also after its wait ended: it is shown, and the user told once it came late; a
    // late failure adds nothing to the failure told then.
    if (!current_ || !current_->newest || (Late() && MH.status == "04"))
        return;
    ConsolePort& console = Console();
    if (MH.status == "01") {
        ReplyStep([&] { console.SetMessagePanel(QStringLiteral("Processing command.")); });
        ReplyStep([] { rt::DoEvents(); });
        if (util::Util().gbooClosing)
            return;
        ReplyStep([&] { console.SetResultsVisible(false); });
        ReplyStep([&] { console.SetResultsText(QByteArray()); });
        strCommandOutput.clear();
        ReplyStep([] { Feedback().SetBusyPointer(true); });
        lngCommandLines = 0;
        lngCommandReplies = 0;
    } else if (MH.status == "02") {
        const qint64 width = NumericValue(MH.RecordWidth);
        const qint64 count = RecordsInText(MH, strInfo, width);
        QByteArray buffer;
        buffer.reserve(qMin<qint64>(strInfo.size(), count * width) + count * 2);
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            QByteArray line = RecordSlice(strInfo, width, lngRecordNo);
            buffer += StripBadChars(line);
            buffer += "\r\n";
        }
        // QByteArray grows geometrically: a long output costs linear time, not quadratic.
        strCommandOutput += buffer;
        ++lngCommandReplies;
        const qint64 lines = NumericValue(MH.RecordCount);
        lngCommandLines = lines > std::numeric_limits<int64_t>::max() - lngCommandLines
                              ? std::numeric_limits<int64_t>::max()
                              : lngCommandLines + lines;
        if (lngCommandReplies % 10 == 0) {
            ReplyStep([&] {
                console.SetMessagePanel(QStringLiteral("Processing command - Received: ") +
                                        QString::number(lngCommandReplies) + QStringLiteral("  Total lines: ") +
                                        QString::number(lngCommandLines));
            });
            ReplyStep([] { rt::DoEvents(); });
        }
    } else if (MH.status == "03") {
        ReplyStep([&] { console.ClearParameters(); });
        ReplyStep([&] { console.SetResultsText(strCommandOutput); });
        ReplyStep([&] { console.SetResultsVisible(true); });
        ReplyStep([&] { console.EnableExecute(); });
        ReplyStep([&] { console.SetMessagePanel(QStringLiteral("Command complete.")); });
        ReplyStep([] { Feedback().SetBusyPointer(false); });
        if (Late())
            Tell(QStringLiteral("The command's output came after all: the host answered late."));
    } else if (MH.status == "04") {
        ReplyStep([&] { console.SetResultsVisible(true); });
        ReplyStep([&] { console.EnableExecute(); });
        ReplyStep([&] { console.SetMessagePanel(QStringLiteral("Command failed")); });
        ReplyStep([] { Feedback().SetBusyPointer(false); });
    }
}

void CSocketPVRT::Reply14(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    if (MH.OptionIn != "01")
        return;
    HostLinkState& g = HostLink();
    // The lines of a format file whose wait ended, or asked again since, are let go: they are
    // not the file asked for now.
    if (!Wanted())
        return;
    const uint64_t asked = Asked();
    if (MH.status == "01") {
        g.gbooFormatFileReceived = false;
        g.gFormatFileLines.assign(1, QByteArray());
    } else if (MH.status == "02") {
        const qint64 width = NumericValue(MH.RecordWidth);
        const qint64 count = RecordsInText(MH, strInfo, width);
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            PumpForRecord();
            // Only a slice past the text's end is empty; a record of blanks is a line.
            if (RecordSlice(strInfo, width, lngRecordNo).isEmpty())
                continue;
            // A format-file line is 70 characters whatever the width says: taken from its
            // own record only and blank-padded, never running into the next record.
            g.gFormatFileLines.push_back(
                RecordSlice(strInfo, width, lngRecordNo).left(70).leftJustified(70, ' '));
        }
    } else if (MH.status == "03") {
        g.gbooFormatFileReceived = true;
        Replied(asked);
    } else if (MH.status == "04") {
        // The host has no such file: the print dialog goes on at once, without one.
        g.gbooFormatFileReceived = false;
        g.gFormatFileLines.assign(1, QByteArray());
        Replied(asked);
    }
}

// pdfFile_ tells where a download stands: none (no 15/01 since the last end), open (being
// written), or present but closed (it failed and the window was told, or nobody waits for
// it any more: the rest is dropped).
void CSocketPVRT::Reply15(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    PdfPort& pdf = Pdf();
    // What comes of a download given up (its wait over), or asked before the one asked now, is
    // let go: it would be written as the new one.
    if (!Wanted())
        return;
    const uint64_t asked = Asked();
    // Ends the download without a PDF: destroyed uncommitted, the writer removes its
    // temporary file, so an old PDF stays; what follows of it is dropped.
    auto drop = [this, &pdf] {
        const QString path = pdfFile_ ? pdfFile_->TargetName() : HostLink().gstrPDFDownloadName;
        if (pdfFile_)
            pdfFile_->cancelWriting();
        pdfFile_ = std::make_unique<rt::SaveFile>(path);
        pdf.DropDownload = nullptr;
    };
    auto failed = [&](PdfPort::DownloadFailure why, const QString& detail) {
        drop();
        util::Add_status(1, QStringLiteral("Process_Command: the PDF download failed: ") + detail);
        Replied(asked);
        // The system's reason for a file it could not write is the user's too.
        const QString reason = why == PdfPort::DownloadFailure::FileNotWritten ? detail : QString();
        ReplyStep([&] { pdf.DownloadFailed(why, reason); });
    };

    if (MH.status == "01") {
        // A download left unfinished ends here; its temporary file goes.
        pdfFile_.reset();
        pdf.DropDownload = nullptr;
        if (!pdf.DownloadWanted()) {
            drop();
            return;
        }
        pdfFile_ = std::make_unique<rt::SaveFile>(g.gstrPDFDownloadName);
        // The window asked before the request whether an existing file may go: a read-only
        // one goes too.
        pdfFile_->ReplaceReadOnly();
        pdfBytes_ = 0;
        pdfBlocks_ = 0;
        pdfHead_.clear();
        if (!pdfFile_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            failed(PdfPort::DownloadFailure::FileNotWritten,
                   g.gstrPDFDownloadName.isEmpty() ? QStringLiteral("no file name was given") : pdfFile_->errorString());
            return;
        }
        // The window may give up while the host still sends.
        pdf.DropDownload = [link = QPointer<CSocketPVRT>(this)] {
            if (link && link->pdfFile_ && link->pdfFile_->isOpen()) {
                const QString path = link->pdfFile_->TargetName();
                link->pdfFile_->cancelWriting();
                link->pdfFile_ = std::make_unique<rt::SaveFile>(path);
            }
        };
    } else if (MH.status == "02") {
        if (!pdfFile_) {
            util::Add_status(1, QStringLiteral("Process_Command: a PDF block of ") + QString::number(strInfo.size()) +
                                    QStringLiteral(" bytes came with no download open; dropped"));
            return;
        }
        if (!pdfFile_->isOpen())
            return;
        if (!pdf.DownloadWanted()) {
            drop();
            return;
        }
        qint64 width = 0;
        if (!PlainNumber(MH.RecordWidth, &width)) {
            failed(PdfPort::DownloadFailure::Incomplete,
                   QStringLiteral("a block of width \"") + rt::FromCp1252(rt::Trim(MH.RecordWidth)) + QLatin1Char('"'));
            return;
        }
        const QByteArray block = strInfo.left(qMin<qint64>(width, strInfo.size()));
        // Unbuffered, so a full disk shows at the block that met it, with its reason.
        if (pdfFile_->write(block) != block.size()) {
            failed(PdfPort::DownloadFailure::FileNotWritten, rt::WriteFailureText(*pdfFile_));
            return;
        }
        pdfBytes_ += block.size();
        ++pdfBlocks_;
        pdfHead_ += block.left(qMax<qsizetype>(0, kPdfMagic.size() - pdfHead_.size()));
        ReplyStep([&] {
            if (pdf.DownloadWindowShown())
                pdf.ShowPDFStatus(NumericValue(MH.ParamH), NumericValue(MH.ParamF), false);
        });
    } else if (MH.status == "03") {
        if (!pdfFile_) {
            util::Add_status(1, QStringLiteral("Process_Command: a PDF download ended that never started"));
            if (pdf.DownloadWanted())
                failed(PdfPort::DownloadFailure::HostCouldNotSend, QStringLiteral("the host sent no PDF"));
            pdfFile_.reset();
            return;
        }
        if (!pdfFile_->isOpen() || !pdf.DownloadWanted()) {
            drop();
            pdfFile_.reset();
            return;
        }
        // Whole only when every announced block and byte came.
        qint64 size = 0, blocks = 0;
        if (!PlainNumber(MH.ParamH, &size) || !PlainNumber(MH.ParamF, &blocks) || size != pdfBytes_ ||
            blocks != pdfBlocks_) {
            failed(PdfPort::DownloadFailure::Incomplete,
                   QStringLiteral("%1 bytes in %2 blocks came where the host announced \"%3\" bytes in \"%4\" blocks")
                       .arg(pdfBytes_)
                       .arg(pdfBlocks_)
                       .arg(rt::FromCp1252(rt::Trim(MH.ParamH)), rt::FromCp1252(rt::Trim(MH.ParamF))));
            pdfFile_.reset();
            return;
        }
        // Whole, but a PDF only when it holds a block and begins as one: an empty file or
        // some other text must not replace the user's PDF.
        if (pdfBlocks_ < 1 || !pdfHead_.startsWith(kPdfMagic)) {
            failed(PdfPort::DownloadFailure::HostCouldNotSend,
                   pdfBlocks_ < 1 ? QStringLiteral("the host sent no block of the PDF")
                                  : QStringLiteral("what the host sent does not begin as a PDF does"));
            pdfFile_.reset();
            return;
        }
        if (!pdfFile_->commit()) {
            failed(PdfPort::DownloadFailure::FileNotWritten, pdfFile_->errorString());
            pdfFile_.reset();
            return;
        }
        pdfFile_.reset();
        pdf.DropDownload = nullptr;
        ReplyStep([&] {
            if (pdf.DownloadWindowShown())
                pdf.ShowPDFStatus(NumericValue(MH.ParamH), NumericValue(MH.ParamF), true);
        });
        Replied(asked);
    } else if (MH.status == "04") {
        const bool dropped = pdfFile_ && !pdfFile_->isOpen();
        pdfFile_.reset();
        pdf.DropDownload = nullptr;
        if (dropped || !pdf.DownloadWanted())
            return;
        // The host's reason, when it gave one, goes to the status window: a short text, not data.
        QByteArray reason = rt::Trim(strInfo.left(200));
        StripBadChars(reason);
        failed(PdfPort::DownloadFailure::HostCouldNotSend,
               reason.isEmpty() ? QStringLiteral("the host could not send it") : rt::FromCp1252(reason));
        pdfFile_.reset();
    }
}

}  // namespace hostlink
