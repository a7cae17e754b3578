#pragma once

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"

#include <QTemporaryDir>

namespace errortrap {

// Each test starts the module afresh with no settings file, so no destination is on.
class ErrorTrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A data folder of its own, so logs, reports and session files of one test never meet another's.
        savedAppData_ = qgetenv("APPDATA");
        qputenv("APPDATA", appData_.path().toLocal8Bit());
        ResetForTesting();
        SetErrorDialogHandler([this] {
            dialogs++;
            return static_cast<size_t>(dialogs) <= answers.size() ? answers[static_cast<size_t>(dialogs - 1)] : int16_t(0);
        });
        SetProgramStarterForTesting([this](const QString& program, const QStringList& args) {
            started.push_back({program, args});
        });
    }
    void TearDown() override
    {
        SetErrorDialogHandler({});
        SetProgramStarterForTesting({});
        ResetForTesting();
        qputenv("APPDATA", savedAppData_);
    }

private:
    QTemporaryDir appData_;
    QByteArray savedAppData_;

protected:

    int dialogs = 0;
    std::vector<int16_t> answers;
    std::vector<std::pair<QString, QStringList>> started;
};

}  // namespace errortrap
