/*
 * Handles an error passed on by a traced procedure: it is classified, recorded in the shared
 * state, logged, shown and reported, and the dialog's answer goes back to the procedure. A
 * repeated error or the third of a run ends the program instead. Row 0 of the error table is the
 * local error, and a packed source text is unpacked into further rows for remote ones. The rows
 * and the stack snapshot must be complete before the dialog and the report, which read them from
 * the state. Ending the program closes the circular log, then runs the exit hooks.
 */
#include "errortrap/DavuZedi.h"

#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <cmath>

namespace errortrap {

namespace {

// Both ends are included, so a single number is written twice, as in {70, 70}.
struct Range {
    int32_t lo, hi;
};

struct ClassRow {
    std::vector<Range> ranges;
    int16_t category;
};

// First match wins; the ranges overlap on purpose.
const std::vector<ClassRow>& ClassTable()
{
    // Row order decides overlaps: 70 also lies in {52, 76} but gives 60, because its own row
    // stands earlier, and 708 gives 3, not 12. A new narrow range must go above the wider one that
    // holds it.
    static const std::vector<ClassRow> table = {
        {{{35600, 35618}}, 64},
        {{{40000, 40059}}, 65},
        {{{40500, 40516}}, 66},
        {{{3452, 3453}, {3455, 3461}, {3463, 3463}, {3465, 3465}, {3472, 3472}, {3485, 3492}, {3499, 3499},
          {3510, 3510}, {3515, 3515}, {3520, 3520}, {3532, 3533}, {3545, 3546}, {3548, 3550}, {3552, 3553},
          {3559, 3561}, {3566, 3566}, {3569, 3569}, {3572, 3572}, {3574, 3577}, {3584, 3584}, {3592, 3595},
          {3605, 3605}, {3607, 3607}, {3626, 3626}},
         63},
        {{{3, 46}, {50, 51}, {454, 455}}, 2},
        {{{3006, 3006}, {3008, 3009}, {3045, 3046}, {3050, 3052}, {3186, 3189}, {3196, 3197}, {3211, 3212},
          {3218, 3218}, {3225, 3225}, {3260, 3261}},
         59},
        {{{70, 70}}, 60},
        {{{47, 49}, {52, 76}, {452, 453}, {708, 708}, {712, 713}, {716, 716}, {719, 719}, {722, 722}, {725, 725},
          {730, 731}},
         3},
        {{{91, 95}}, 4},
        {{{280, 298}}, 5},
        {{{260, 260}, {320, 394}}, 6},
        {{{400, 404}, {426, 426}}, 7},
        {{{420, 425}}, 8},
        {{{429, 430}, {432, 432}, {438, 438}, {440, 440}, {442, 443}, {445, 451}, {458, 458}}, 13},
        {{{460, 461}, {520, 521}}, 9},
        {{{480, 481}, {485, 485}}, 10},
        {{{482, 484}}, 11},
        {{{457, 457}, {600, 646}}, 46},
        {{{2420, 2448}, {3000, 3463}, {3608, 3622}}, 54},
        {{{708, 785}}, 12},
        {{{30000, 30019}, {32001, 32015}}, 45},
        {{{31003, 31004}, {31006, 31009}, {31017, 31019}, {31021, 31024}, {31026, 31029}, {31031, 31039}}, 57},
        {{{20476, 20478}, {24574, 24574}, {28660, 28671}, {32751, 32766}}, 47},
        {{{31999, 32767}}, 14},
    };
    return table;
}

std::vector<std::function<void()>>& ExitHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// Component errors are shown with their own code: the number less the component base.
constexpr int32_t kComponentOffset = 0x7FFC0000;

// Takes a negative number down by the component base: 0x80040005 is -2147221499, and adding
// 2147221504 gives 5. Zero and positive numbers pass unchanged.
int32_t Normalised(int32_t number)
{
    return number < 0 ? static_cast<int32_t>(static_cast<int64_t>(number) + kComponentOffset) : number;
}

// Strips blanks only; unlike trimmed(), it leaves tabs and line ends.
QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

QString TrimLeadingBlanks(const QString& text)
{
    qsizetype b = 0;
    while (b < text.size() && text[b] == QLatin1Char(' '))
        ++b;
    return text.mid(b);
}

// The leading whole number of a text, as the old integer reading did (0 when none).
int32_t LeadingNumber(const QString& text, qsizetype* digits = nullptr)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (digits)
        *digits = i;
    // For "2srv" the value is 2 and digits is 1, which tells the caller how much to cut. A number
    // too long for an int gives 0.
    return i == 0 ? 0 : text.left(i).toInt();
}

// Text that is no number, such as "<unknown>", gives 0. In the default rounding mode halves go to
// the even neighbour, so "2.5" gives 2.
int32_t RoundedValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? static_cast<int32_t>(std::nearbyint(v)) : 0;
}

