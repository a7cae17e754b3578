#pragma once
// What the settings server's tests share: a seed, a fixture that starts the real server
// with it, and small builders of wire values.

#include "SuitedProcess.h"
#include "WireClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace suitedtest {

namespace names = rqm::names;
namespace wire = rqm::wire;

// Sessions SID0001 (JSMITH, district 01, instance 3), SID0002 (ALICE, district 02) and
// REFUSED1; rights, user-security entries, a module host, settings rows, two master
// files, two presets of district 01 and help links.
extern const char kSeed[];

// A session id as the client keeps it: blank-filled to 34 characters.
QByteArray Sid(const QByteArray& id);

class SuitedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A link opened and registered with the session.
    std::unique_ptr<WireClient> Session(const QByteArray& id = "SID0001");
    std::unique_ptr<WireClient> Link();
    QJsonObject Admin(const QJsonObject& request);

    std::optional<testsupport::SuitedProcess> server_;
};

// The number of a link's settings request object.
inline constexpr uint32_t kRequest = 2;

// A test with one link registered with session SID0001, as c_; with `settingsInstance` its
// settings request object (2) first asks for that instance id.
class SuitedSessionTest : public SuitedTest {
protected:
    explicit SuitedSessionTest(int32_t settingsInstance = 0) : settingsInstance_(settingsInstance) {}
    void SetUp() override;
    // Whether the settings request object holds updates not yet sent.
    bool Pending();

    std::unique_ptr<WireClient> c_;

private:
    int32_t settingsInstance_;
};

Value Coll(std::initializer_list<std::pair<QByteArray, QByteArray>> entries);
std::shared_ptr<kernel::ZRVCollection> CollOf(const Value& value);
rqm::typSettingsEntry Row(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                          const QByteArray& section, const QByteArray& key, const QByteArray& value = "",
                          const QByteArray& desc = "");
// The bytes that a log or admin text stands for.
QByteArray LogBytes(const QJsonValue& value);

}  // namespace suitedtest
