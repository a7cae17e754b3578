#pragma once
// MFProxy: the program's client of the settings server. It fetches the user's settings
// rows and answers every lookup from the rows it holds (or with the caller's default),
// queues and sends changes, and fetches the host's master files by name.
//
// Rows are replaced per send: each GetRequestedSettings remembers what it asked for (a
// whole section for an empty key, else that key); when the last row of its answer has
// come, exactly those rows are replaced and every other row stays. Until then lookups
// answer from the rows held before.
//
// The server answers every send once, in the order the sends went: the rows of a settings
// send, DoneUpdatingSettings for a send of updates, DoneGettingMF for a send of master-file
// requests. An answer is matched to its send by that order alone; one that arrives when no
// send of its kind waits belongs to nothing here and is let go with a status line.

#include "platform/controls/ListControl.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/Record.h"
#include "platform/rqm/SettingsEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace rqm {
class RQMRequest;
}

namespace settings {

// The head entry that LoadCtlFromMF puts before the items.
enum enumListLoadFlags : int32_t {
    LL_None = 1,   // "*None"
    LL_All = 3,    // "*All"
    LL_Blank = 4,  // " "
};

// Bits: 1 one place toward the higher indexes, 2 toward the lower.
enum enumShiftArrayFlags : int32_t {
    SA_Up = 1,
    SA_Down = 2,
};

struct typMFSelection {
    QString strFieldName;
    QString strSelectValue;
    int32_t lngPosInField = 0;
    int32_t lngLength = 0;
    QString strFormat;
    bool booEqualToValue = false;
    bool operator==(const typMFSelection&) const = default;
};

struct typMFDisplayField {
    QString strFieldName;
    int32_t lngStart = 0;
    int32_t lngLen = 0;
    QString strDelimiter;
    QString strFormat;
    bool operator==(const typMFDisplayField&) const = default;
};

struct typMFListDisplay {
    typMFDisplayField Field[4];
    bool operator==(const typMFListDisplay&) const = default;
};

// The marker of an omitted field name in SetupMF.
inline const QByteArray kNoValue = QByteArrayLiteral("NO VALUE!");

class MFProxy {
public:
    // Creation. The instance id is what the session's GetTVNInstanceIDfromCaller gives
    // (0 becomes 1). Nothing is created while the program is closing.
    explicit MFProxy(int32_t tvnInstanceIdFromCaller);
    ~MFProxy();
    MFProxy(const MFProxy&) = delete;
    MFProxy& operator=(const MFProxy&) = delete;

    int32_t lngTVNInstanceID();
    // Row lngIndex (0 is the empty row); 9 outside 0..SettingsEntrySize.
    rqm::typSettingsEntry SettingsEntry(int32_t lngIndex);
    int32_t SettingsEntrySize();
    QByteArray strSettingsUserID();
    void Let_strSettingsUserID(const QByteArray& pstrUserID);
    QByteArray strSettingsAppID();
    void Let_strSettingsAppID(const QByteArray& pstrAppID);
    QByteArray strSettingsModID();
    void Let_strSettingsModID(const QByteArray& pstrModID);
    bool booIfHaveSettingsToUpdate();

    int32_t AddSettingsRequest(const QByteArray& pstrSection, const QByteArray& pstrKey, bool pbooClearPrevious = false);
    // Never waits; both arguments are accepted for the callers' sake.
    void GetRequestedSettings(bool booWait = true, int32_t lngSeconds = 3);
    int32_t AddSettingsUpdate(const QByteArray& pstrSection, const QByteArray& pstrKey, const QByteArray& pstrvalue,
                              const QByteArray& pstrDesc, bool pbooClearPrevious);
    void UpdateSettings();
    // Raises 6 when the stored number is outside the 32-bit range.
    int32_t lngSettingValue(const QByteArray& Section, const QByteArray& Key, int32_t lngDefault = 0);
    QByteArray strSettingValue(const QByteArray& Section, const QByteArray& Key, const QByteArray& strDefault = {});
    QByteArray strSettingDesc(const QByteArray& Section, const QByteArray& Key, const QByteArray& strDefault = {});