void ParseRemoteChain(State& s, int32_t ownNumber)
{
    ErrorInfoRow& row0 = s.fsErrorInfo[0];
    qsizetype digits = 0;
    const int32_t count = LeadingNumber(row0.Source, &digits);
    // Held to 10 because row 0 is kept for the local error; entries beyond the tenth are not read.
    s.fsRemoteCount = static_cast<int16_t>(std::clamp(count, 0, kErrorRows - 1));
    row0.Description = QStringLiteral("Remote ") + rt::ErrorText(440);
    row0.Category = pfErrorClassName(pfErrorClass(440));
    if (s.fsRemoteCount > 0)
        row0.Source = row0.Source.mid(digits);

    QString work = row0.Source;
    for (int a = s.fsRemoteCount; a >= 1; --a) {
        ErrorInfoRow& row = s.fsErrorInfo[static_cast<size_t>(a)];
        const QStringList fields = work.split(QLatin1Char('!'));
        auto field = [&](int i) -> QString {
            // A field counts only when a "!" closes it. In a complete chain the last piece is just
            // the suffix that fsERROR added to the source.
            return i < fields.size() && (i < fields.size() - 1) ? fields[i] : QStringLiteral("<unknown>");
        };
        row.Source = fields.value(0) + QStringLiteral(" (remote)");
        row.Module = field(1);
        row.Procedure = field(2);
        const QString lineText = field(3);
        const int32_t lineValue = RoundedValue(lineText);
        row.Line = lineValue > 0 ? lineValue : 0;
        int32_t number = RoundedValue(field(4));
        if (number < 0)
            number = Normalised(ownNumber);
        row.Number = number;
        // The rest after the fourth field's closing "!" is the next entry.
        qsizetype pos = 0;
        // Steps past five "!" to the start of the next entry. With fewer, the rest is empty and
        // the remaining rows get "<unknown>" as module and procedure.
        for (int bang = 0; bang < 5 && pos >= 0; ++bang) {
            pos = work.indexOf(QLatin1Char('!'), pos);
            if (pos >= 0)
                ++pos;
        }
        work = pos >= 0 ? work.mid(pos) : QString();
        row.Category = pfErrorClassName(pfErrorClass(ownNumber));
        row.Description = rt::ErrorText(row.Number);
        row.HelpFile.clear();
        row.HelpContext = 0;
        s.fsLastRemoteFields = {TrimBlanks(row.Module), TrimBlanks(row.Procedure),
                                TrimBlanks(lineValue > 0 ? QString::number(row.Line) : QStringLiteral("<unknown>")),
                                TrimBlanks(QString::number(row.Number)), TrimBlanks(row.Category)};
    }
    row0.Source = s.fsOwnSource + QStringLiteral(" (local)");
    // Being positive, 440 also keeps row 0 out of the negative-number step that fsERROR runs
    // afterwards.
    row0.Number = 440;
    row0.HelpFile.clear();
    row0.HelpContext = 0;
    // Joins from the deepest row up, so each row takes in a neighbour that is already joined: row
    // 1 becomes "srvB (remote) << srvA (remote)", and row 0 puts its own source before that. In
    // the other direction row 0 would miss srvA.
    for (int a = s.fsRemoteCount - 1; a >= 0; --a) {
        ErrorInfoRow& row = s.fsErrorInfo[static_cast<size_t>(a)];
        const ErrorInfoRow& next = s.fsErrorInfo[static_cast<size_t>(a + 1)];
        row.Source += QStringLiteral(" << ") + next.Source;
        row.Module += QStringLiteral(" << ") + next.Module;
        row.Procedure += QStringLiteral(" << ") + next.Procedure;
    }
}

}  // namespace

int16_t pfErrorClass(int32_t number)
{
    for (const ClassRow& row : ClassTable())
        for (const Range& r : row.ranges)
            if (number >= r.lo && number <= r.hi)
                return row.category;
    // For numbers outside the table: negative ones give 62, the rest, 0 included, give 15.
    return number < 0 ? 62 : 15;
}

