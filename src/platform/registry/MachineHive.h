#pragma once
// The machine-wide registry, read only. This system has none of its own, so the values a
// program may look up live in a plain text file in the program folder, "machinehive.txt"
// (found whatever its case). The program ships without it: every key is then missing.
//
// The file, one entry a line; blank lines and lines starting with "#" are skipped, and so
// is any line that does not read as below:
//   key <path>                  starts a key, e.g. "key SOFTWARE\Shared\Tool"; the keys
//                               below it are not implied
//   access <mask>               the rights the key grants (hexadecimal with "0x", or
//                               decimal); without it the key grants the read rights only
//   value <type> <hex> <name>   a value of the key above: its type code in decimal, its
//                               data as hexadecimal byte pairs ("-" for no data), then the
//                               name, which is the rest of the line and may be empty (the
//                               key's default value)
// Key paths and value names ignore case; "\" separates the parts of a path. Data is kept
// byte for byte: a text value holds its terminating zero only when the file writes one.
//
// The file is read afresh by every open, so a key shows the file as it was then.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

namespace registry {

inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;

// Access rights: the read rights, and every right a key can grant.
inline constexpr uint32_t KEY_READ = 0x20019u;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003Fu;

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Answers of the open and the query.
inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr int32_t ERROR_MORE_DATA = 234;

inline constexpr char kMachineHiveFileName[] = "machinehive.txt";

// The hive file: the program folder's "machinehive.txt" in whatever case it exists.
QString MachineHiveFile();

struct HiveValue {
    uint32_t type = REG_NONE;
    QByteArray data;
};

// An open key: its values as the file held them when it was opened.
class MachineKey {
public:
    // The value, or ERROR_FILE_NOT_FOUND. Type and length are given whenever the value
    // exists; its data only when it fits into `capacity` bytes, else ERROR_MORE_DATA.
    int32_t QueryValue(const QString& name, uint32_t capacity, uint32_t& type, QByteArray& data,
                       uint32_t& length) const;

private:
    friend int32_t OpenMachineKey(uint32_t, const QString&, uint32_t, MachineKey&);
    std::map<QString, HiveValue> values_;  // by case-folded name
};

// Opens `path` under `root` asking for `access`: ERROR_SUCCESS; ERROR_INVALID_HANDLE for a
// root other than HKEY_LOCAL_MACHINE; ERROR_FILE_NOT_FOUND for a key (or hive file) that is
// not there; ERROR_ACCESS_DENIED when the key does not grant every right asked for.
int32_t OpenMachineKey(uint32_t root, const QString& path, uint32_t access, MachineKey& key);

// The text with each "%name%" replaced by that environment variable's bytes; a name that is
// not set, and a lone "%", stay as they are. Empty (no value) when the result with its
// terminating zero needs more than `capacity` bytes.
std::optional<QByteArray> ExpandEnvironmentStrings(const QByteArray& text, int capacity);

}  // namespace registry