    int32_t ADDMF(const QByteArray& pstrName, const QByteArray& pstrExtraData, const QByteArray& pstrNameSuffix = {});
    void LoadCtlFromMF(const QString& pstrListName, controls::ListControl* ctl, const kernel::ZRVCollection* pcolData,
                       int32_t flags);
    void SetupMF(const QByteArray& pstrMFName, const QByteArray& pstrSaveMFName, kernel::ZRVCollection& pcolselectionparms,
                 const kernel::ZRVCollection::Value& pstrSortFieldName1 = kNoValue,
                 const QByteArray& pstrSortAlpha1 = "Yes", const QByteArray& pstrSortASC1 = "Yes",
                 const QByteArray& pstrSortFieldName2 = kNoValue, const QByteArray& pstrSortAlpha2 = "Yes",
                 const QByteArray& pstrSortASC2 = "Yes", const QByteArray& pstrSortFieldName3 = kNoValue,
                 const QByteArray& pstrSortAlpha3 = "Yes", const QByteArray& pstrSortASC3 = "Yes",
                 const QByteArray& pstrKeyFieldName = kNoValue, const QByteArray& pMFNameSuffix = {});
    // Null while closing and when the call fails (with its status line).
    std::shared_ptr<rqm::ArrayValue> ReturnMFAsArray(const kernel::ZRVCollection& pcolselectionparms);
    // Null while closing; an empty collection when the call fails (with its status line).
    std::shared_ptr<kernel::ZRVCollection> ReturnMFAsCollection(const kernel::ZRVCollection& pcolselectionparms);
    void GetRequestedMF(bool booRefreshFile = false);
    std::shared_ptr<kernel::ZRVCollection> GetMF(const QByteArray& pstrName);
    typMFSelection SetSelection(const QString& strFieldName, const QString& strSelectValue, int32_t lngPosInField,
                                int32_t lngLength, const QString& strFormat = {}, bool booEqualToValue = true);
    typMFListDisplay SetListDisplay(const QString& strFieldName1, int32_t lngStart1, int32_t lngLen1,
                                    const QString& strDelimiter1 = {}, const QString& strFormat1 = {},
                                    const QString& strFieldName2 = {}, int32_t lngStart2 = 0, int32_t lngLen2 = 0,
                                    const QString& strDelimiter2 = {}, const QString& strFormat2 = {},
                                    const QString& strFieldName3 = {}, int32_t lngStart3 = 0, int32_t lngLen3 = 0,
                                    const QString& strDelimiter3 = {}, const QString& strFormat3 = {},
                                    const QString& strFieldName4 = {}, int32_t lngStart4 = 0, int32_t lngLen4 = 0,
                                    const QString& strDelimiter4 = {}, const QString& strformat4 = {});

    // Sends whose answers have not fully arrived (tests and diagnostics): of settings
    // requests, of updates and of master-file requests.
    size_t SendsInFlight() const { return sends_.size(); }
    int UpdatesInFlight() const { return updatesInFlight_; }
    int MasterFileSendsInFlight() const { return mfSendsInFlight_; }

private:
    friend struct MFProxyTestAccess;

    // What one AddSettingsRequest asked for; an empty key is the whole section.
    struct Asked {
        QByteArray UserID, AppID, ModID, Section, Key;
    };
    struct Send {
        std::vector<Asked> asked;
        std::vector<rqm::typSettingsEntry> rows;  // gathered until the last one
    };

    void mRQMRequest_DoneUpdatingSettings();
    void mRQMRequest_DoneGettingSettings(const rqm::typSettingsEntry& row, bool booLastOne);
    void ShiftArray(QStringList& strArray, int32_t direction, int32_t lngSlots);
    void mRQMRequest_DoneGettingMF();

    // The rows held and the first-row-wins index over them.
    void Replace(const Send& send);
    void Reindex();
    int FindRow(const QByteArray& section, const QByteArray& key) const;
    static QByteArray IndexKey(const QByteArray& user, const QByteArray& app, const QByteArray& mod,
                               const QByteArray& section, const QByteArray& key);

    // Held rows; element 0 is always the empty row.
    std::vector<rqm::typSettingsEntry> SettingsEntry_{rqm::typSettingsEntry{}};
    QByteArray strSettingsUserID_;
    QByteArray strSettingsAppID_;
    QByteArray strSettingsModID_;
    int32_t lngTVNInstanceID_ = 0;
    std::unique_ptr<rqm::RQMRequest> mRQMRequest;

    // Outlives the proxy in its event handlers, which count how deep they are.
    struct HandlerGuard {
        int depth = 0;
    };
    std::shared_ptr<HandlerGuard> guard_ = std::make_shared<HandlerGuard>();

    QHash<QByteArray, int> index_;
    std::vector<Asked> pending_;  // asked since the last send
    std::deque<Send> sends_;      // sent, answer not complete
    // Sends of updates and of master-file requests not yet answered. The server answers
    // each send once, in the order they went.
    int updatesInFlight_ = 0;
    bool latestUpdateSent_ = false;  // the latest UpdateSettings was taken by the server
    int mfSendsInFlight_ = 0;
};

}  // namespace settings
