#pragma once
// What the preset tests share: error trapping off (so that errors reach the test), the
// presets' state and the transfer buffer fresh for each test.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "platform/runtime/RuntimeError.h"
#include "presets/PresetTransport.h"
#include "util/UtilState.h"

#include <QCursor>
#include <QGuiApplication>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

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

// The settings server's preset dialogs scripted for as long as this lives: every call
// kept, each answered by the next scripted answer; a dialog with none fails the test, and
// so do answers left over.
class PresetDialogScript {
public:
    PresetDialogScript()
    {
        rqm::ui::SetPresetDialogHandler([this](const rqm::ui::PresetDialogCall& call) {
            calls.push_back(call);
            const QCursor* shown = QGuiApplication::overrideCursor();
            pointers.push_back(shown ? shown->shape() : Qt::ArrowCursor);
            if (answers_.empty()) {
                ADD_FAILURE() << "a preset dialog nobody expected";
                return rqm::ui::PresetDialogAnswer();
            }
            const auto answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    ~PresetDialogScript()
    {
        rqm::ui::SetPresetDialogHandler({});
        EXPECT_TRUE(answers_.empty()) << "scripted dialog answers left unused";
    }
    PresetDialogScript(const PresetDialogScript&) = delete;
    PresetDialogScript& operator=(const PresetDialogScript&) = delete;

    void Answer(const rqm::ui::PresetDialogAnswer& answer) { answers_.push_back(answer); }

    std::vector<rqm::ui::PresetDialogCall> calls;
    // The mouse pointer each dialog was shown under.
    std::vector<Qt::CursorShape> pointers;

private:
    std::deque<rqm::ui::PresetDialogAnswer> answers_;
};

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
