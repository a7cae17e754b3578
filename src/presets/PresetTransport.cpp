/*
 * Carries preset requests to the settings server as keyed collections and reads the replies back.
 * Each exchange builds a request with a "CMD" text, passes it with an empty reply through Carry,
 * and judges the result by the keys found in the reply. The record exchange also works through the
 * program-wide transfer buffer and the single record in State(), so its steps depend on their
 * order and two exchanges must not overlap.
 */
#include "presets/PresetTransport.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "session/ErrorPolicy.h"
#include "session/SessionSeam.h"
#include "session/ZRVClass.h"
#include "util/UtilState.h"

#include <memory>

namespace presets {

namespace {

const QString kPresetTransportFile = QStringLiteral("modZRVEXERequired");

// Gives out the owning pointer itself so that ResetStateForTesting can swap the object; a
// reference taken from State() earlier is dead after that.
std::unique_ptr<PresetsState>& Holder()
{
    static std::unique_ptr<PresetsState> state = std::make_unique<PresetsState>();
    return state;
}

void Carry(kernel::ZRVCollection& request, kernel::ZRVCollection& reply)
{
    // The replacement goes first, so it is used even when a session exists. With neither, the
    // reply stays empty and the callers treat that as no answer.
    if (State().MessageToRQM) {
        State().MessageToRQM(request, reply);
        return;
    }
    if (session::ZRVClass* zrv = session::Zrv())
        zrv->MessageToRQM(request, reply);
}

// The text under `key`; none when absent or not a text.
std::optional<QByteArray> TextOf(const kernel::ZRVCollection& reply, const QByteArray& key)
{
    if (!reply.Exists(key))
        return std::nullopt;
    // get_if gives null for an item of another type, so a wrong type reads like an absent key,
    // while an empty text still comes back as a value.
    const auto* text = std::get_if<QByteArray>(&reply.Item(key));
    if (!text)
        return std::nullopt;
    return *text;
}

// Number 3 under "PresetName" gives "PresetName0003"; a number of five digits is kept whole, not
// cut.
QByteArray Numbered(const char* key, int n) { return QByteArray(key) + QByteArray::number(n).rightJustified(4, '0'); }

}  // namespace

PresetsState& State() { return *Holder(); }

void ResetStateForTesting() { Holder() = std::make_unique<PresetsState>(); }

void CopyPresetRecToBuffer(QByteArray& pGeneric, const typPresetRec& pPresetRec, qsizetype lngLength)
{
    // As many bytes go in as are taken out, so the buffer keeps its length.
    const qsizetype n = std::min({lngLength, pGeneric.size(), qsizetype(typPresetRec::kSize)});
    pGeneric.replace(0, n, pPresetRec.Bytes().left(n));
}

void CopyBufferToPresetRec(typPresetRec& pPresetRec, const QByteArray& pGeneric, qsizetype lngLength)
{
    pPresetRec.CopyFrom(pGeneric, lngLength);
}

bool ProcessPresetRequest()
{
    errortrap::TraceFrame frame(kPresetTransportFile, QStringLiteral("Sub ProcessPresetRequest"), QStringLiteral("()"));
    bool result{};
    frame.Do(1, [&] {
        using session::Step;
        typPresetRec& record = State().gPresetRec;
        QByteArray& buffer = util::Util().gGenericCopy;
        auto request = std::make_shared<kernel::ZRVCollection>();
        auto reply = std::make_shared<kernel::ZRVCollection>();
        bool answered = false;
        Step([&] { request->Add(QByteArray("Preset"), "CMD"); });
        Step([&] { buffer = QByteArray(util::kGenericCopySize, ' '); });
        Step([&] { CopyPresetRecToBuffer(buffer, record, typPresetRec::kSize); });
        Step([&] { request->Add(buffer.left(typPresetRec::kSize), "Preset_Rec"); });
        Step([&] { Carry(*request, *reply); });
        // Blanked again after sending, so that a reply without the record cannot leave the sent
        // bytes to be read as the answer, and a short one is followed by blanks.
        Step([&] { buffer = QByteArray(util::kGenericCopySize, ' '); });
        Step([&] {
            const auto answer = TextOf(*reply, "Preset_Rec");
            if (!answer)
                return;
            const qsizetype n = std::min(answer->size(), util::kGenericCopySize);
            buffer.replace(0, n, answer->left(n));
            answered = true;
        });
        Step([&] { CopyBufferToPresetRec(record, buffer, typPresetRec::kSize); });
        result = answered;
    });
    return result;
}

std::optional<PresetListing> RequestPresetList()
{
    errortrap::TraceFrame frame(kPresetTransportFile, QStringLiteral("Function RequestPresetList"), QStringLiteral("()"));
    std::optional<PresetListing> result{};
    frame.Do(1, [&] {
        kernel::ZRVCollection request;
        kernel::ZRVCollection reply;
        request.Add(QByteArray("PresetList"), "CMD");
        session::Step([&] { Carry(request, reply); });
        const auto count = TextOf(reply, "PresetCount");
        if (!count || !rt::IsNumeric(*count)) {
            result = std::nullopt;
            return;
        }
        PresetListing listing;
        const double n = rt::Val(*count);
        // A count of 0 gives an empty listing, which differs from none. One missing name drops the
        // whole list, while a missing description becomes an empty text.
        for (int i = 1; i <= n; ++i) {
            const auto name = TextOf(reply, Numbered("PresetName", i));
            if (!name) {
                result = std::nullopt;
                return;
            }
            listing.presets.append({*name, TextOf(reply, Numbered("PresetDesc", i)).value_or(QByteArray())});
        }
        // A reply without this key counts as "None"; any other text means a choice is waiting.
        const QByteArray pending = TextOf(reply, "PresetPending").value_or(QByteArray("None"));
        listing.choicePending = pending != "None";
        result = listing;
    });
    return result;
}

bool SendPresetChoice(const std::optional<QByteArray>& pick)
{
    errortrap::TraceFrame frame(kPresetTransportFile, QStringLiteral("Function SendPresetChoice"), [&] {
        return errortrap::TraceArgs().Value("strName", pick.value_or(QByteArray())).Text();
    });
    bool result{};
    frame.Do(1, [&] {
        kernel::ZRVCollection request;
        kernel::ZRVCollection reply;
        const QByteArray choice = pick ? QByteArray("Pick") : QByteArray("Cancel");
        request.Add(QByteArray("PresetChoice"), "CMD");
        request.Add(choice, "Choice");
        if (pick)
            request.Add(*pick, "Name");
        session::Step([&] { Carry(request, reply); });
        // The server confirms by sending the choice word back; an absent reply compares unequal
        // and gives false.
        result = TextOf(reply, "Choice") == choice;
    });
    return result;
}

QByteArray UserDistrict()
{
    return session::Untraced<QByteArray>([] {
        session::SessionServices* s = session::gZRVClass;
        return s ? rt::ToCp1252(s->strUserDiNo()).left(2) : QByteArray();
    });
}

}  // namespace presets
