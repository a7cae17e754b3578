/*
 * Keeps the settings rows received from the settings server in one table and passes settings and
 * master-file calls on to a request object. Lookups never go to the server: a caller sets the
 * user, app and module IDs, queues requests and sends them, and finds the rows once the answer has
 * come through the event loop. Answers carry nothing that names their send, so they are matched by
 * order alone, with a queue for settings and plain counters for updates and master files. Updates
 * are queued in the request object and go out with the next UpdateSettings. Without a request
 * object, lookups still work and give their defaults.
 */
#include "settings/MFProxy.h"

#include "errortrap/TraceFrame.h"
#include "platform/kernel/Kernel.h"
#include "platform/rqm/RQMRequest.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "settings/SettingsState.h"
#include "util/ConversionRoutines.h"
#include "util/SmallUtils.h"
#include "util/Status.h"
#include "util/UtilState.h"
#include "platform/runtime/Events.h"

#include <algorithm>
#include <utility>

namespace settings {

namespace {

const QString kFile = QStringLiteral("MFProxy");
constexpr int16_t kLevel = 6;
constexpr int32_t kErrSubscript = 9;
constexpr int32_t kErrNoObject = 91;
constexpr int32_t kErrServerGone = 462;
// Shared by the two ways AddSettingsUpdate can find the link gone: known beforehand, or reported
// by the request object as 462.
const QString kLostLine = QStringLiteral("AddSettingsUpdate  Unable to Save Setting ... Communications With RQM Lost");

// The settings half writes its lines while either level is 0 or more; the text is
// built only then.
template <class Build>
void SettingsStatus(Build&& build)
{
    // The build call runs before this returns or not at all, so the call sites may capture their
    // locals by reference. Closing silences the lines whatever the levels are.
    const util::UtilState& u = util::Util();
    if (u.gbooClosing || (u.intStatusDisplayLevel < 0 && u.intStatusLogLevel < 0))
        return;
    util::Add_status(kLevel, build());
}

// The master-file half writes its lines only when a level reaches 6.
void MFStatus(const QString& line)
{
    // Takes text that is already built, so unlike SettingsStatus the caller pays for it even when
    // no level wants it.
    if (util::StatusWanted(kLevel))
        util::Add_status(kLevel, line);
}

// A call on the request object. The settings server gone (462: its link closed, broke or
// stayed silent past the wait) is the session's lost-server road, told once before the
// orderly close, not an error of the member; any other failure reaches the member's handler.
template <class Call>
void ToServer(Call&& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        // The bare throw passes on the same exception, number and text intact, for the member's
        // own handler or frame.
        if (e.Number() != kErrServerGone)
            throw;
        // Once ServerLost returns, so does this, as if the call had worked. A caller that must
        // know the difference sets a flag after the call inside its lambda, as AddSettingsRequest
        // does with asked and GetRequestedSettings with sent.
        ServerLost(e.Description());
    }
}

QString T(const QByteArray& bytes) { return rt::FromCp1252(bytes); }
QString Dec(long long n) { return QString::number(n); }

// The one form in which IDs, sections and keys are stored and looked up: trailing blanks off,
// upper case. "Grid1 " and "GRID1" therefore meet in the same key, while a leading blank still
// tells two texts apart.
QByteArray Prepared(const QByteArray& text) { return rt::UCase(rt::RTrim(text)); }

// One filled text is enough to make a row count as real. The settings handler relies on this to
// tell an answer without rows from an answer with one.
bool AllEmpty(const rqm::typSettingsEntry& r)
{
    return r.UserID.isEmpty() && r.AppID.isEmpty() && r.ModID.isEmpty() && r.Section.isEmpty() && r.Key.isEmpty()
        && r.Value.isEmpty() && r.Desc.isEmpty();
}

// A held check costs nothing: the source text is built only for a failed one.
void Check(bool condition, const char* message, const char* member)
{
    if (!condition)
        kernel::Asserter().Assert(false, QString::fromLatin1(message),
                                  util::JoinTypeAndMember(kFile, QString::fromLatin1(member)));
}

// Names a row by its IDs, section and key only; the value and description of an update stay out of
// the line.
QString RequestLine(const char* head, const rqm::typSettingsEntry& row)
{
    return QString::fromLatin1(head) + QStringLiteral("  UserID:") + T(row.UserID) + QStringLiteral("  AppID:")
        + T(row.AppID) + QStringLiteral("  ModID:") + T(row.ModID) + QStringLiteral("  Section:") + T(row.Section)
        + QStringLiteral("   Key:") + T(row.Key);
}

// A list entry of LoadCtlFromMF: an array of texts.
QStringList TextArray(const kernel::ZRVCollection& data, const QByteArray& key)
{
    // The cast gives null for an empty pointer and for an object of another type alike, and both
    // raise 13.
    auto array = std::dynamic_pointer_cast<rqm::ArrayValue>(data.Object(key));
    if (!array)
        rt::Raise(13);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(array->items.size()));
    for (const rqm::Value& item : array->items) {
        // One element that is not text fails the whole list, so the control is not offered a list
        // with gaps and the items keep their places beside the tags.
        const QByteArray* text = std::get_if<QByteArray>(&item);
        if (!text)
            rt::Raise(13);
        texts.append(T(*text));
    }
    return texts;
}

}  // namespace

// Creation ---------------------------------------------------------------------------

