#pragma once
// The settings server's request object: settings rows requested and updated in queues
// that the server holds, and master files fetched by name.
//
// Sending returns once the server has taken the queue; what was asked for arrives later
// as events, delivered from the event loop in the order the server sent them: one
// DoneGettingSettings per row (the last one flagged), DoneUpdatingSettings, DoneGettingMF.
// Every member is one synchronous call on the shared link and raises what the link
// raises (Link.h).

#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/Link.h"
#include "platform/rqm/Record.h"
#include "platform/rqm/SettingsEntry.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>

namespace rqm {

class RQMRequest : public QObject, private LinkClient {
    Q_OBJECT
public:
    // Raises 429 when the settings server cannot be reached.
    RQMRequest();
    ~RQMRequest() override;
    RQMRequest(const RQMRequest&) = delete;
    RQMRequest& operator=(const RQMRequest&) = delete;

    // The control centre's instance id (1 or more); set first.
    void Let_lngTVNInstanceID(int32_t instanceId);

    // Queue a settings request (an empty key asks for the whole section) or an update.
    int32_t AddSettingsRequest(const typSettingsEntry& row, bool clearPrevious);
    int32_t AddSettingsUpdate(const typSettingsEntry& row, bool clearPrevious);
    void GetRequestedSettings();
    void UpdateSettings();
    bool booIfHaveSettingsToUpdate();
    int32_t lngClientSessID();

    // Master files: queue by name, send, then read what arrived.
    int32_t ADDMF(const QByteArray& name, const QByteArray& extraData, const QByteArray& nameSuffix);
    void GetRequestedMF(bool refreshFile);
    void SetupMF(const kernel::ZRVCollection& selection);
    // Records (rqm::Record) in the order the selection asks for; null for no object.
    std::shared_ptr<kernel::ZRVCollection> ReturnMFAsCollection(const kernel::ZRVCollection& selection);
    // The same records as an array; `flag` is handed to the server as it is.
    std::shared_ptr<ArrayValue> ReturnMFAsArray(const kernel::ZRVCollection& selection, bool flag);
    std::shared_ptr<kernel::ZRVCollection> GetMF(const QByteArray& name);

signals:
    void DoneGettingSettings(const rqm::typSettingsEntry& row, bool booLastOne);
    void DoneUpdatingSettings();
    void DoneGettingMF();

private:
    void DeliverEvent(const QByteArray& member, const std::vector<Value>& values) override;
    std::vector<Value> Call(const char* member, std::vector<Value> args, size_t minAnswers, size_t maxAnswers);
    int32_t LongAnswer(const char* member, std::vector<Value> args);

    std::shared_ptr<Link> link_;
    uint32_t id_ = 0;
};

}  // namespace rqm
