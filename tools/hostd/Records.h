#pragma once
// Fixed-layout records of the data folder, which are also their wire layouts.

#include <QByteArray>
#include <cstdint>

namespace hostd {

struct Slice {
    int offset;
    int width;
};

// Report-file index record, 160 bytes.
namespace report {
inline constexpr int kWidth = 160;
inline constexpr Slice FileNum{0, 6}, User{6, 8}, Account{14, 8}, Group{22, 8}, JobNum{38, 6},
    Program{44, 6}, ProgramTitle{50, 50}, ReportTitle{100, 30}, BeginNum{130, 2}, EndNum{132, 2},
    LineCount{134, 4}, Printed{138, 1}, Ready{139, 1}, HostValue{140, 2}, PdfFlag{142, 1},
    PFileMissing{143, 1}, FileDate{144, 8}, FileTime{152, 8};
}  // namespace report

// Job-listing record, 167 bytes.
namespace job {
inline constexpr int kWidth = 167;
inline constexpr Slice SpoolFileId{1, 8}, JobNumber{10, 10}, FileDesc{20, 10}, Priority{30, 2},
    Copies{32, 7}, Device{40, 9}, State{49, 7}, Owner{62, 18}, Lines{90, 10}, SpoolDate{100, 8},
    SpoolTime{108, 8}, JobName{134, 8}, Records{142, 7}, Pages{149, 5}, ListDate{154, 8},
    ListTime{162, 5};
}  // namespace job

// Routable printer, 90 bytes: display name, host printer, default format file.
namespace printer {
inline constexpr int kWidth = 90;
inline constexpr Slice DisplayName{0, 30}, HostPrinter{30, 30}, FormatFile{60, 30};
}  // namespace printer

// Format file list entry, 60 bytes: description, host name.
namespace format {
inline constexpr int kWidth = 60;
inline constexpr int kLineWidth = 70;
inline constexpr Slice Description{0, 30}, Name{30, 30};
}  // namespace format

// Printer profile setting, 150 bytes: owner ("$GLOBAL$" for a global profile), profile
// name, setting name, value. Owner and name together are the profile key.
namespace profile {
inline constexpr int kWidth = 150;
inline constexpr Slice Owner{0, 30}, Name{30, 30}, Key{0, 60}, Setting{60, 30}, Value{90, 60};
inline constexpr char kGlobalOwner[] = "$GLOBAL$";
inline constexpr int kListWidth = 32;
}  // namespace profile

QByteArray Get(const QByteArray& record, Slice s);
void Put(QByteArray& record, Slice s, const QByteArray& value);  // blank-padded or cut
uint32_t GetBigEndian(const QByteArray& record, Slice s);
void PutBigEndian(QByteArray& record, Slice s, uint32_t value);
QByteArray Blank(int width);
QByteArray Pad(const QByteArray& text, int width);

}  // namespace hostd