MFProxy::MFProxy(int32_t tvnInstanceIdFromCaller)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Class_Initialize"));
    if (util::Closing())
        return;
    // Every step is passed over on an error: a proxy without a request object answers
    // lookups with their defaults and sends nothing.
    try {
        mRQMRequest = std::make_unique<rqm::RQMRequest>();
    } catch (const rt::RuntimeError&) {
    }
    // Row 0 is an empty placeholder and real rows start at 1. That lets FindRow use 0 for "not
    // found" and makes the size less one the highest index in use.
    SettingsEntry_.assign(1, rqm::typSettingsEntry{});
    // An ID of 0 becomes 1; other values, negative ones too, are taken as they are.
    lngTVNInstanceID_ = tvnInstanceIdFromCaller == 0 ? 1 : tvnInstanceIdFromCaller;
    if (!mRQMRequest)
        return;
    try {
        // An error here leaves the request object in place, and its events are still connected
        // below.
        mRQMRequest->Let_lngTVNInstanceID(lngTVNInstanceID_);
    } catch (const rt::RuntimeError&) {
    }
    // Nothing above the event loop could take an error, so the handlers end here. The
    // proxy may be released from inside one of them (the start-up chain runs there).
    auto guard = guard_;
    // The guard is copied into the lambda so that the count can be lowered after the body without
    // going through this, which the body may have destroyed. A depth above 0 tells the destructor
    // that one of the request object's events is still being delivered.
    auto handle = [guard](auto&& body) {
        ++guard->depth;
        try {
            body();
        } catch (const rt::RuntimeError&) {
        }
        --guard->depth;
    };
    // The request object is sender and context at once, so the connections end with it. The
    // lambdas hold a bare this, which stays valid because the destructor either cuts the
    // connections or destroys the request object before the proxy is gone.
    QObject::connect(mRQMRequest.get(), &rqm::RQMRequest::DoneGettingSettings, mRQMRequest.get(),
                     [this, handle](const rqm::typSettingsEntry& row, bool last) {
                         handle([&] { mRQMRequest_DoneGettingSettings(row, last); });
                     });
    QObject::connect(mRQMRequest.get(), &rqm::RQMRequest::DoneUpdatingSettings, mRQMRequest.get(),
                     [this, handle] { handle([&] { mRQMRequest_DoneUpdatingSettings(); }); });
    QObject::connect(mRQMRequest.get(), &rqm::RQMRequest::DoneGettingMF, mRQMRequest.get(),
                     [this, handle] { handle([&] { mRQMRequest_DoneGettingMF(); }); });
}

MFProxy::~MFProxy()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub Class_Terminate"));
    if (mRQMRequest && guard_->depth > 0) {
        // Released from inside one of its events: the request object goes once the
        // event has been delivered, and nothing reaches this proxy any more.
        QObject::disconnect(mRQMRequest.get(), nullptr, nullptr, nullptr);
        // Ownership is given up before the handover, so the reset below has nothing to delete.
        // Deleting the object here would pull it from under its own signal, which is still on the
        // call stack.
        rt::DestroyWhenIdle(mRQMRequest.release());
    }
    // Destroys the request object in the plain case; after the release above it does nothing.
    mRQMRequest.reset();
}

// Properties -------------------------------------------------------------------------

int32_t MFProxy::lngTVNInstanceID()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) lngTVNInstanceID"));
    return lngTVNInstanceID_;
}

rqm::typSettingsEntry MFProxy::SettingsEntry(int32_t lngIndex)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) SettingsEntry"),
                                [&] { return errortrap::TraceArgs().Value("lngIndex", lngIndex).Text(); });
    // Declared outside the step so that an empty row comes back when the frame takes the error.
    rqm::typSettingsEntry row;
    frame.Do(100, [&] {
        // Index 0 gives the placeholder and is no error. With three rows held the table has four
        // elements: 1 to 3 are real rows, and 4 or -1 raises the subscript error.
        if (lngIndex < 0 || static_cast<size_t>(lngIndex) >= SettingsEntry_.size())
            rt::Raise(kErrSubscript);
        row = SettingsEntry_[static_cast<size_t>(lngIndex)];
    });
    return row;
}

int32_t MFProxy::SettingsEntrySize()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) SettingsEntrySize"));
    if (util::Closing())
        return 0;
    // Leaves the placeholder out, so the result is both the number of real rows and the last index
    // SettingsEntry accepts: four elements give 3.
    return static_cast<int32_t>(SettingsEntry_.size() - 1);
}

QByteArray MFProxy::strSettingsUserID()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) strSettingsUserID"));
    return strSettingsUserID_;
}

void MFProxy::Let_strSettingsUserID(const QByteArray& pstrUserID)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) strSettingsUserID"),
                                [&] { return errortrap::TraceArgs().Value("pstrUserID", pstrUserID).Text(); });
    // Decides which held rows the lookups can see from now on. Rows already held are not touched,
    // and requests or updates already queued keep the ID they were built with.
    strSettingsUserID_ = Prepared(pstrUserID);
}

QByteArray MFProxy::strSettingsAppID()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) strSettingsAppID"));
    return strSettingsAppID_;
}

void MFProxy::Let_strSettingsAppID(const QByteArray& pstrAppID)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) strSettingsAppID"),
                                [&] { return errortrap::TraceArgs().Value("pstrAppID", pstrAppID).Text(); });
    // Prepared here once, so that FindRow can compare it byte for byte on each lookup.
    strSettingsAppID_ = Prepared(pstrAppID);
}

QByteArray MFProxy::strSettingsModID()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) strSettingsModID"));
    return strSettingsModID_;
}

void MFProxy::Let_strSettingsModID(const QByteArray& pstrModID)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Let) strSettingsModID"),
                                [&] { return errortrap::TraceArgs().Value("pstrModID", pstrModID).Text(); });
    // User, app and module ID are all part of the lookup key, so one ID left over from an earlier
    // caller is enough to turn a lookup into its default.
    strSettingsModID_ = Prepared(pstrModID);
}

