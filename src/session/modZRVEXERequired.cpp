/*
 * Fetches the signed-on user's module and task rights for a fiscal year and answers look-ups from
 * the copies kept in State(). SecurityRequestForModule replaces both collections and sets
 * rightsUnavailable; the retrieve functions test that flag, find an entry through LookUp by a
 * fixed-width key, and read its option text or access flag. A request therefore has to come before
 * the look-ups, and the last year requested is the one they see. LookUp also leaves the entry it
 * found in State() as the current one. AccvelRequestAll is a separate request that touches none of
 * this state.
 */
#include "session/modZRVEXERequired.h"

#include "session/ErrorPolicy.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"

#include "platform/rqm/Record.h"
#include "platform/rqm/WireNames.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"

namespace session {

namespace {

// Width of one key part, which makes a module key 32 characters and a task key 48.
constexpr int32_t kKeyPart = 16;

// Turns a missing session object into run-time error 91, so that callers can use the reference
// without a test of their own and the enclosing Step deals with the error.
ZRVClass& Zrv91()
{
    ZRVClass* z = Zrv();
    if (!z)
        rt::Raise(91, QStringLiteral("modZRVEXERequired"));
    return *z;
}

// Pads or cuts both names to 16 characters, so the module name begins at the same place whatever
// the length of the first: "AB" and "CD" give AB, 14 blanks, CD, 14 blanks. The same key is sent
// as ModID and used for the look-up, so both must keep this layout.
QByteArray ModuleKey(const QString& app, const QString& module)
{
    return B(PadToWidth(app, kKeyPart, true) + PadToWidth(module, kKeyPart, true));
}

QByteArray TaskKey(const QString& app, const QString& module, const QString& task)
{
    return ModuleKey(app, module) + B(PadToWidth(task, kKeyPart, true));
}

// The entry of the module or task, or none; the current entry of its kind becomes the
// entry found or a new empty one.
std::shared_ptr<rqm::Record> LookUp(const QString& app, const QString& module, const QString& task, bool booModule)
{
    SessionState& st = State();
    std::shared_ptr<kernel::ZRVCollection>& collection = booModule ? st.gcolModuleSecurity : st.gcolTaskSecurity;
    std::shared_ptr<rqm::Record>& current = booModule ? st.gModuleSecurityEntry : st.gTaskSecurityEntry;
    // A year that could not be fetched leaves a null pointer here. Filling it with an empty
    // collection makes the search a plain miss; the refusal of rights rests on rightsUnavailable,
    // which this does not change.
    if (!collection)
        collection = std::make_shared<kernel::ZRVCollection>();
    // Reset before the search, so that a miss or an error cannot leave the entry of an earlier
    // look-up as the current one.
    current = std::make_shared<rqm::Record>();
    const QByteArray key = booModule ? ModuleKey(app, module) : TaskKey(app, module, task);
    if (!collection->Exists(key))
        return nullptr;
    // An object of another kind under the key raises 13 and does not become the current entry.
    auto entry = std::dynamic_pointer_cast<rqm::Record>(collection->Object(key));
    if (!entry)
        rt::Raise(13, QStringLiteral("modZRVEXERequired"));
    current = entry;
    return entry;
}

QString Field(const std::shared_ptr<rqm::Record>& entry, const char* name) { return S(entry->Field(name)); }

// The console password sits from position 51 of the server-command options: status
// lines show those characters as "*".
constexpr int32_t kSecretOptionStart = 51;
// firstPosition is the place, counted from 1, that the first character of text has in the whole
// option. A slice of 4 characters from position 49 keeps 49 and 50 and hides 51 and 52. The task
// name is compared without regard to case or outer blanks.
QString MaskOption(const QString& task, const QString& text, int32_t firstPosition)
{
    if (rt::UCase(rt::Trim(task)) != QLatin1String("SERVERCOMMANDS"))
        return text;
    QString masked = text;
    for (qsizetype i = 0; i < masked.size(); ++i)
        if (firstPosition + i >= kSecretOptionStart)
            masked[i] = QLatin1Char('*');
    return masked;
}

// Turns a run-time error into a null pointer, which SecurityRequestForModule takes as a year
// without rights.
std::shared_ptr<kernel::ZRVCollection> YearCollection(bool modules, QString& year)
{
    try {
        return modules ? Zrv91().colModuleSecForYear(year) : Zrv91().colTaskSecForYear(year);
    } catch (const rt::RuntimeError&) {
        return nullptr;
    }
}

}  // namespace

// Cuts as well as pads. Width 3 makes "7" into "7  " on the left and "  7" on the right; of "ABCD"
// it keeps "ABC" on the left and "BCD" on the right. A width of 0 or less returns the text
// unchanged.
QString PadToWidth(const QString& strText, int32_t lngWidth, bool booLeftJustify)
{
    if (lngWidth <= 0)
        return strText;
    const QString blanks(lngWidth, QLatin1Char(' '));
    if (booLeftJustify)
        return (strText + blanks).left(lngWidth);
    return (blanks + strText).right(lngWidth);
}

QString NextFiscalYear(const QString& year)
{
    try {
        const int32_t next = static_cast<int32_t>(rt::CInt(year)) + 1;
        // The added zero keeps two digits for small years: 8 becomes 9, then "09", while 99
        // becomes 100, then "0100", of which "00" is kept.
        return (QStringLiteral("0") + QString::number(next)).right(2);
    } catch (const rt::RuntimeError&) {
        return {};
    }
}

// Matches the task name exactly and answers "N" for single-character requests alone: MAIN from 14
// with length 1 gives "N", from 22 or with length 2 an empty text.
QString RightsUnavailableAnswer(const QString& strTask, int32_t lngStart, int32_t lngLength, bool booModule)
{
    if (booModule || strTask != QLatin1String("MAIN") || lngLength != 1)
        return {};
    const bool refusedByN = lngStart == 8 || (lngStart >= 14 && lngStart <= 21) || lngStart == 32 || lngStart == 35;
    return refusedByN ? QStringLiteral("N") : QString();
}

// The order of the years matters. A request replaces the collections of the one before, so the
// current year goes last and its rights are the ones that remain for look-ups.
void InitModuleSecurity(const QString& strApp, const QString& strModule)
{
    gstrSecurityApp = strApp;
    gstrSecurityModule = strModule;
    // Write access stays off unless the last step reads "W", so a failed request or a missing
    // entry ends without it.
    gbooModuleWrite = false;
    Step([&] {
        QString next = NextFiscalYear(Zrv91().strUserYear());
        if (next.isEmpty())
            rt::Raise(13, QStringLiteral("modZRVEXERequired"));
        SecurityRequestForModule(strApp, strModule, next);
    });
    Step([&] {
        QString current = Zrv91().strUserYear();
        SecurityRequestForModule(strApp, strModule, current);
    });
    Step([&] {
        // With booModule true the key has no task part, so "N/A" only fills the argument.
        if (SecurityRetrieveAccessFlag(strApp, strModule, QStringLiteral("N/A"), true) == QLatin1String("W"))
            gbooModuleWrite = true;
    });
}

void SecurityRequestForModule(const QString& strApp, const QString& strModule, QString& strFiscalYear)
{
    SessionState& st = State();
    std::shared_ptr<kernel::ZRVCollection> request = std::make_shared<kernel::ZRVCollection>();
    std::shared_ptr<kernel::ZRVCollection> reply = std::make_shared<kernel::ZRVCollection>();
    Step([&] {
        if (strFiscalYear == QLatin1String("  "))
            strFiscalYear = Zrv91().strUserYear();
    });
    Step([&] {
        const double year = rt::Val(strFiscalYear);
        // Both limits are accepted: 0 and 99 stay, while 100 or -1 gives way to the session's
        // year.
        if (year < 0 || year > 99)
            strFiscalYear = Zrv91().strUserYear();
    });
    // The current entries belong to the rights about to be replaced, so they are emptied too.
    st.gModuleSecurityEntry = std::make_shared<rqm::Record>();
    st.gTaskSecurityEntry = std::make_shared<rqm::Record>();
    Step([&] {
        request->Clear();
        request->Add(QByteArray("ProcessSecurity"), "CMD");
        request->Add(QByteArray("Setup"), "Mode");
        request->Add(B(strFiscalYear), "FiscalYear");
    });
    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("SecurityRequestForModule strApp>") + strApp + QStringLiteral("<strmodule>") +
                                strModule + QStringLiteral("<strFiscalYear>") + strFiscalYear + QStringLiteral("<"));
    Step([&] { request->Add(ModuleKey(strApp, strModule), "ModID"); });
    Step([&] { Zrv91().MessageToRQM(*request, *reply); });
    // The reply is not read; the rights come from the two year collections fetched below.
    request.reset();
    reply.reset();

