/*
 * Turns the request methods into named calls on the shared link and pushed events into Qt signals.
 * Arguments are packed into wire values, Call sends them under this object's id and checks how
 * many values came back, and the calling method decodes what it needs. An answer of the wrong
 * shape raises kErrBadReply. Settings rows and completion notices do not come back from the
 * sending calls but through DeliverEvent, which unpacks and emits them.
 */
#include "platform/rqm/RQMRequest.h"

#include "platform/rqm/WireNames.h"
#include "platform/runtime/RuntimeError.h"

#include <cstdint>

namespace rqm {

namespace {

// Marked noreturn so that callers can use their optional or pointer right after the check without
// a further branch.
[[noreturn]] void BadReply(const char* member)
{
    throw rt::RuntimeError(names::kErrBadReply, QStringLiteral("ZRVRQM"),
                           QStringLiteral("Unexpected answer to ") + QString::fromLatin1(member));
}

}  // namespace

// The link must be held before Attach can be called on it; the id that Attach returns goes with
// each later call.
RQMRequest::RQMRequest() : link_(Link::Acquire()) { id_ = link_->Attach(this, Side::Request); }

// Detaches while link_ is still held, because members are released only after this body has run.
RQMRequest::~RQMRequest() { link_->Detach(id_); }

// Only the number of values is checked here; their kinds are left to the caller. The bounds state
// what is allowed: 0, 0 for no answer, 1, 1 for exactly one, 0, 1 where the object may be absent,
// and 0, SIZE_MAX where any answer will do.
std::vector<Value> RQMRequest::Call(const char* member, std::vector<Value> args, size_t minAnswers,
                                    size_t maxAnswers)
{
    std::vector<Value> reply = link_->Call(id_, QByteArray(member), std::move(args));
    if (reply.size() < minAnswers || reply.size() > maxAnswers)
        BadReply(member);
    return reply;
}

int32_t RQMRequest::LongAnswer(const char* member, std::vector<Value> args)
{
    // Index 0 is valid because Call raises unless exactly one value came back.
    const std::optional<int32_t> number = wire::AsLong(Call(member, std::move(args), 1, 1)[0]);
    if (!number)
        BadReply(member);
    return *number;
}

void RQMRequest::Let_lngTVNInstanceID(int32_t instanceId)
{
    Call(names::kRequestInstanceID, {wire::Long(instanceId)}, 0, 0);
}

int32_t RQMRequest::AddSettingsRequest(const typSettingsEntry& row, bool clearPrevious)
{
    return LongAnswer(names::kAddSettingsRequest, {wire::Entry(row), wire::Bool(clearPrevious)});
}

int32_t RQMRequest::AddSettingsUpdate(const typSettingsEntry& row, bool clearPrevious)
{
    return LongAnswer(names::kAddSettingsUpdate, {wire::Entry(row), wire::Bool(clearPrevious)});
}

// A send is taken once the server has answered it, whatever the answer holds: what was
// asked for follows as events, and the caller counts on them by the order of the stream.
void RQMRequest::GetRequestedSettings() { Call(names::kGetRequestedSettings, {}, 0, SIZE_MAX); }

void RQMRequest::UpdateSettings() { Call(names::kUpdateSettings, {}, 0, SIZE_MAX); }

bool RQMRequest::booIfHaveSettingsToUpdate()
{
    const std::optional<bool> flag = wire::AsBool(Call(names::kHaveSettingsToUpdate, {}, 1, 1)[0]);
    if (!flag)
        BadReply(names::kHaveSettingsToUpdate);
    return *flag;
}

int32_t RQMRequest::lngClientSessID() { return LongAnswer(names::kRequestClientSessID, {}); }

int32_t RQMRequest::ADDMF(const QByteArray& name, const QByteArray& extraData, const QByteArray& nameSuffix)
{
    return LongAnswer(names::kADDMF, {wire::Bytes(name), wire::Bytes(extraData), wire::Bytes(nameSuffix)});
}

void RQMRequest::GetRequestedMF(bool refreshFile)
{
    Call(names::kGetRequestedMF, {wire::Bool(refreshFile)}, 0, SIZE_MAX);
}

void RQMRequest::SetupMF(const kernel::ZRVCollection& selection)
{
    // The collection is lent, not copied, which works because the caller's object outlives this
    // synchronous call.
    Call(names::kSetupMF, {wire::Borrowed(selection)}, 0, 0);
}

std::shared_ptr<kernel::ZRVCollection> RQMRequest::ReturnMFAsCollection(const kernel::ZRVCollection& selection)
{
    const std::vector<Value> reply = Call(names::kReturnMFAsCollection, {wire::Borrowed(selection)}, 0, 1);
    // No value at all means no object and gives null, while a value of another kind raises.
    if (reply.empty())
        return nullptr;
    auto records = wire::AsCollection(reply[0]);
    if (!records)
        BadReply(names::kReturnMFAsCollection);
    return records;
}

std::shared_ptr<ArrayValue> RQMRequest::ReturnMFAsArray(const kernel::ZRVCollection& selection, bool flag)
{
    const std::vector<Value> reply = Call(names::kReturnMFAsArray, {wire::Borrowed(selection), wire::Bool(flag)}, 0, 1);
    if (reply.empty())
        return nullptr;
    auto records = wire::AsArray(reply[0]);
    if (!records)
        BadReply(names::kReturnMFAsArray);
    return records;
}

std::shared_ptr<kernel::ZRVCollection> RQMRequest::GetMF(const QByteArray& name)
{
    const std::vector<Value> reply = Call(names::kGetMF, {wire::Bytes(name)}, 0, 1);
    if (reply.empty())
        return nullptr;
    auto records = wire::AsCollection(reply[0]);
    if (!records)
        BadReply(names::kGetMF);
    return records;
}

void RQMRequest::DeliverEvent(const QByteArray& member, const std::vector<Value>& values)
{
    // A settings event is emitted only when it has exactly two values and both decode; otherwise,
    // as with an unknown member, no signal goes out.
    if (member == names::kDoneGettingSettings) {
        if (values.size() != 2)
            return;
        const std::optional<typSettingsEntry> row = wire::AsEntry(values[0]);
        const std::optional<bool> last = wire::AsBool(values[1]);
        if (row && last)
            emit DoneGettingSettings(*row, *last);
    } else if (member == names::kDoneUpdatingSettings) {
        emit DoneUpdatingSettings();
    } else if (member == names::kDoneGettingMF) {
        emit DoneGettingMF();
    }
}

}  // namespace rqm