bool MFProxy::booIfHaveSettingsToUpdate()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Property (Get) booIfHaveSettingsToUpdate"));
    if (!mRQMRequest)
        return false;
    // The queued updates live in the request object, so it is asked each time instead of keeping a
    // count here. An error reads as nothing to update.
    try {
        return mRQMRequest->booIfHaveSettingsToUpdate();
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

// Requests ---------------------------------------------------------------------------

int32_t MFProxy::AddSettingsRequest(const QByteArray& pstrSection, const QByteArray& pstrKey, bool pbooClearPrevious)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function AddSettingsRequest"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrSection", pstrSection)
            .Value("pstrKey", pstrKey)
            .Default("pbooClearPrevious", "Boolean = False")
            .Text();
    });
    // Set before the step that can raise them. Error 91 is what the step raises without a request
    // object, so that case ends quietly with the result 0.
    for (int32_t quiet : {kErrNoObject, 4098, 196344, -196339})
        frame.Filter(quiet, errortrap::ErrorFilter::ClearAndLeave);
    if (util::Closing() || util::IsBlank(strSettingsUserID_))
        return 0;

    // Stays 0 when the server is gone or the frame takes an error, the same answer as for a
    // missing user ID.
    int32_t result = 0;
    frame.Do(100, [&] {
        constexpr const char* source = "addsettingsrequest";
        Check(!strSettingsAppID_.isEmpty(), "Settings AppID must be set first", source);
        Check(!strSettingsModID_.isEmpty(), "Settings ModID must be set first", source);
        // The length is taken before the trailing blanks are trimmed, so they count: a section of
        // 28 characters and three blanks measures 31 and fails, though 28 would be stored.
        Check(pstrSection.size() <= 30, "Section must be 30 or less chars", source);
        Check(pstrKey.size() <= 30, "Key must be 30 or less chars", source);

        // The IDs are copied at this moment, so one batch can hold requests for several modules if
        // the caller changes the module ID between calls.
        rqm::typSettingsEntry row;
        row.UserID = strSettingsUserID_;
        row.AppID = strSettingsAppID_;
        row.ModID = strSettingsModID_;
        row.Section = Prepared(pstrSection);
        row.Key = Prepared(pstrKey);
        SettingsStatus([&] { return RequestLine("AddSettingsRequest", row); });
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        // Tells a request that was taken from one that ended in ServerLost, which also leaves
        // ToServer without an exception.
        bool asked = false;
        ToServer([&] {
            result = mRQMRequest->AddSettingsRequest(row, pbooClearPrevious);
            asked = true;
        });
        // Remembered only after the request object has taken the request. Replace uses the entry
        // later to find the held rows the answer supersedes, where an empty key stands for the
        // whole section.
        if (asked)
            pending_.push_back({row.UserID, row.AppID, row.ModID, row.Section, row.Key});
    });
    return result;
}

// Never waits (see the header): the arguments only stand in the trace, as declared.
void MFProxy::GetRequestedSettings([[maybe_unused]] bool booWait, [[maybe_unused]] int32_t lngSeconds)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetRequestedSettings"), [&] {
        return errortrap::TraceArgs().Default("booWait", "Boolean = True").Default("lngSeconds", "Long = 3").Text();
    });
    if (util::Closing())
        return;
    // The rows held stay: each answer replaces only what its send asked for.
    try {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        bool sent = false;
        ToServer([&] {
            mRQMRequest->GetRequestedSettings();
            sent = true;
        });
        // Leaving here keeps pending_ as it is and records no send. An entry for a send that never
        // went would take the rows of the next one, since answers are matched by order alone.
        if (!sent)
            return;
        // The answer's events come from the event loop, after this call has returned.
        sends_.push_back(Send{std::move(pending_), {}});
        // A moved-from container is valid but its content is not specified; clearing it makes sure
        // the next batch starts empty.
        pending_.clear();
    } catch (const rt::RuntimeError&) {
        // Not sent: what was asked stays queued for the next send.
    }
    SettingsStatus([] { return QStringLiteral("GetRequestedSettings sent to RQM"); });
}

void MFProxy::mRQMRequest_DoneGettingSettings(const rqm::typSettingsEntry& row, bool booLastOne)
{
    if (util::Closing())
        return;
    // Rows answer the sends in the order they went; a row when no send waits answers
    // nothing of ours and is let go.
    if (sends_.empty()) {
        SettingsStatus([] { return QStringLiteral("Receive DoneGettingSettings - not asked for - let go"); });
        return;
    }
    // Rows of one answer gather in its own entry, apart from the table, until the last one is
    // marked.
    Send& current = sends_.front();
    // The server's stand-in row for an answer without rows is not a row.
    if (!AllEmpty(row))
        current.rows.push_back(row);
    // Until then the table is unchanged, so a lookup made between two rows still sees the complete
    // earlier set and not half of the new one.
    if (!booLastOne)
        return;

    // Moved out and taken off the queue before the callback runs, because the callback may add a
    // further send. The reference current is dead after pop_front and must not be used below it.
    Send done = std::move(current);
    sends_.pop_front();
    // The table and its index are complete before the callback, which can therefore look up the
    // new values at once.
    Replace(done);
    SettingsStatus([&] {
        return QStringLiteral("Receive DoneGettingSettings - Last one - count:") + T(rt::Str(done.rows.size()));
    });
    // May send again; nothing of this handler is touched afterwards.
    if (Settings().DoneGettingSettings)
        Settings().DoneGettingSettings();
}