QString pfErrorClassName(int16_t category)
{
    switch (category) {
    case 2: return QStringLiteral("General run-time");
    case 3: return QStringLiteral("File System (disk, directory or file) access");
    case 4: return QStringLiteral("Non-initialzed object or variant");
    case 5: return QStringLiteral("Dynamic Data Exchange protocol");
    case 6: return QStringLiteral("Form, control, property or object value");
    case 7: return QStringLiteral("Form or MDI child form");
    case 8: return QStringLiteral("Object reference");
    case 9: return QStringLiteral("Clipboard access or format");
    case 10: return QStringLiteral("Picturebox or image control");
    case 11: return QStringLiteral("Printer access");
    case 12: return QStringLiteral("Design-time");
    case 13: return QStringLiteral("Object Linking and Embedding");
    case 14: return QStringLiteral("Custom Control or user defined");
    case 15: return QStringLiteral("User defined ");
    case 45: return QStringLiteral("Grid control");
    case 46: return QStringLiteral("ODBC");
    case 47: return QStringLiteral("Common Dialog");
    case 54: return QStringLiteral("Data Access");
    case 56: return QStringLiteral("Object");
    case 57: return QStringLiteral("OLE Container Control");
    case 59: return QStringLiteral("ODBC Network");
    case 60: return QStringLiteral("Network ");
    case 62: return QStringLiteral("Remote OLE Automation");
    case 63: return QStringLiteral("Replication");
    case 64: return QStringLiteral("Windows 95 Custom Control");
    case 65: return QStringLiteral("Remote Data Object (RDO)");
    case 66: return QStringLiteral("Remote Data Control (RDC)");
    default: return QStringLiteral("Unknown Error Class");
    }
}

int16_t fsERROR(const QString& module, const QString& procedure, const rt::RuntimeError& error, int32_t line)
{
    State& s = DavuZedi();
    const int32_t number = error.Number();

    // Fatal rule: the same error again, or the third of the run.
    s.fsLastError.Count += 1;
    // Compared before the new values are stored. Two differing errors pass with counts 1 and 2; a
    // third makes it 3 and ends the program. The rule stands ahead of the disabled test, so it
    // holds while the module is off too.
    if ((module == s.fsLastError.Module && number == s.fsLastError.Number && line == s.fsLastError.Line
         && procedure == s.fsLastError.Procedure)
        || s.fsLastError.Count > 2) {
        s.fsDisabled = -1;
        EndAfterError(rt::RuntimeError(kFatalErrorNumber, QStringLiteral("DavuZedi - fsError"),
                                       QStringLiteral("Duplicate or too many errors - program exiting")));
    }
    s.fsLastError.Number = number;
    s.fsLastError.Line = line;
    s.fsLastError.Module = module;
    s.fsLastError.Procedure = procedure;

    if (s.fsDisabled != 0)
        return ACTION_NONE;

    ErrorInfoRow& row0 = s.fsErrorInfo[0];
    // Until the innermost stack entry is read, a failure of the handler's own is shown in its
    // internal box and ends the handling: no dialog, no report, and the procedure leaves.
    QString text;
    bool found = false;
    try {
        const QString source = error.Source().isEmpty() ? s.fsOwnSource : error.Source();
        // A pause, as set while a dialog handler runs, must end first: the error rows filled below
        // are shared. Events are still handled meanwhile.
        while (s.fsPause)
            rt::PumpBriefly(20);
        if (!s.fsStarted)
            fsSTART();
        row0.Source = source + (source == s.fsOwnSource ? QStringLiteral(" (local)") : QStringLiteral(" (remote)"));
        row0.Category = pfErrorClassName(pfErrorClass(number)) + pfMessage(16);

        // The innermost entry of the stack: "file : procedure : arguments" after its depth.
        for (int d = std::min(s.fsDepth, kStackSize - 1); d >= 1 && !found; --d) {
            const StackEntry& entry = s.fsCallStack[static_cast<size_t>(d)];
            if (!entry.Used)
                continue;
            text = entry.Text();
            text = TrimLeadingBlanks(text.mid(text.indexOf(QLatin1Char(':')) + 1));
            found = true;
        }
    } catch (const rt::RuntimeError& e) {
        pfErr(e.Number(), QStringLiteral("fsERROR()"));
        s.fsPause = false;
        return ACTION_NONE;
    }

    QString stackModule, stackProcedure;
    if (found) {
        for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0; tab = text.indexOf(QLatin1Char('\t')))
            text = TrimLeadingBlanks(text.mid(tab + 1));
        // "Main.frm : Load : x" has colons at 9 and 16: the module is the text before 9, the
        // procedure the text from 11 up to 16, both trimmed.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        stackModule = TrimBlanks(colon < 0 ? text : text.left(colon));
        if (colon >= 0) {
            const qsizetype next = text.indexOf(QLatin1Char(':'), colon + 2);
            stackProcedure = TrimBlanks(text.mid(colon + 2, next < 0 ? -1 : next - colon - 2));
        }
    }
    row0.Module = stackModule;
    // When the stack and the caller differ in more than case and outer blanks, both names are
    // kept, the caller's first.
    if (TrimBlanks(stackModule).toUpper() != TrimBlanks(module).toUpper())
        row0.Module = module + QStringLiteral(" << ") + stackModule;
    row0.Procedure = stackProcedure;
    if (TrimBlanks(stackProcedure).toUpper() != TrimBlanks(procedure).toUpper())
        row0.Procedure = procedure + QStringLiteral(" << ") + stackProcedure;

    row0.Line = line;
    row0.Number = number;
    // Rows that this error does not fill would otherwise keep the text of an earlier one. With the
    // count at 0 the report prints row 0 alone, unless a chain sets it again.
    for (auto& row : s.fsErrorInfo)
        row.Description.clear();
    s.fsRemoteCount = 0;

    if (!row0.Source.contains(QLatin1Char('!'))) {
        row0.HelpFile = error.HelpFile();
        row0.HelpContext = error.HelpContext();
        row0.Description = error.Description();
    } else {
        ParseRemoteChain(s, number);
    }

    // The class was already taken from the raw number; only number and text change here.
    // 0x80040005 becomes 5, and the error's own description follows the standard text for 5.
    if (row0.Number < 0) {
        const QString old = row0.Description;
        row0.Number = Normalised(row0.Number);
        row0.Description = rt::ErrorText(row0.Number) + QStringLiteral(" : ") + old;
    }

    // Logged before the dialog, so the line does not depend on how the dialog ends. A failed write
    // costs only this line.
    IgnoringErrors([&] {
        pfWriteLog(s.fsLinePrefix + pfMessage(16).toUpper().trimmed() + QLatin1Char(' ')
                   + QString::number(row0.Number) + QStringLiteral(" at ") + row0.Module + QStringLiteral(" : ")
                   + row0.Procedure + QStringLiteral(" ") + QStringLiteral(": Line ") + QString::number(row0.Line)
                   + QStringLiteral(" : ") + row0.Description + QStringLiteral("\r\n"));
    });

    // An entry whose text cannot be made stays empty; the others are kept.
    const int depth = std::min(s.fsDepth, kStackSize - 1);
    // Slot 0 keeps the true depth, which may be above 1000, so readers must clamp it. The entries
    // become plain text here because a stack entry can depend on a running frame, and the snapshot
    // must not.
    s.fsCallTrace[0] = QLatin1Char(' ') + QString::number(s.fsDepth);
    for (int i = 1; i <= depth; ++i) {
        QString& line = s.fsCallTrace[static_cast<size_t>(i)];
        line.clear();
        IgnoringErrors([&] { line = s.fsCallStack[static_cast<size_t>(i)].Text(); });
    }

    IgnoringErrors([&] { pfSystemInfo(s.fsSystemInfoText); });

    int16_t result = ACTION_NONE;
    {
        // Qt stacks override cursors, so the arrow is pushed only over an existing one, and the
        // restore must stay paired with it.
        const bool hadCursor = QApplication::overrideCursor() != nullptr;
        if (hadCursor)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        // If the dialog fails, the result stays ACTION_NONE and the procedure leaves.
        IgnoringErrors([&] { result = pfShowErrorDialog(); });
        if (hadCursor)
            QApplication::restoreOverrideCursor();
    }

    // Sent whatever the answer was, and after the dialog, as the report also prints fsUserText.
    IgnoringErrors([] { pfSendErrorReport(); });

    s.fsPause = false;
    return result;
}

