#pragma once
// Shared by the settings tests: a clean proxy state, captured status lines and a reach
// into the proxy's private handlers.

#include "errortrap/DavuZedi.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/App.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <functional>

namespace settings {

struct MFProxyTestAccess {
    // A row of the answer to a send; when no send waits, one that asked for nothing is
    // taken as made.
    static void Row(MFProxy& p, const rqm::typSettingsEntry& row, bool last)
    {
        if (p.sends_.empty())
            p.sends_.push_back(MFProxy::Send{});
        p.mRQMRequest_DoneGettingSettings(row, last);
    }
    static void Shift(MFProxy& p, QStringList& a, int32_t direction, int32_t times) { p.ShiftArray(a, direction, times); }
};

}  // namespace settings

namespace settingstest {

// Status lines as shown (the message only, after the display's head).
class StatusLines {
public:
    explicit StatusLines(int16_t displayLevel = 9)
    {
        util::Util().intStatusDisplayLevel = displayLevel;
        util::Util().intStatusLogLevel = -1;
        util::SetStatusDisplay([this](const QString& line) { lines.append(line.mid(line.indexOf(QLatin1String("    ")) + 4)); });
    }
    ~StatusLines() { util::SetStatusDisplay({}); }
    QStringList lines;
};

inline void ResetAll()
{
    settings::ResetSettingsForTesting();
    util::ResetUtilForTesting();
    kernel::Asserter().ClearFailures();
    errortrap::DavuZedi().fsDisabled = 0;
}

// Source text of a check: program file, class and member.
inline QString Source(const char* member)
{
    return QFileInfo(rt::App().EXEName).completeBaseName() + QStringLiteral(".MFProxy.") + QLatin1String(member);
}

inline QStringList FailedMessages()
{
    QStringList out;
    for (const auto& f : kernel::Asserter().Failures())
        out << f.message + QStringLiteral(" @ ") + f.source;
    return out;
}

// Lets events run until `done` holds; false after `ms` without it.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline rqm::typSettingsEntry Row(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                                 const QByteArray& desc = {}, const QByteArray& user = "JSMITH")
{
    return {user, "VOSK", "TQPL", section, key, value, desc};
}

}  // namespace settingstest