// Drops the held rows the send asked for, then adds the rows that came. With A/1, A/2 and B/1 held
// and section A asked for without a key, an answer of A/1 alone leaves B/1 and the new A/1: A/2 is
// gone because the server no longer reports it.
void MFProxy::Replace(const Send& send)
{
    // A held row keeps the section and key as the server spelled them, so they are prepared for
    // the comparison; the asked side was prepared when it was queued. The IDs are compared as they
    // stand.
    auto asked = [&](const rqm::typSettingsEntry& r) {
        for (const Asked& a : send.asked) {
            if (r.UserID == a.UserID && r.AppID == a.AppID && r.ModID == a.ModID && Prepared(r.Section) == a.Section
                && (a.Key.isEmpty() || Prepared(r.Key) == a.Key))
                return true;
        }
        return false;
    };
    // A send that asked for nothing removes nothing. Starting at begin() + 1 keeps the placeholder
    // at index 0, and remove_if keeps the order of the remaining rows, on which the first-row rule
    // in Reindex depends.
    if (!send.asked.empty())
        SettingsEntry_.erase(std::remove_if(SettingsEntry_.begin() + 1, SettingsEntry_.end(), asked),
                             SettingsEntry_.end());
    SettingsEntry_.insert(SettingsEntry_.end(), send.rows.begin(), send.rows.end());
    // The erase and the insert both shift positions, so index_ points at wrong rows until it is
    // rebuilt. Any new code that changes the table has to end with this call too.
    Reindex();
}

// Each part is preceded by its length so that different splits cannot give the same key. Section
// "AB" with key "C" ends in "2:AB1:C", section "A" with key "BC" in "1:A2:BC"; simply joined, both
// would read "ABC".
QByteArray MFProxy::IndexKey(const QByteArray& user, const QByteArray& app, const QByteArray& mod,
                             const QByteArray& section, const QByteArray& key)
{
    QByteArray k;
    // The 20 leaves room for five lengths of up to three digits, each with its colon. A longer
    // length costs at most another allocation.
    k.reserve(user.size() + app.size() + mod.size() + section.size() + key.size() + 20);
    for (const QByteArray* part : {&user, &app, &mod, &section, &key}) {
        k.append(QByteArray::number(part->size()));
        k.append(':');
        k.append(*part);
    }
    return k;
}

void MFProxy::Reindex()
{
    index_.clear();
    index_.reserve(static_cast<qsizetype>(SettingsEntry_.size()));
    // Starts behind the placeholder, since a stored 0 would read as "not found".
    for (size_t i = 1; i < SettingsEntry_.size(); ++i) {
        const rqm::typSettingsEntry& r = SettingsEntry_[i];
        const QByteArray k = IndexKey(r.UserID, r.AppID, r.ModID, r.Section, r.Key);
        // insert would replace the position already stored, so this test is what keeps the first
        // of two rows with the same key.
        if (!index_.contains(k))
            index_.insert(k, static_cast<int>(i));  // the first row wins
    }
}

// Looks under the three IDs set at the moment and gives 0 when there is no such row. Section and
// key must already be prepared; raw text in mixed case would find nothing.
int MFProxy::FindRow(const QByteArray& section, const QByteArray& key) const
{
    return index_.value(IndexKey(strSettingsUserID_, strSettingsAppID_, strSettingsModID_, section, key), 0);
}

// Lookups ----------------------------------------------------------------------------

int32_t MFProxy::lngSettingValue(const QByteArray& Section, const QByteArray& Key, int32_t lngDefault)
{
    // While closing the answer is 0 and not lngDefault. There is no trace frame in this lookup, so
    // an error in the number conversion goes straight to the caller.
    if (util::Closing())
        return 0;
    constexpr const char* source = "strSettingsValue";
    Check(!strSettingsUserID_.isEmpty(), "Settings UserID must be set first", source);
    Check(!strSettingsAppID_.isEmpty(), "Settings AppID must be set first", source);
    Check(!strSettingsModID_.isEmpty(), "Settings ModID must be set first", source);
    Check(Key.size() <= 30, "Key must be 30 or less chars", source);
    const QByteArray section = Prepared(Section);
    const QByteArray key = Prepared(Key);
    // The index doubles as the test, 0 meaning no row. A row that is found wins over the default
    // even when its value is empty; the conversion then decides the result.
    if (const int i = FindRow(section, key))
        return rt::CLng(rt::Val(QByteArrayView(SettingsEntry_[static_cast<size_t>(i)].Value)));
    // Only a miss is written, with the default that was used; a hit leaves no line.
    SettingsStatus([&] {
        return QStringLiteral("Done lngSettingValue  Section>") + T(section) + QStringLiteral("<Key>") + T(key)
            + QStringLiteral("<value>") + Dec(lngDefault);
    });
    return lngDefault;
}

QByteArray MFProxy::strSettingValue(const QByteArray& Section, const QByteArray& Key, const QByteArray& strDefault)
{
    // As in lngSettingValue, closing gives an empty result and not the caller's default.
    if (util::Closing())
        return {};
    constexpr const char* source = "strSettingsValue";
    Check(!strSettingsUserID_.isEmpty(), "Settings UserID must be set first", source);
    Check(!strSettingsAppID_.isEmpty(), "Settings AppID must be set first", source);
    Check(!strSettingsModID_.isEmpty(), "Settings ModID must be set first", source);
    const QByteArray section = Prepared(Section);
    const QByteArray key = Prepared(Key);
    // The stored value goes back exactly as received. An empty stored value is a hit, so the
    // default does not replace it.
    if (const int i = FindRow(section, key))
        return SettingsEntry_[static_cast<size_t>(i)].Value;
    // A miss with a blank default is left out of the status lines, as there is no value to show.
    if (!util::IsBlank(strDefault))
        SettingsStatus([&] {
            return QStringLiteral("Done Get strSettingValue  Section>") + T(section) + QStringLiteral("<Key>") + T(key)
                + QStringLiteral("<value>") + T(strDefault);
        });
    return strDefault;
}