    st.gcolModuleSecurity = YearCollection(true, strFiscalYear);
    st.gcolTaskSecurity = YearCollection(false, strFiscalYear);
    // One missing collection is enough to refuse both kinds of rights.
    st.rightsUnavailable = !st.gcolModuleSecurity || !st.gcolTaskSecurity;
    if (st.rightsUnavailable) {
        if (util::StatusWanted(0))
            util::Add_status(0, QStringLiteral("SecurityRequestForModule  rights for year ") + strFiscalYear +
                                    QStringLiteral(" unavailable: every right is refused"));
        // Leaves before the counts below, which read through both pointers.
        return;
    }
    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("SecurityRequestForModule  strFiscalYear>") + strFiscalYear +
                                QStringLiteral("<Total Modules>") + QString::number(st.gcolModuleSecurity->Count()) +
                                QStringLiteral("<Total Tasks>") + QString::number(st.gcolTaskSecurity->Count()) +
                                QStringLiteral("<"));
}

void SecurityCheckForModule(const QString&, const QString&, bool, bool) {}

QString SecurityRetrieveTask_Option(const QString& strApp, const QString& strModule, const QString& strTask,
                                    int32_t& lngStart, int32_t& lngLength, bool booModule)
{
    if (lngStart < 1)
        lngStart = 1;
    if (State().rightsUnavailable) {
        // The result is not used. The look-up runs for its effect on State(), where it resets the
        // current entry.
        Step([&] { LookUp(strApp, strModule, strTask, booModule); });
        return RightsUnavailableAnswer(strTask, lngStart, lngLength, booModule);
    }
    QString result;
    std::shared_ptr<rqm::Record> entry;
    Step([&] { entry = LookUp(strApp, strModule, strTask, booModule); });
    if (!entry)
        return {};
    QString option;
    Step([&] { option = Field(entry, rqm::names::kRightsOption); });
    // The length becomes that of the whole option even when the slice starts later: with 20
    // characters and a start of 5 the caller gets 20 back, though 16 remain from there. When no
    // entry was found, the caller's 0 stays.
    if (lngLength == 0)
        lngLength = static_cast<int32_t>(option.size());
    Step([&] {
        // A negative length raises 5 before the slice is taken, so the result stays empty.
        if (lngLength < 0)
            rt::Raise(5, QStringLiteral("modZRVEXERequired"));
        result = rt::Mid(option, lngStart, lngLength);
    });
    if (util::StatusWanted(6)) {
        // The slice is masked from lngStart and the whole option from 1, so both hide the same
        // positions.
        const QString parts = QStringLiteral("strApp>") + strApp + QStringLiteral("<strModule>") + strModule +
                              QStringLiteral("<strTask>") + strTask + QStringLiteral("<SecurityRetrieveTask_Option>") +
                              MaskOption(strTask, result, lngStart) + QStringLiteral("<");
        if (booModule)
            util::Add_status(6, QStringLiteral("SecurityRetrieveTask_Option  found module   ") + parts +
                                    QStringLiteral("lngStart>") + QString::number(lngStart) +
                                    QStringLiteral("<lngLength>") + QString::number(lngLength) +
                                    QStringLiteral("<entireoption>") + MaskOption(strTask, option, 1) +
                                    QStringLiteral("<"));
        else
            util::Add_status(6, QStringLiteral("SecurityRetrieveTask_Option  found task   ") + parts);
    }
    return result;
}