void AddExitHook(std::function<void()> hook) { ExitHooks().push_back(std::move(hook)); }

void EndAfterError(const rt::RuntimeError& error)
{
    // One deliberate end: the message, the exit hooks, and a non-zero status. No orderly close,
    // no second dialog, no second report.
    DavuZedi().fsDisabled = -1;
    DavuZedi().fsPause = false;
    // The description goes in last, so a "%1" inside it is shown as it is and not taken for a
    // placeholder.
    shell::MsgBox(QStringLiteral("Run-time error '%1':\r\n\r\n%2").arg(error.Number()).arg(error.Description()),
                  shell::Critical | shell::OKOnly);
    EndNow(1);
}

void EndNow(int status)
{
    // With the module off, an error that a hook passes to fsERROR brings up no error dialog and no
    // report.
    DavuZedi().fsDisabled = -1;
    auto& file = DavuZedi().fsCircularUnit;
    // Destroying the QFile closes it and writes out what it still buffers, before any hook runs.
    if (file)
        file.reset();
    std::vector<std::function<void()>> hooks;
    // The shared list is emptied before the first hook runs, so a hook that leads back here runs
    // none twice, and one that adds a hook does not disturb the loop.
    hooks.swap(ExitHooks());
    for (auto& hook : hooks) {
        // Whatever a hook throws is dropped, so the others still run and the process still ends.
        try {
            hook();
        } catch (...) {
        }
    }
    rt::EndProcess(status);
}

}  // namespace errortrap