QByteArray MFProxy::strSettingDesc(const QByteArray& Section, const QByteArray& Key, const QByteArray& strDefault)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function strSettingDesc"), [&] {
        return errortrap::TraceArgs()
            .Value("Section", Section)
            .Value("Key", Key)
            .Default("strDefault", "String = \"\"")
            .Text();
    });
    if (util::Closing())
        return {};
    // The default stands until a row is found, so it is also what comes back if the frame takes an
    // error on the way.
    QByteArray result = strDefault;
    frame.Do(100, [&] {
        SettingsStatus([&] {
            return QStringLiteral("Start strSettingDesc  Section:") + T(Section) + QStringLiteral("  Key:") + T(Key);
        });
        constexpr const char* source = "strSettingsValue";
        Check(!strSettingsUserID_.isEmpty(), "Settings UserID must be set first", source);
        Check(!strSettingsAppID_.isEmpty(), "Settings AppID must be set first", source);
        Check(!strSettingsModID_.isEmpty(), "Settings ModID must be set first", source);
        if (const int i = FindRow(Prepared(Section), Prepared(Key))) {
            // A row without a description gives an empty text, not the default. Hit and miss both
            // write a line here, unlike in the two value lookups.
            result = SettingsEntry_[static_cast<size_t>(i)].Desc;
            SettingsStatus([&] { return QStringLiteral("Done strSettingDesc   desc:") + T(result); });
        } else {
            SettingsStatus([&] { return QStringLiteral("Done strSettingDesc   using default  desc:") + T(result); });
        }
    });
    return result;
}

// Updates ----------------------------------------------------------------------------

int32_t MFProxy::AddSettingsUpdate(const QByteArray& pstrSection, const QByteArray& pstrKey,
                                   const QByteArray& pstrvalue, const QByteArray& pstrDesc, bool pbooClearPrevious)
{
    // Queued while closing too, so the windows that close then still save.
    if (util::IsBlank(strSettingsUserID_))
        return 0;
    constexpr const char* source = "AddSettingsUpdate";
    Check(!strSettingsAppID_.isEmpty(), "Settings AppID must be set first", source);
    Check(!strSettingsModID_.isEmpty(), "Settings ModID must be set first", source);
    Check(strSettingsUserID_.size() <= 30, "Settings UserID must be 30 or less chars", source);
    Check(strSettingsAppID_.size() <= 16, "Settings AppID must be 16 or less", source);
    Check(strSettingsModID_.size() <= 32, "Settings ModID must be 32 or less chars", source);
    Check(pstrSection.size() <= 30, "Settings Section must be 30 or less chars", source);
    Check(pstrKey.size() <= 30, "Key must be 30 or less chars", source);
    // Sizes are counted in bytes, which are also characters because the texts are Windows-1252.
    Check(pstrvalue.size() <= 128, "Value must be 128 or less chars", source);

    // Asked before a row is built: once the link is lost an update is dropped with a status line,
    // not kept for a later send.
    if (SettingsLinkLost()) {
        SettingsStatus([] { return kLostLine; });
        return 0;
    }

    rqm::typSettingsEntry row;
    row.UserID = strSettingsUserID_;
    row.AppID = strSettingsAppID_;
    row.ModID = strSettingsModID_;
    row.Section = Prepared(pstrSection);
    row.Key = Prepared(pstrKey);
    // Value and description are stored as given, case and trailing blanks included, because they
    // are never part of a lookup key.
    row.Value = pstrvalue;
    row.Desc = pstrDesc;
    SettingsStatus([&] { return RequestLine("AddSettingsUpdate", row); });
    // Handled here and not through ToServer, so a 462 becomes a status line and does not start the
    // lost-server road. Other errors end in 0 without a line.
    try {
        if (!mRQMRequest)
            return 0;
        return mRQMRequest->AddSettingsUpdate(row, pbooClearPrevious);
    } catch (const rt::RuntimeError& e) {
        if (e.Number() == kErrServerGone)
            SettingsStatus([] { return kLostLine; });
        return 0;
    }
}

void MFProxy::UpdateSettings()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub UpdateSettings"));
    // Only a lost link stops the send. Closing is not tested, as in AddSettingsUpdate, so what the
    // closing windows queued can still go out.
    if (SettingsLinkLost())
        return;
    SettingsStatus([] { return QStringLiteral("Start  UpdateSettings"); });
    // Lowered before the send, so that code watching the flag cannot take the answer to an earlier
    // send for this one.
    Settings().gbooDoneUpdatingSettings = false;
    // A send the server refused is answered by nothing: the flag then waits for a later one.
    latestUpdateSent_ = false;
    try {
        if (mRQMRequest) {
            // The two lines below run only when this call returns without an error. A refused send
            // is thus not counted, and no answer is awaited for it.
            mRQMRequest->UpdateSettings();
            ++updatesInFlight_;
            latestUpdateSent_ = true;
        }
    } catch (const rt::RuntimeError&) {
    }
    SettingsStatus([] { return QStringLiteral("Done  UpdateSettings"); });
}

void MFProxy::mRQMRequest_DoneUpdatingSettings()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mRQMRequest_DoneUpdatingSettings"));
    // Each send of updates is answered once, in the order they went: the updates are all
    // stored only when the answer to the latest has come. An answer when none waits is
    // let go.
    if (updatesInFlight_ == 0) {
        SettingsStatus([] { return QStringLiteral("mRQMRequest_DoneUpdatingSettings not asked for - let go"); });
        return;
    }
    --updatesInFlight_;
    // With two sends out, the first answer brings the count from 2 to 1 and the flag stays down;
    // the second brings it to 0 and raises it. If the second send was refused, the first answer
    // also reaches 0, but latestUpdateSent_ is false and the flag stays down, since the later
    // updates are not stored.
    const bool stored = updatesInFlight_ == 0 && latestUpdateSent_;
    // Raising the flag is a step of its own, ahead of the status line, so trouble in writing the
    // line cannot keep the flag down.
    if (!frame.Do(100, [&] {
            if (stored)
                Settings().gbooDoneUpdatingSettings = true;
        }))
        return;
    frame.Do(110, [&] {
        SettingsStatus([&] {
            // Tested inside the builder because the session ID is read only for the text; with
            // status lines off this is never reached.
            if (!mRQMRequest)
                rt::Raise(kErrNoObject);
            return QStringLiteral("mRQMRequest_DoneUpdatingSettings gbooDoneUpdatingSettings>")
                + (stored ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("<mRQMRequest lngClientSessID>")
                + Dec(mRQMRequest->lngClientSessID());
        });
    });
}

