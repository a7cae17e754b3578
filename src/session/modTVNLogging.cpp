/*
 * Gathers named text values into two keyed collections held in State(), one for the log record and
 * one for the message record, and hands a collection to the session object as one request to the
 * settings server. Adding and sending are separate calls, and the sending code empties nothing
 * itself, so a new record begins with a clearing add or a fresh collection. SendStartupRecords
 * goes through that cycle twice, first for the log and then for the message.
 */
#include "session/modTVNLogging.h"

#include "session/ErrorPolicy.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"

#include "platform/kernel/ZRVCollection.h"

namespace session {

namespace {

// Sets one name to one value. The old entry under the name is removed before the new one is added,
// so adding Type as 45 and later as 46 leaves 46.
void AddParm(std::shared_ptr<kernel::ZRVCollection>& collection, const char* procedure, const QString& name,
             const QString& value, bool booClear)
{
    errortrap::TraceFrame frame(QStringLiteral("modTVNLogging"), QString::fromLatin1(procedure),
                                [&] {
                                    return errortrap::TraceArgs()
                                        .Value("strParmName", name)
                                        .Value("strParmValue", value)
                                        .Default("booClear", "Boolean = False")
                                        .Text();
                                });
    // The collection's "no such key" is a step to skip; any other failure ends quietly.
    auto step = [](auto&& body) {
        try {
            body();
            return true;
        } catch (const rt::RuntimeError& e) {
            // True lets AddParm go on, so a name used for the first time, which has no entry to
            // remove, still gets added.
            return e.Number() == kernel::kCollectionKeyError;
        }
    };
    if (!collection)
        collection = std::make_shared<kernel::ZRVCollection>();
    if (booClear && !step([&] { collection->RemoveAll(); }))
        return;
    if (!step([&] { collection->Remove(B(name)); }))
        return;
    step([&] { collection->Add(B(value), B(name)); });
}

void Send(std::shared_ptr<kernel::ZRVCollection>& collection, const char* procedure)
{
    errortrap::TraceFrame frame(QStringLiteral("modTVNLogging"), QString::fromLatin1(procedure), QStringLiteral("()"));
    Step([&] {
        // MessageToRQM takes a reference, so a send with nothing gathered needs an empty
        // collection to pass.
        if (!collection)
            collection = std::make_shared<kernel::ZRVCollection>();
        // The call must have somewhere to put a reply; it is dropped unread.
        kernel::ZRVCollection answer;
        ZRVClass* z = Zrv();
        if (!z)
            rt::Raise(91, QStringLiteral("modTVNLogging"));
        z->MessageToRQM(*collection, answer);
    });
}

}  // namespace

void AddLogParm(const QString& strParmName, const QString& strParmValue, bool booClear)
{
    AddParm(State().colLog, "Sub AddLogParm", strParmName, strParmValue, booClear);
}

void SendLogCollection() { Send(State().colLog, "Sub SendLogCollection"); }

void AddMessageParm(const QString& strParmName, const QString& strParmValue, bool booClear)
{
    AddParm(State().colMessage, "Sub AddMessageParm", strParmName, strParmValue, booClear);
}

void SendMessageCollection() { Send(State().colMessage, "Sub SendMessageCollection"); }

void SendStartupRecords()
{
    State().colLog = std::make_shared<kernel::ZRVCollection>();
    AddLogParm(QStringLiteral("Request"), QStringLiteral("Log"), true);
    AddLogParm(QStringLiteral("Type"), QStringLiteral("45"));
    AddLogParm(QStringLiteral("Program"), QStringLiteral("ZRVTolqa"));
    AddLogParm(QStringLiteral("Extra9"), QStringLiteral("**9**"));
    AddLogParm(QStringLiteral("Extra10"), QStringLiteral("**10**"));
    SendLogCollection();

    QString user;
    // Without a session object the name stays empty. The message is still gathered, but Send then
    // raises 91 instead of passing it on.
    if (ZRVClass* z = Zrv())
        user = z->strUserName();
    State().colMessage = std::make_shared<kernel::ZRVCollection>();
    AddMessageParm(QStringLiteral("Request"), QStringLiteral("Message"), true);
    AddMessageParm(QStringLiteral("Rec_Type"), QStringLiteral("03"));
    AddMessageParm(QStringLiteral("To"), user);
    AddMessageParm(QStringLiteral("Start_Date"), QStringLiteral("20031031"));
    AddMessageParm(QStringLiteral("Start_Time"), QStringLiteral("00000000"));
    AddMessageParm(QStringLiteral("End_Date"), QStringLiteral("20031031"));
    AddMessageParm(QStringLiteral("End_Time"), QStringLiteral("99999999"));
    AddMessageParm(QStringLiteral("Sender"), user);
    AddMessageParm(QStringLiteral("Message"), QStringLiteral("This is the message text..."));
    SendMessageCollection();
}

}  // namespace session
