#include "errortrap/DavuZedi.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"

namespace errortrap {

namespace {

// Lets events run while the error dialog (or a monitor pause) holds the program.
void WaitWhilePaused()
{
    while (DavuZedi().fsPause)
        rt::PumpBriefly(20);
}

// The entry trace; `fill` puts the procedure into its stack entry. Answers the entry filled.
template <class Fill>
int32_t Push(Fill&& fill)
{
    State& s = DavuZedi();
    if (s.fsDisabled != 0)
        return 0;
    if (!s.fsStarted)
        fsSTART();
    if (s.fsDisabled != 0)
        return 0;
    if (s.fsTraceCount == 0 && s.fsMonitorPresent)
        s.fsFirstLineOffset = rt::MonotonicMs() - s.fsStartTimes[0];
    if (s.fsPause)
        WaitWhilePaused();

    s.fsDepth += 1;
    int32_t slot = 0;
    // Depths past the end of the stack are counted but never stored.
    if (s.fsDepth >= 1 && s.fsDepth < kStackSize) {
        slot = s.fsDepth;
        StackEntry& entry = s.fsCallStack[static_cast<size_t>(slot)];
        entry.Depth = s.fsDepth;
        fill(entry);
        entry.Used = true;
        if (AnyDestination(s)) {
            // The lines show the arguments as they were at entry, the exit line too.
            entry.Settle();
            s.fsTraceCount += 1;
            pfWriteLog(pfFormatTraceLine(s.fsPushOverhead, false));
        }
    }
    if (s.fsFirstLineOffset != 0) {
        s.fsPushOverhead = rt::MonotonicMs() - s.fsStartTimes[0] - s.fsFirstLineOffset;
        s.fsFirstLineOffset = 0;
    }
    return slot;
}

// The exit trace; `owns` tells whether the top entry belongs to the procedure leaving.
template <class Owns>
void Pop(Owns&& owns)
{
    State& s = DavuZedi();
    if (s.fsDisabled != 0)
        return;
    if (s.fsTraceCount == 1 && s.fsMonitorPresent)
        s.fsFirstLineOffset = rt::MonotonicMs() - s.fsStartTimes[0];
    if (s.fsPause)
        WaitWhilePaused();

    bool matches = false;
    if (s.fsDepth > kStackSize - 1) {
        // An unstored level: it leaves as it came, without a line.
        s.fsDepth -= 1;
        matches = true;
    } else if (s.fsDepth >= 1) {
        const StackEntry& top = s.fsCallStack[static_cast<size_t>(s.fsDepth)];
        matches = top.Used && owns(top);
        if (matches) {
            if (AnyDestination(s)) {
                s.fsTraceCount += 1;
                pfWriteLog(pfFormatTraceLine(s.fsPopOverhead, true));
            }
            s.fsCallStack[static_cast<size_t>(s.fsDepth)].Clear();
            s.fsDepth -= 1;
        }
    }
    if (!matches)
        s.fsDepth = 0;  // an unbalanced exit resets the stack silently

    if (s.fsFirstLineOffset != 0) {
        s.fsPopOverhead = rt::MonotonicMs() - s.fsStartTimes[0] - s.fsFirstLineOffset;
        s.fsFirstLineOffset = 0;
    }
}

// The entry belongs to this procedure when "file : procedure" occurs anywhere in it; the
// arguments are not compared.
bool Owns(const StackEntry& top, const QString& file, const QString& procedure)
{
    if (top.FileName() == file && top.ProcedureName() == procedure)
        return true;
    const QString wanted = file + QLatin1String(" : ") + procedure;
    try {
        return top.Text().contains(wanted);
    } catch (const rt::RuntimeError&) {
        // The exit trace never fails its procedure: arguments whose text cannot be made are
        // left out of the search.
        StackEntry names = top;
        names.Frame = nullptr;
        names.File = top.FileName();
        names.Procedure = top.ProcedureName();
        names.Arguments.clear();
        return names.Text().contains(wanted);
    }
}

}  // namespace

void fsPUSH(const QString& file, const QString& procedure, const QString& arguments)
{
    Push([&](StackEntry& entry) {
        entry.File = file;
        entry.Procedure = procedure;
        entry.Arguments = arguments;
        entry.Frame = nullptr;
    });
}

void fsPOP(const QString& file, const QString& procedure, const QString& /*arguments*/)
{
    Pop([&](const StackEntry& top) { return Owns(top, file, procedure); });
}

int32_t PushFrame(const TraceFrame& frame)
{
    return Push([&](StackEntry& entry) { entry.Frame = &frame; });
}

void PopFrame(const TraceFrame& frame)
{
    Pop([&](const StackEntry& top) { return top.Frame == &frame || Owns(top, frame.File(), frame.Procedure()); });
}

QString StackEntry::FileName() const { return Frame ? Frame->File() : File; }

QString StackEntry::ProcedureName() const { return Frame ? Frame->Procedure() : Procedure; }

QString StackEntry::ArgumentText() const { return Frame ? Frame->Arguments() : Arguments; }

void StackEntry::Clear()
{
    Depth = 0;
    File.clear();
    Procedure.clear();
    Arguments.clear();
    Used = false;
    Frame = nullptr;
}

void StackEntry::Settle()
{
    if (!Frame)
        return;
    File = Frame->File();
    Procedure = Frame->Procedure();
    // The traces never fail their procedure: arguments whose text cannot be made are left out.
    Arguments.clear();
    IgnoringErrors([&] { Arguments = Frame->Arguments(); });
    Frame = nullptr;
}

}  // namespace errortrap
