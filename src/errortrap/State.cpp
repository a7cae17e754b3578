#include "errortrap/DavuZedi.h"

#include <QFile>
#include <QLocalSocket>

namespace errortrap {

State::State() = default;
State::~State() = default;

namespace {
// Owns the state until the end of the run; the quick pointer goes first.
struct Holder {
    std::unique_ptr<State> state;
    ~Holder()
    {
        detail::gState = nullptr;
        state.reset();
    }
};

void Replace()
{
    static Holder holder;
    auto fresh = std::make_unique<State>();
    detail::gState = fresh.get();
    holder.state = std::move(fresh);
}
}  // namespace

State* detail::gState = nullptr;

State& detail::MakeState()
{
    Replace();
    return *gState;
}

void ResetForTesting() { Replace(); }

QString StackEntry::Body() const
{
    if (!Used)
        return {};
    const QString& file = FileName();
    const QString& procedure = ProcedureName();
    const QString arguments = ArgumentText();
    QString body;
    const int tabs = Depth > 1 ? Depth - 1 : 0;
    body.reserve(tabs + file.size() + procedure.size() + arguments.size() + 6);
    body.fill(QLatin1Char('\t'), tabs);
    body += file;
    body += QLatin1String(" : ");
    body += procedure;
    body += QLatin1String(" : ");
    body += arguments;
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