// Master files -----------------------------------------------------------------------

int32_t MFProxy::ADDMF(const QByteArray& pstrName, const QByteArray& pstrExtraData, const QByteArray& pstrNameSuffix)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function ADDMF"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrName", pstrName)
            .Value("pstrExtraData", pstrExtraData)
            .Default("pstrNameSuffix", "String = \"\"")
            .Text();
    });
    if (util::Closing())
        return 0;
    // Stays 0 when the server is gone or the frame takes an error, so 0 does not tell the caller
    // which of the two it was.
    int32_t result = 0;
    frame.Do(100, [&] {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        ToServer([&] { result = mRQMRequest->ADDMF(pstrName, pstrExtraData, pstrNameSuffix); });
    });
    return result;
}

void MFProxy::LoadCtlFromMF(const QString& pstrListName, controls::ListControl* ctl,
                            const kernel::ZRVCollection* pcolData, int32_t flags)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub LoadCtlFromMF"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrListName", pstrListName)
            .Typed("ctl", "Control")
            .Typed("pcolData", "ZRVCollection")
            .Typed("flags", "enumListLoadFlags")
            .Text();
    });
    if (util::Closing())
        return;
    // Its own handler, trapping on or off: a list that cannot be filled is a status line.
    try {
        // A null collection and an empty one are treated alike, and the control keeps the list it
        // had.
        if (!pcolData || pcolData->Count() == 0) {
            MFStatus(QStringLiteral("Collection was empty for ") + pstrListName + QStringLiteral(" in LoadCtlFromMF"));
            return;
        }
        if (!pcolData->Exists("ITEM_DATA") || !pcolData->Exists("TAG_DATA")) {
            MFStatus(QStringLiteral("Tags or items for ") + pstrListName + QStringLiteral(" in LoadCtlFromMF"));
            return;
        }
        // Both lists are copies, so the head entry added below does not get into the caller's
        // collection.
        QStringList items = TextArray(*pcolData, "ITEM_DATA");
        QStringList tags = TextArray(*pcolData, "TAG_DATA");
        // A null string means that no head entry is wanted. The test below is isNull and not
        // isEmpty, so a head is told by having been set and not by its text.
        QString head;
        // The whole value is compared, not single bits, so a value that is none of the three gives
        // a list without a head entry.
        switch (flags) {
        case LL_None: head = QStringLiteral("*None"); break;
        case LL_All: head = QStringLiteral("*All"); break;
        case LL_Blank: head = QStringLiteral(" "); break;
        default: break;
        }
        if (!head.isNull()) {
            // Items and tags get the same head at the same place; shifting only one would pair
            // each item with its neighbour's tag.
            for (QStringList* list : {&items, &tags}) {
                // Growing an array that has no elements fails, as it always did.
                if (list->isEmpty())
                    rt::Raise(kErrSubscript);
                // Makes the free slot that the shift uses up, because ShiftArray keeps the length
                // and drops the last element. For LL_All, A, B becomes A, B, empty, then empty, A,
                // B, and at last *All, A, B.
                list->append(QString());
                ShiftArray(*list, SA_Up, 1);
                (*list)[0] = head;
            }
        }
        // Tested last, so a null control ends in the same status line as a bad list. The control
        // is touched only by the next call, when both lists are complete.
        if (!ctl)
            rt::Raise(kErrNoObject);
        ctl->LoadListAndTags(items, tags);
    } catch (const rt::RuntimeError&) {
        MFStatus(QStringLiteral("LoadCtlFromMF - Problems"));
    }
}

