#include "errortrap/DavuZedi.h"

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

}  // namespace

void fsPUSH(const QString& file, const QString& procedure, const QString& arguments)
{
    State& s = DavuZedi();
    if (s.fsDisabled != 0)
        return;
    if (!s.fsStarted)
        fsSTART();
    if (s.fsDisabled != 0)
        return;
    if (s.fsTraceCount == 0 && s.fsMonitorPresent)
        s.fsFirstLineOffset = rt::MonotonicMs() - s.fsStartTimes[0];
    WaitWhilePaused();

    s.fsDepth += 1;
    // Depths past the end of the stack are counted but never stored.
    if (s.fsDepth >= 1 && s.fsDepth < kStackSize) {
        StackEntry& entry = s.fsCallStack[static_cast<size_t>(s.fsDepth)];
        entry.Depth = s.fsDepth;
        entry.File = file;
        entry.Procedure = procedure;
        entry.Arguments = arguments;
        entry.Used = true;
        if (AnyDestination()) {
            s.fsTraceCount += 1;
            pfWriteLog(pfFormatTraceLine(s.fsPushOverhead, false));
        }
    }
    if (s.fsFirstLineOffset != 0) {
        s.fsPushOverhead = rt::MonotonicMs() - s.fsStartTimes[0] - s.fsFirstLineOffset;
        s.fsFirstLineOffset = 0;
    }
}

void fsPOP(const QString& file, const QString& procedure, const QString& /*arguments*/)
{
    State& s = DavuZedi();
    if (s.fsDisabled != 0)
        return;
    if (s.fsTraceCount == 1 && s.fsMonitorPresent)
        s.fsFirstLineOffset = rt::MonotonicMs() - s.fsStartTimes[0];
    WaitWhilePaused();

    bool matches = false;
    if (s.fsDepth > kStackSize - 1) {
        // An unstored level: it leaves as it came, without a line.
        s.fsDepth -= 1;
        matches = true;
    } else if (s.fsDepth >= 1) {
        const StackEntry& top = s.fsCallStack[static_cast<size_t>(s.fsDepth)];
        if (top.Used) {
            // The entry belongs to this procedure when "file : procedure" occurs anywhere in it;
            // the arguments are not compared.
            matches = (top.File == file && top.Procedure == procedure)
                || top.Text().contains(file + QLatin1String(" : ") + procedure);
        }
        if (matches) {
            if (AnyDestination()) {
                s.fsTraceCount += 1;
                pfWriteLog(pfFormatTraceLine(s.fsPopOverhead, true));
            }
            s.fsCallStack[static_cast<size_t>(s.fsDepth)] = StackEntry{};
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

}  // namespace errortrap