// An empty text means that the rights are unavailable, the entry is missing or the flag could not
// be read; InitModuleSecurity grants writing for none of these.
QString SecurityRetrieveAccessFlag(const QString& strApp, const QString& strModule, const QString& strTask,
                                   bool booModule)
{
    if (State().rightsUnavailable) {
        Step([&] { LookUp(strApp, strModule, strTask, booModule); });
        return {};
    }
    std::shared_ptr<rqm::Record> entry;
    Step([&] { entry = LookUp(strApp, strModule, strTask, booModule); });
    if (!entry)
        return {};
    QString flag;
    Step([&] { flag = Field(entry, rqm::names::kRightsAccessFlag); });
    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("SecurityRetrieveAccessFlag  found ") +
                                (booModule ? QStringLiteral("module") : QStringLiteral("task")) +
                                QStringLiteral("   strApp>") + strApp + QStringLiteral("<strModule>") + strModule +
                                QStringLiteral("<strTask>") + strTask + QStringLiteral("<SecurityRetrieveAccessFlag>") +
                                flag + QStringLiteral("<"));
    return flag;
}

// Has no result of its own; what it leaves behind is the current entry in State(), set even when
// no status line is wanted.
void SecurityRetrieveForTask(const QString& strApp, const QString& strModule, const QString& strTask, bool booModule)
{
    std::shared_ptr<rqm::Record> entry;
    if (booModule)
        Step([&] { entry = LookUp(strApp, strModule, strTask, true); });
    else
        entry = LookUp(strApp, strModule, strTask, false);  // its errors reach the caller
    if (!entry || State().rightsUnavailable || !util::StatusWanted(6))
        return;
    if (booModule)
        util::Add_status(6, QStringLiteral("SecurityRetrieveForTask  found module   strApp>") + strApp +
                                QStringLiteral("<strModule>") + strModule + QStringLiteral("<"));
    else
        util::Add_status(6, QStringLiteral("SecurityRetrieveForTask  found task   strApp>") + strApp +
                                QStringLiteral("<strModule>") + strModule + QStringLiteral("<strTask>") + strTask +
                                QStringLiteral("<"));
}

std::shared_ptr<kernel::ZRVCollection> AccvelRequestAll(bool& booRefresh, bool* failed)
{
    auto request = std::make_shared<kernel::ZRVCollection>();
    auto reply = std::make_shared<kernel::ZRVCollection>();
    // Starts as failed, so an error raised before LastCarryError is read still counts as a
    // failure. The carry number is needed as well, because a call can return without raising and
    // yet not have gone through.
    bool didFail = true;
    Step([&] {
        request->Clear();
        request->Add(QByteArray("AccvelRequestAll"), "CMD");
        // The REFRESH key is left out altogether when no refresh is asked for.
        if (booRefresh)
            request->Add(QByteArray("True"), "REFRESH");
    });
    Step([&] {
        ZRVClass& z = Zrv91();
        z.MessageToRQM(*request, *reply);
        didFail = z.LastCarryError() != 0;
    });
    if (failed)
        *failed = didFail;
    return reply;
}

}  // namespace session