// Writes the sort, key and file names into the caller's own collection, beside the selections
// already there, and hands the whole to the request object. The collection stays changed
// afterwards, and an error halfway leaves the entries added up to then.
void MFProxy::SetupMF(const QByteArray& pstrMFName, const QByteArray& pstrSaveMFName,
                      kernel::ZRVCollection& pcolselectionparms, const kernel::ZRVCollection::Value& pstrSortFieldName1,
                      const QByteArray& pstrSortAlpha1, const QByteArray& pstrSortASC1,
                      const QByteArray& pstrSortFieldName2, const QByteArray& pstrSortAlpha2,
                      const QByteArray& pstrSortASC2, const QByteArray& pstrSortFieldName3,
                      const QByteArray& pstrSortAlpha3, const QByteArray& pstrSortASC3,
                      const QByteArray& pstrKeyFieldName, const QByteArray& pMFNameSuffix)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetupMF"), [&] {
        return errortrap::TraceArgs()
            .Value("pstrMFName", pstrMFName)
            .Value("pstrSaveMFName", pstrSaveMFName)
            .Typed("pcolselectionparms", "ZRVCollection")
            .Default("pstrSortFieldName1", "Variant = \"NO VALUE!\"")
            .Default("pstrSortAlpha1", "String = \"Yes\"")
            .Default("pstrSortASC1", "String = \"Yes\"")
            .Default("pstrSortFieldName2", "String = \"NO VALUE!\"")
            .Default("pstrSortAlpha2", "String = \"Yes\"")
            .Default("pstrSortASC2", "String = \"Yes\"")
            .Default("pstrSortFieldName3", "String = \"NO VALUE!\"")
            .Default("pstrSortAlpha3", "String = \"Yes\"")
            .Default("pstrSortASC3", "String = \"Yes\"")
            .Default("pstrKeyFieldName", "String = \"NO VALUE!\"")
            .Default("pMFNameSuffix", "String = \"\"")
            .Text();
    });
    if (util::Closing())
        return;
    // The first sort field may hold something other than text; the pointer is then null and the
    // field counts as given.
    const QByteArray* sort1 = std::get_if<QByteArray>(&pstrSortFieldName1);
    const bool missing = sort1 && *sort1 == kNoValue;
    // Checked in its own step before anything is added: if the frame takes a failed assertion, the
    // member leaves with the collection untouched.
    if (!frame.Do(100, [&] {
            kernel::Asserter().Assert(!missing, QStringLiteral("Missing SortFieldName1 value"),
                                      util::JoinTypeAndMember(kFile, QStringLiteral("SetupMF")));
        }))
        return;
    try {
        kernel::ZRVCollection& c = pcolselectionparms;
        // Optional entries are left out altogether, not added with the kNoValue text, so the
        // collection holds only what the caller named.
        if (pstrKeyFieldName != kNoValue)
            c.Add(pstrKeyFieldName, "KeyFieldName");
        c.Add(pstrSortFieldName1, "SortFieldName1");
        c.Add(pstrSortAlpha1, "SortAlpha1");
        c.Add(pstrSortASC1, "SortASC1");
        // A third level without a second is dropped.
        if (pstrSortFieldName2 != kNoValue) {
            // The field name, the alpha text and the ASC text of a level are added together, so a
            // level is either complete or absent. The texts are passed on as given, without a
            // check.
            c.Add(pstrSortFieldName2, "SortFieldName2");
            c.Add(pstrSortAlpha2, "SortAlpha2");
            c.Add(pstrSortASC2, "SortASC2");
            if (pstrSortFieldName3 != kNoValue) {
                c.Add(pstrSortFieldName3, "SortFieldName3");
                c.Add(pstrSortAlpha3, "SortAlpha3");
                c.Add(pstrSortASC3, "SortASC3");
            }
        }
        c.Add(pstrMFName, "MFName");
        if (!util::IsBlank(pMFNameSuffix))
            c.Add(pMFNameSuffix, "MFNameSuffix");
        c.Add(pstrSaveMFName, "SaveMFName");
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        // Comes last because the request object gets everything through this one collection; an
        // entry added after this line would miss the call.
        mRQMRequest->SetupMF(c);
    } catch (const rt::RuntimeError&) {
        MFStatus(QStringLiteral("SetupMF - Problem setting extract paramaters"));
    }
}

std::shared_ptr<rqm::ArrayValue> MFProxy::ReturnMFAsArray(const kernel::ZRVCollection& pcolselectionparms)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function ReturnMFAsArray"),
                                [&] { return errortrap::TraceArgs().Typed("pcolselectionparms", "ZRVCollection").Text(); });
    if (util::Closing())
        return nullptr;
    try {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        // Called without ToServer, so a 462 ends like other errors in the status line and a null
        // result.
        return mRQMRequest->ReturnMFAsArray(pcolselectionparms, false);
    } catch (const rt::RuntimeError&) {
        MFStatus(QStringLiteral("ReturnMFAsArray - Problem setting extract paramaters"));
        return nullptr;
    }
}

std::shared_ptr<kernel::ZRVCollection> MFProxy::ReturnMFAsCollection(const kernel::ZRVCollection& pcolselectionparms)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function ReturnMFAsCollection"),
                                [&] { return errortrap::TraceArgs().Typed("pcolselectionparms", "ZRVCollection").Text(); });
    // Two kinds of nothing can come back: null while closing, and an empty collection after an
    // error. Callers have to test for null before they count the records.
    if (util::Closing())
        return nullptr;
    try {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        return mRQMRequest->ReturnMFAsCollection(pcolselectionparms);
    } catch (const rt::RuntimeError&) {
        // An empty answer, never the selection read back as records.
        MFStatus(QStringLiteral("ReturnMFAsCollection - Problem setting extract paramaters"));
        return std::make_shared<kernel::ZRVCollection>();
    }
}

void MFProxy::GetRequestedMF(bool booRefreshFile)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub GetRequestedMF"),
                                [] { return errortrap::TraceArgs().Default("booRefreshFile", "Boolean = False").Text(); });
    if (util::Closing())
        return;
    frame.Do(100, [&] {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        // The counter is raised inside the call, after the send has gone through. A 462 or another
        // error skips it, so no later arrival is taken for the answer to a send that failed.
        ToServer([&] {
            mRQMRequest->GetRequestedMF(booRefreshFile);
            ++mfSendsInFlight_;
        });
    });
}

std::shared_ptr<kernel::ZRVCollection> MFProxy::GetMF(const QByteArray& pstrName)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function GetMF"),
                                [&] { return errortrap::TraceArgs().Value("pstrName", pstrName).Text(); });
    if (util::Closing())
        return nullptr;
    // Null is the answer while closing, when the server is gone and when the frame takes an error;
    // callers must test for it.
    std::shared_ptr<kernel::ZRVCollection> result;
    frame.Do(100, [&] {
        if (!mRQMRequest)
            rt::Raise(kErrNoObject);
        ToServer([&] { result = mRQMRequest->GetMF(pstrName); });
    });
    return result;
}

