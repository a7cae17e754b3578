/*
 * Turns typed calls on a message object into synchronous calls on the shared link, and checks the
 * shape of what comes back. Arguments are wrapped as wire values, sent under this object's id
 * through Call, and the reply is unpacked into texts, numbers, flags or collections; a reply of
 * the wrong count or type raises the bad-reply error. Errors raised by the link pass through
 * unchanged. Events travel the other way: the link hands them to DeliverEvent from the event loop,
 * which emits them as a signal.
 */
#include "platform/rqm/RQMMessage.h"

#include "platform/rqm/WireNames.h"
#include "platform/runtime/RuntimeError.h"

namespace rqm {

namespace {

// Being noreturn matters: callers dereference the tested pointer or optional straight after the
// check that leads here.
[[noreturn]] void BadReply(const QByteArray& member)
{
    throw rt::RuntimeError(names::kErrBadReply, QStringLiteral("ZRVRQM"),
                           QStringLiteral("Unexpected answer to ") + QString::fromLatin1(member));
}

QByteArray Prefixed(const char* prefix, const char* property) { return QByteArray(prefix) + property; }

}  // namespace

// Raises when no link can be had, in which case no object exists and nothing was attached. The id
// goes out with each call and also picks the events addressed to this object.
RQMMessage::RQMMessage() : link_(Link::Acquire()) { id_ = link_->Attach(this, Side::Message); }

// Must come before the object goes, since the link holds a plain pointer to it. The link looks
// each target up again by id before delivering, so an object destroyed by an earlier handler of
// the same event is skipped.
RQMMessage::~RQMMessage() { link_->Detach(id_); }

std::vector<Value> RQMMessage::Call(const char* member, std::vector<Value> args, size_t answers)
{
    std::vector<Value> reply = link_->Call(id_, QByteArray(member), std::move(args));
    // The exact count is required, which is what lets callers index the reply without testing its
    // size. An error frame never gets this far; the link has already thrown it.
    if (reply.size() != answers)
        BadReply(member);
    return reply;
}

QByteArray RQMMessage::GetText(const char* property)
{
    const QByteArray member = Prefixed(names::kMessageGet, property);
    // The reply needs a name here: AsBytes gives a pointer into it, which must stay valid until
    // the text is copied out.
    const std::vector<Value> reply = Call(member.constData(), {}, 1);
    const QByteArray* text = wire::AsBytes(reply[0]);
    if (!text)
        BadReply(member);
    return *text;
}

void RQMMessage::LetText(const char* property, const QByteArray& value)
{
    // The temporary name lives until the end of the whole statement, so the pointer holds for the
    // length of the call.
    Call(Prefixed(names::kMessageLet, property).constData(), {wire::Bytes(value)});
}

int32_t RQMMessage::GetLong(const char* property)
{
    const QByteArray member = Prefixed(names::kMessageGet, property);
    const std::optional<int32_t> number = wire::AsLong(Call(member.constData(), {}, 1)[0]);
    if (!number)
        BadReply(member);
    return *number;
}

void RQMMessage::LetLong(const char* property, int32_t value)
{
    Call(Prefixed(names::kMessageLet, property).constData(), {wire::Long(value)});
}

bool RQMMessage::GetFlag(const char* property)
{
    const QByteArray member = Prefixed(names::kMessageGet, property);
    const std::optional<bool> flag = wire::AsBool(Call(member.constData(), {}, 1)[0]);
    if (!flag)
        BadReply(member);
    return *flag;
}

void RQMMessage::LetFlag(const char* property, bool value)
{
    Call(Prefixed(names::kMessageLet, property).constData(), {wire::Bool(value)});
}

// Nothing is kept locally: each of these accessors makes a round trip, blocks until the answer
// comes and can raise.
int32_t RQMMessage::lngTVNInstanceID() { return GetLong(names::kMessageInstanceID); }
QByteArray RQMMessage::ServerDate() { return GetText(names::kMessageServerDate); }
QByteArray RQMMessage::ServerTime() { return GetText(names::kMessageServerTime); }
bool RQMMessage::booTVNSessComboUsed() { return GetFlag(names::kMessageSessCombo); }
void RQMMessage::Let_lngClientProcessID(int32_t processId) { LetLong(names::kMessageClientProcessID, processId); }

// The session id goes both ways: the caller's value is sent and the server's replaces it, even
// when the returned flag is false. Both values are checked first, so a bad reply leaves the
// caller's id alone.
bool RQMMessage::SetNormalProgramInstanceID(QByteArray& sessionId)
{
    const std::vector<Value> reply = Call(names::kSetNormalProgramInstanceID, {wire::Bytes(sessionId)}, 2);
    const std::optional<bool> registered = wire::AsBool(reply[0]);
    const QByteArray* id = wire::AsBytes(reply[1]);
    if (!registered || !id)
        BadReply(names::kSetNormalProgramInstanceID);
    sessionId = *id;
    return *registered;
}

void RQMMessage::MessageToRQM(const kernel::ZRVCollection& request, kernel::ZRVCollection& reply)
{
    const std::vector<Value> answer = Call(names::kMessageToRQM, {wire::Borrowed(request)}, 1);
    const std::shared_ptr<kernel::ZRVCollection> filled = wire::AsCollection(answer[0]);
    if (!filled)
        BadReply(names::kMessageToRQM);
    // Emptied only once the answer has proved to be a collection, so a failed call leaves the
    // caller's old entries in place. Entries without a key are added without one.
    reply.RemoveAll();
    for (const kernel::ZRVCollection::Entry& entry : *filled) {
        if (entry.key)
            reply.Add(entry.value, *entry.key);
        else
            reply.Add(entry.value);
    }
}

// Never returns null: an answer that is not a collection raises instead.
std::shared_ptr<kernel::ZRVCollection> RQMMessage::colModuleSecForYear(const QByteArray& year)
{
    auto rights = wire::AsCollection(Call(names::kColModuleSecForYear, {wire::Bytes(year)}, 1)[0]);
    if (!rights)
        BadReply(names::kColModuleSecForYear);
    return rights;
}

std::shared_ptr<kernel::ZRVCollection> RQMMessage::colTaskSecForYear(const QByteArray& year)
{
    auto rights = wire::AsCollection(Call(names::kColTaskSecForYear, {wire::Bytes(year)}, 1)[0]);
    if (!rights)
        BadReply(names::kColTaskSecForYear);
    return rights;
}

QByteArray RQMMessage::ProcessRequestForACCVEL(const QByteArray& program, int32_t start, int32_t length)
{
    const std::vector<Value> reply =
        Call(names::kProcessRequestForACCVEL, {wire::Bytes(program), wire::Long(start), wire::Long(length)}, 1);
    const QByteArray* text = wire::AsBytes(reply[0]);
    if (!text)
        BadReply(names::kProcessRequestForACCVEL);
    return *text;
}

// The default travels to the server as an argument and is not a local fallback: a failed call
// raises rather than returning it.
QByteArray RQMMessage::GetServerIPFromModuleName(const QByteArray& app, const QByteArray& module,
                                                 const QByteArray& defaultValue)
{
    const std::vector<Value> reply = Call(names::kGetServerIPFromModuleName,
                                          {wire::Bytes(app), wire::Bytes(module), wire::Bytes(defaultValue)}, 1);
    const QByteArray* text = wire::AsBytes(reply[0]);
    if (!text)
        BadReply(names::kGetServerIPFromModuleName);
    return *text;
}

QByteArray RQMMessage::GetServerPortFromModuleName(const QByteArray& app, const QByteArray& module,
                                                   const QByteArray& defaultValue)
{
    const std::vector<Value> reply = Call(names::kGetServerPortFromModuleName,
                                          {wire::Bytes(app), wire::Bytes(module), wire::Bytes(defaultValue)}, 1);
    const QByteArray* text = wire::AsBytes(reply[0]);
    if (!text)
        BadReply(names::kGetServerPortFromModuleName);
    return *text;
}

void RQMMessage::HelpAddRequest(const QByteArray& command, const QByteArray& manualOrVideo,
                                const QByteArray& keyOrProgram, const QByteArray& keyType)
{
    Call(names::kHelpAddRequest,
         {wire::Bytes(command), wire::Bytes(manualOrVideo), wire::Bytes(keyOrProgram), wire::Bytes(keyType)});
}

void RQMMessage::HelpAddRequestEx(const QByteArray& helpDlgMode, const QByteArray& manual, const QByteArray& helpKey,
                                  const QByteArray& keyType)
{
    Call(names::kHelpAddRequestEx,
         {wire::Bytes(helpDlgMode), wire::Bytes(manual), wire::Bytes(helpKey), wire::Bytes(keyType)});
}

// Sends four texts and overwrites them with the four that come back, matched by position. If the
// third value is not text, for example, the first two have been read only into the local array,
// and the caller's a and b keep what they held.
void RQMMessage::FindKey(const char* member, QByteArray& a, QByteArray& b, QByteArray& c, QByteArray& d)
{
    const std::vector<Value> reply = Call(member, {wire::Bytes(a), wire::Bytes(b), wire::Bytes(c), wire::Bytes(d)}, 4);
    QByteArray* out[] = {&a, &b, &c, &d};
    QByteArray back[4];
    for (size_t i = 0; i < 4; ++i) {
        const QByteArray* text = wire::AsBytes(reply[i]);
        if (!text)
            BadReply(member);
        back[i] = *text;
    }
    // All or nothing: a bad answer leaves the caller's texts alone.
    for (size_t i = 0; i < 4; ++i)
        *out[i] = back[i];
}

void RQMMessage::HelpFindKey(QByteArray& manualOrVideo, QByteArray& keyOrProgram, QByteArray& keyType,
                             QByteArray& fullKey)
{
    FindKey(names::kHelpFindKey, manualOrVideo, keyOrProgram, keyType, fullKey);
}

void RQMMessage::HelpFindKeyEx(QByteArray& manual, QByteArray& helpKey, QByteArray& keyType, QByteArray& fullKey)
{
    FindKey(names::kHelpFindKeyEx, manual, helpKey, keyType, fullKey);
}

// Runs from the link's event loop step, never inside a call, so a handler may itself call the
// server. Another member name, a wrong value count or a value that is no collection is dropped
// silently, as no caller is waiting to catch an error.
void RQMMessage::DeliverEvent(const QByteArray& member, const std::vector<Value>& values)
{
    if (member != names::kMessageFromRQM || values.size() != 1)
        return;
    if (std::shared_ptr<kernel::ZRVCollection> parms = wire::AsCollection(values[0]))
        emit MessageFromRQM(parms);
}

}  // namespace rqm
