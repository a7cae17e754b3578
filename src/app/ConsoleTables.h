#pragma once
// The server command console's two tables, one copy for the main window's load (which
// entries a user sees), the choice of an entry (the label) and Execute (what is sent), and
// the small rules those three share.
//
// Each entry's switch is one character of the user's "SERVERCOMMANDS" option at the
// entry's position. On a "NEBU" host an entry is offered for "P", "Y" or a blank that is
// there, and carries the table's flag; elsewhere (MPE) only for "P" or "Y", and carries that
// character. A switch that is not there at all (a short option, no entry, rights that could
// not be fetched) offers nothing on either kind. "P" marks a protected entry: Execute asks
// for the console password and the Parameters box takes input.

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace app::console {

struct NebuEntry {
    const char* description;  // the list text
    int position;             // of its switch in the option
    char flag;                // 'Y' or 'P'
    const char* command;      // what Execute sends in place of the description
    const char* label;        // what the label shows; nullptr: the command itself
};

struct MpeEntry {
    const char* description;  // the list text, which is also what is sent
    int position;
};

const std::array<NebuEntry, 36>& NebuTable();
const std::array<MpeEntry, 9>& MpeTable();

inline constexpr const char* kNebu = "NEBU";
// The MPE entry that sends the parameters alone.
inline constexpr const char* kParametersOnly = "Parameters Only";
// The option's characters that hold the console password.
inline constexpr int kPasswordStart = 51;
inline constexpr int kPasswordLength = 10;

bool IsNebu(const QByteArray& serverType);

// The NEBU entry whose description equals `text` exactly (case and blanks count), or null.
const NebuEntry* FindNebu(const QString& text);

// The text the label shows for a list text: "Server Command: " and the entry's command
// (rows 1 and 5 without their trailing blank); empty for a text of no NEBU entry.
QString LabelFor(const QString& text);

struct Offered {
    QString text;
    QString tag;
    int position;
};

// The entries offered, in table order. `switchAt` gives the option's character at a
// position: empty when the option has none there.
std::vector<Offered> OfferedEntries(bool nebu, const std::function<QString(int position)>& switchAt);

// What Execute sends for a chosen list text: the NEBU command for a NEBU description (the
// text itself otherwise); on a NEBU host the parameters become the decimal text of their
// number first (see NumericParameters), in `parameters` too, so the box shows it.
struct Outgoing {
    QString command;
    QString message;
};
Outgoing BuildOutgoing(bool nebu, const QString& chosenText, QString& parameters);

// The parameters as a number: the number their leading characters spell (blanks between
// them skipped), as decimal text; "0" when they start with no number. A text that is empty
// once trimmed stays as it is.
QString NumericParameters(const QString& parameters);

// The typed password against the stored one: equal only with the same length and the same
// characters, case and blanks included. Every character is looked at, so the time taken
// does not tell where two texts first differ.
bool SamePassword(const QString& stored, const QString& typed);

}  // namespace app::console