typMFSelection MFProxy::SetSelection(const QString& strFieldName, const QString& strSelectValue, int32_t lngPosInField,
                                     int32_t lngLength, const QString& strFormat, bool booEqualToValue)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function SetSelection"), [&] {
        return errortrap::TraceArgs()
            .Value("strFieldName", strFieldName)
            .Value("strSelectValue", strSelectValue)
            .Value("lngPosInField", lngPosInField)
            .Value("lngLength", lngLength)
            .Default("strFormat", "String = \"\"")
            .Default("booEqualToValue", "Boolean = True")
            .Text();
    });
    if (util::Closing())
        return {};
    // Filled by position, so the order must follow the members of typMFSelection. Swapping the two
    // texts or the two numbers would still compile.
    return {strFieldName, strSelectValue, lngPosInField, lngLength, strFormat, booEqualToValue};
}

typMFListDisplay MFProxy::SetListDisplay(const QString& strFieldName1, int32_t lngStart1, int32_t lngLen1,
                                         const QString& strDelimiter1, const QString& strFormat1,
                                         const QString& strFieldName2, int32_t lngStart2, int32_t lngLen2,
                                         const QString& strDelimiter2, const QString& strFormat2,
                                         const QString& strFieldName3, int32_t lngStart3, int32_t lngLen3,
                                         const QString& strDelimiter3, const QString& strFormat3,
                                         const QString& strFieldName4, int32_t lngStart4, int32_t lngLen4,
                                         const QString& strDelimiter4, const QString& strformat4)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Function SetListDisplay"), [&] {
        // The optional arguments stand in the trace with their declared defaults, not with the
        // values passed, in the order of the signature. A change to the parameters has to be
        // repeated here by hand.
        static constexpr const char* kOptional[][2] = {
            {"strDelimiter1", "String = \"\""}, {"strFormat1", "String = \"\""},   {"strFieldName2", "String = \"\""},
            {"lngStart2", "Long = 0"},          {"lngLen2", "Long = 0"},             {"strDelimiter2", "String = \"\""},
            {"strFormat2", "String = \"\""},    {"strFieldName3", "String = \"\""}, {"lngStart3", "Long = 0"},
            {"lngLen3", "Long = 0"},            {"strDelimiter3", "String = \"\""}, {"strFormat3", "String = \"\""},
            {"strFieldName4", "String = \"\""}, {"lngStart4", "Long = 0"},          {"lngLen4", "Long = 0"},
            {"strDelimiter4", "String = \"\""}, {"strformat4", "String = \"\""}};
        errortrap::TraceArgs args;
        args.Value("strFieldName1", strFieldName1).Value("lngStart1", lngStart1).Value("lngLen1", lngLen1);
        for (const auto& [name, declared] : kOptional)
            args.Default(name, declared);
        return args.Text();
    });
    if (util::Closing())
        return {};
    // The four fields are always filled, left to right. One the caller did not name carries what
    // its parameters default to, so a reader of the result has to look at the field name to see
    // whether it is in use.
    typMFListDisplay d;
    d.Field[0] = {strFieldName1, lngStart1, lngLen1, strDelimiter1, strFormat1};
    d.Field[1] = {strFieldName2, lngStart2, lngLen2, strDelimiter2, strFormat2};
    d.Field[2] = {strFieldName3, lngStart3, lngLen3, strDelimiter3, strFormat3};
    d.Field[3] = {strFieldName4, lngStart4, lngLen4, strDelimiter4, strformat4};
    return d;
}

// Private ----------------------------------------------------------------------------

void MFProxy::ShiftArray(QStringList& strArray, int32_t direction, int32_t lngSlots)
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub ShiftArray"), [&] {
        return errortrap::TraceArgs().Array("strArray").Typed("direction", "enumShiftArrayFlags").Value("lngSlots", lngSlots).Text();
    });
    if (util::Closing())
        return;
    frame.Do(100, [&] {
        // The length is read once because the shifts only move elements and never add or remove
        // any.
        const qsizetype n = strArray.size();
        // With 0 or fewer slots nothing happens, and even an empty array raises no error then.
        for (int32_t slot = 0; slot < lngSlots; ++slot) {
            // Direction is tested bit by bit, so a value with both bits set moves up and then down
            // within each slot.
            if ((direction & SA_Up) != 0) {
                if (n == 0)
                    rt::Raise(kErrSubscript);
                // Runs from the end so that each element is read before it is overwritten: A, B, C
                // becomes A, A, B, and clearing the front gives empty, A, B with C lost. Run from
                // the front, it would copy A into every place.
                for (qsizetype i = n - 2; i >= 0; --i)
                    strArray[i + 1] = strArray[i];
                strArray[0] = QString();
            }
            if ((direction & SA_Down) != 0) {
                if (n == 0)
                    rt::Raise(kErrSubscript);
                // The mirror image, run from the front for the same reason: A, B, C becomes B, C,
                // C, and clearing the end gives B, C, empty with A lost.
                for (qsizetype i = 1; i < n; ++i)
                    strArray[i - 1] = strArray[i];
                strArray[n - 1] = QString();
            }
        }
    });
}

void MFProxy::mRQMRequest_DoneGettingMF()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub mRQMRequest_DoneGettingMF"));
    if (util::Closing())
        return;
    // One arrival answers each send, in the order they went; one when none waits is let go.
    if (mfSendsInFlight_ == 0) {
        MFStatus(QStringLiteral("mRQMRequest_DoneGettingMF not asked for - let go"));
        return;
    }
    // Lowered before the callback, which may ask for another file and raise the counter again.
    --mfSendsInFlight_;
    frame.Do(100, [&] {
        // The callback gets no data and no file name; it is only told that an arrival came, and
        // has to fetch the records itself, for example with GetMF.
        if (Settings().DoneGettingMF)
            Settings().DoneGettingMF();
    });
}

}  // namespace settings
