#include "errortrap/DavuZedi.h"

#include <QFile>
#include <QLocalSocket>

namespace errortrap {

State::State() = default;
State::~State() = default;

namespace {
std::unique_ptr<State>& Holder()
{
    static std::unique_ptr<State> state = std::make_unique<State>();
    return state;
}
}  // namespace

State& DavuZedi() { return *Holder(); }

void ResetForTesting() { Holder() = std::make_unique<State>(); }

bool AnyDestination()
{
    const State& s = DavuZedi();
    return s.fsCaptureToDisk || s.fsMonitorPresent || s.fsCircularLog;
}

QString StackEntry::Body() const
{
    if (!Used)
        return {};
    QString body;
    const int tabs = Depth > 1 ? Depth - 1 : 0;
    body.reserve(tabs + File.size() + Procedure.size() + Arguments.size() + 6);
    body.fill(QLatin1Char('\t'), tabs);
    body += File;
    body += QLatin1String(" : ");
    body += Procedure;
    body += QLatin1String(" : ");
    body += Arguments;
    return body;
}

QString StackEntry::Text() const
{
    if (!Used)
        return {};
    // The depth as the old number-to-text form: a leading blank when not negative.
    return QLatin1Char(' ') + QString::number(Depth) + QLatin1String(" : ") + Body();
}

// The program is always a built program here; there is no development environment to tell apart.
bool RunningCompiled() { return true; }
bool RunningInIde() { return !RunningCompiled(); }

}  // namespace errortrap
