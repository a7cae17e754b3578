/*
 * Runs a whole-file scramble of received text inside a traced step, then reports the result
 * through the status list and the optional out-parameter.
 */
#include "hostlink/EncryptFile.h"

#include "errortrap/TraceFrame.h"
#include "util/Status.h"

namespace hostlink {

QString EncryptFile(QString& strFileIn, util::FileCipherOutcome* outcome)
{
    errortrap::TraceFrame frame("modZRVEXERequired", "Function EncryptFile",
                                [&] { return errortrap::TraceArgs().Value("strFileIn", strFileIn).Text(); });
    // Stays Unreadable if the step ends before the conversion returns, so the code below never
    // reads an unset result.
    util::FileCipherOutcome result = util::FileCipherOutcome::Unreadable;
    QString error;
    frame.Do(100, [&] {
        result = util::ConvertWholeFile(
            strFileIn, [](QByteArray& content) { return util::ScrambleReceivedSameVar(content); }, &error);
    });
    if (util::FileCipherFailed(result))
        util::Add_status(6, QStringLiteral("The local copy %1 could not be scrambled: %2")
                                .arg(strFileIn, error));
    if (outcome)
        *outcome = result;
    return strFileIn;
}

}  // namespace hostlink
