#pragma once
// What the preset tests share: error trapping off (so that errors reach the test), the
// presets' state and the transfer buffer fresh for each test.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/runtime/RuntimeError.h"
#include "presets/PresetTransport.h"
#include "util/UtilState.h"

#include <functional>
#include <optional>

namespace presetstest {

struct RaisedError {
    int32_t number = 0;
    QString source;
    QString description;
    bool operator==(const RaisedError&) const = default;
};

// The error `step` raised, none when it raised none.
inline std::optional<RaisedError> ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const rt::RuntimeError& e) {
        return RaisedError{e.Number(), e.Source(), e.Description()};
    }
    return std::nullopt;
}

class TrappingOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        errortrap::ResetForTesting();
        errortrap::DavuZedi().fsDisabled = -1;
        presets::ResetStateForTesting();
        util::Util().gbooClosing = false;
        util::Util().gGenericCopy = QByteArray(util::kGenericCopySize, ' ');
    }
    void TearDown() override
    {
        presets::ResetStateForTesting();
        util::Util().gbooClosing = false;
        errortrap::ResetForTesting();
    }
};

}  // namespace presetstest
