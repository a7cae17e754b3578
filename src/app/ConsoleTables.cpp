/*
 * Holds the fixed entry tables of the two host kinds and the functions that work from them.
 * OfferedEntries filters a table by the user's switches and hands out each row's list text; that
 * text is then the only key back to the row. LabelFor and BuildOutgoing both take it and find the
 * row again through FindNebu, so a changed description has to reach all of them alike. The
 * functions keep no state of their own; BuildOutgoing does write back into the caller's
 * parameters.
 */
#include "app/ConsoleTables.h"

#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <algorithm>

namespace app::console {

namespace {

// Row 6 holds double quotes; the other rows' trailing blanks belong to their commands.
const std::array<NebuEntry, 36> kNebuTable = {{
    {"Show active and scheduled jobs", 2, 'Y', "sj ", "sj"},
    {"List Job $STDLIST files", 7, 'Y', "$ZRV_ROOT/$ZRV_BINUTL/lsl", nullptr},
    {"Display the $STDLIST for a Job (Enter Number in Parms)", 9, 'P', "prjob ", nullptr},
    {"Show TVN Job Server Status", 10, 'Y', "/etc/init.d/zrv_JobSvr status ", nullptr},
    {"Show TVN Server Jobs Status", 11, 'Y', "tvn_ctl --status ", "tvn_ctl --status"},
    {"Show all ZRV processes running on Server", 12, 'Y', "ps -ef --heading|grep -e \"/opt/zrv/\"|grep -v grep ",
     nullptr},
    {"Show Disk usage for all ZRV Directories", 13, 'Y', "du -sh $ZRV_DATA/*", nullptr},
    {"Show all printer status information - lpstat -t", 32, 'Y', "lpstat -t", nullptr},
    {"First 2000 lines of Accounts Receiving $STDLIST (RK02)", 14, 'Y',
     "head -n 2000 $ZRV_DATA/tvn/rk02/rk02-stdout.log", nullptr},
    {"Last 2000 lines of Accounts Receiving $STDLIST (RK02)", 15, 'Y',
     "tail -n 2000 $ZRV_DATA/tvn/rk02/rk02-stdout.log", nullptr},
    {"First 2000 lines of Skarnel $STDLIST (PVRT)", 16, 'Y', "head -n 2000 $ZRV_DATA/tvn/pvrt/pvrt-stdout.log",
     nullptr},
    {"Last 2000 lines of Skarnel $STDLIST (PVRT)", 17, 'Y', "tail -n 2000 $ZRV_DATA/tvn/pvrt/pvrt-stdout.log",
     nullptr},
    {"First 2000 lines of Fixed Asset/Stores $STDLIST (RK03)", 18, 'Y',
     "head -n 2000 $ZRV_DATA/tvn/rk03/rk03-stdout.log", nullptr},
    {"Last 2000 lines of Fixed Asset/Stores $STDLIST (RK03)", 19, 'Y',
     "tail -n 2000 $ZRV_DATA/tvn/rk03/rk03-stdout.log", nullptr},
    {"First 2000 lines of Finance $STDLIST (RK04)", 20, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk04/rk04-stdout.log",
     nullptr},
    {"Last 2000 lines of Finance $STDLIST (RK04)", 21, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk04/rk04-stdout.log",
     nullptr},
    {"First 2000 lines of HR $STDLIST (RK05)", 22, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log", nullptr},
    {"Last 2000 lines of HR $STDLIST (RK05)", 23, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log", nullptr},
    {"First 2000 lines of Job $STDLIST (RK06)", 24, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk06/rk06-stdout.log", nullptr},
    {"Last 2000 lines of Job $STDLIST (RK06)", 25, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk06/rk06-stdout.log", nullptr},
    {"First 2000 lines of Masterfiles $STDLIST (RK08)", 26, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk08/rk08-stdout.log",
     nullptr},
    {"Last 2000 lines of Masterfiles $STDLIST (RK08)", 27, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk08/rk08-stdout.log",
     nullptr},
    {"First 2000 lines of Maintenance $STDLIST (RK09)", 28, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk09/rk09-stdout.log",
     nullptr},
    {"Last 2000 lines of Maintenance $STDLIST (RK09)", 29, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk09/rk09-stdout.log",
     nullptr},
    {"First 2000 lines of System $STDLIST (RK07)", 30, 'Y', "head -n 2000 $ZRV_DATA/tvn/rk07/rk07-stdout.log",
     nullptr},
    {"Last 2000 lines of System $STDLIST (RK07)", 31, 'Y', "tail -n 2000 $ZRV_DATA/tvn/rk07/rk07-stdout.log",
     nullptr},
    // The nine directory listings share one switch.
    {"List files in the Accounts Receiving Server Directory (RK02)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk02", nullptr},
    {"List files in the Skarnel Server Directory (PVRT)", 5, 'Y', "ls -l $ZRV_DATA/tvn/pvrt", nullptr},
    {"List files in the Fixed Asset/Stores Server Directory (RK03)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk03", nullptr},
    {"List files in the Finance Server Directory (RK04)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk04", nullptr},
    {"List files in the HR Server Directory (RK05)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk05", nullptr},
    {"List files in the Job Server Directory (RK06)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk06", nullptr},
    {"List files in the Masterfile Server Directory (RK08)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk08", nullptr},
    {"List files in the Maintenance Server Directory (RK09)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk09", nullptr},
    {"List files in the System Server Directory (RK07)", 5, 'Y', "ls -l $ZRV_DATA/tvn/rk07", nullptr},
    {"Abort a Job (Enter Number in Parms)", 8, 'P', "dj ", nullptr},
}};

// These descriptions go out as they stand. Several end in a blank and BuildOutgoing adds its own,
// so "LISTF " with parameters "X" is sent with two blanks before the X.
const std::array<MpeEntry, 9> kMpeTable = {{
    {kParametersOnly, 1},
    {"Showjob Job=@J", 2},
    {"Showjob Job=@S", 3},
    {"Showjob ", 4},
    {"LISTF ", 5},
    {"LISTFTEMP ", 6},
    {"LISTSPF ", 7},
    {"ABORTJOB ", 8},
    {"PRJOB ", 9},
}};

}  // namespace

// Both accessors return references to the constant tables themselves, so pointers and references
// to rows stay valid as long as the program runs.
const std::array<NebuEntry, 36>& NebuTable() { return kNebuTable; }
const std::array<MpeEntry, 9>& MpeTable() { return kMpeTable; }

// An exact byte comparison: "nebu" or "NEBU " with a trailing blank does not match.
bool IsNebu(const QByteArray& serverType) { return serverType == kNebu; }

// The text has to identify the row because the position cannot: nine directory listings share
// position 5. The descriptions differ from one another, so the first match is the only one.
const NebuEntry* FindNebu(const QString& text)
{
    for (const NebuEntry& entry : kNebuTable)
        if (text == QLatin1String(entry.description))
            return &entry;
    // The texts of the MPE table end up here too, since none of them occurs in the NEBU table.
    return nullptr;
}

QString LabelFor(const QString& text)
{
    const NebuEntry* entry = FindNebu(text);
    if (!entry)
        return {};
    // A row without a label shows its command: "sj " is shown as its label "sj", while "prjob "
    // has no label and keeps its trailing blank.
    const QString shown = QString::fromLatin1(entry->label ? entry->label : entry->command);
    // The prefix is never shown with nothing after it.
    if (rt::Trim(shown).isEmpty())
        return {};
    return QStringLiteral("Server Command: ") + shown;
}

// The switch is asked for once per row, not once per position, so a NEBU pass asks for position 5
// nine times. The switchAt function must therefore give the same answer each time.
std::vector<Offered> OfferedEntries(bool nebu, const std::function<QString(int position)>& switchAt)
{
    std::vector<Offered> offered;
    if (nebu) {
        for (const NebuEntry& entry : kNebuTable) {
            const QString s = switchAt(entry.position);
            // The comparison is case-sensitive, and an empty string equals none of the three,
            // which keeps a missing switch apart from a blank one. The tag comes from the table: a
            // row flagged 'P' is tagged "P" even when the user's switch is "Y".
            if (s == QLatin1String("P") || s == QLatin1String("Y") || s == QLatin1String(" "))
                offered.push_back({QString::fromLatin1(entry.description), QString(QLatin1Char(entry.flag)),
                                   entry.position});
        }
    } else {
        for (const MpeEntry& entry : kMpeTable) {
            const QString s = switchAt(entry.position);
            // Here the tag is the switch itself, so the same row can be "P" for one user and "Y"
            // for another. A blank offers nothing, unlike on the NEBU side.
            if (s == QLatin1String("P") || s == QLatin1String("Y"))
                offered.push_back({QString::fromLatin1(entry.description), s, entry.position});
        }
    }
    return offered;
}

QString NumericParameters(const QString& parameters)
{
    if (rt::Trim(parameters).isEmpty())
        return parameters;
    // Going through a number drops leading zeros and whatever follows the digits: "0042 x" becomes
    // "42".
    return rt::Format(rt::Val(QStringView(parameters)), QStringLiteral("General Number"));
}

// Example on a NEBU host: the text "Display the $STDLIST for a Job (Enter Number in Parms)" with
// parameters "0042" gives command "prjob ", parameters "42" and the message "prjob", two blanks,
// "42".
Outgoing BuildOutgoing(bool nebu, const QString& chosenText, QString& parameters)
{
    Outgoing out;
    // The default for an MPE host and for a text with no NEBU row. For "Parameters Only" the
    // command keeps that text, although the message leaves it out.
    out.command = chosenText;
    if (nebu) {
        if (const NebuEntry* entry = FindNebu(chosenText))
            out.command = QString::fromLatin1(entry->command);
        // Must come before the message is put together, which uses the converted text. It runs for
        // any text on a NEBU host, found in the table or not.
        parameters = NumericParameters(parameters);
    }
    // One blank always stands between the command and its parameters, even after a command
    // that ends with one and before empty parameters.
    out.message = chosenText == QLatin1String(kParametersOnly) ? parameters : out.command + QLatin1Char(' ') + parameters;
    return out;
}

bool SamePassword(const QString& stored, const QString& typed)
{
    const qsizetype n = std::max(stored.size(), typed.size());
    // Different lengths start the result at 1. Padding with 0 below would otherwise make a text
    // equal to the same text followed by a null character.
    unsigned difference = stored.size() == typed.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned a = i < stored.size() ? stored.at(i).unicode() : 0u;
        const unsigned b = i < typed.size() ? typed.at(i).unicode() : 0u;
        // Bits are only ever added, so one differing character leaves a mark that later equal ones
        // cannot clear: 'b' against 'c' is 0x62 ^ 0x63 = 1.
        difference |= a ^ b;
    }
    return difference == 0;
}

}  // namespace app::console
