#pragma once
// The wait for the settings server's answer that tests set (ZRVRQM_TIMEOUT_MS), for one step
// alone. A short wait belongs to the call a test leaves unanswered and to nothing else: opening
// an object and the calls that must succeed keep the usual wait, or a loaded machine that is
// slower than the short wait fails them.

#include <QByteArray>
#include <QtGlobal>

namespace rqmtest {

class ScopedAnswerWait {
public:
    explicit ScopedAnswerWait(int ms) : had_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName))
    {
        qputenv(kName, QByteArray::number(ms));
    }
    ~ScopedAnswerWait()
    {
        if (had_)
            qputenv(kName, old_);
        else
            qunsetenv(kName);
    }
    ScopedAnswerWait(const ScopedAnswerWait&) = delete;
    ScopedAnswerWait& operator=(const ScopedAnswerWait&) = delete;

private:
    static constexpr const char* kName = "ZRVRQM_TIMEOUT_MS";
    bool had_;
    QByteArray old_;
};

}  // namespace rqmtest
