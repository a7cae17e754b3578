#pragma once
// What the print dialog's drills share: a profile's records as the host holds them, the
// user's private profiles in the host's order, making a profile in the name dialog, and what
// the dialog shows and prints of the chosen profile.

#include "SilenceDrills.h"

#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "printing/PrintProfiles.h"

#include <QByteArray>
#include <QGroupBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace apptest {

// A profile's records as the host holds them: setting and value.
using ProfileSettings = QList<QPair<QByteArray, QByteArray>>;

inline const QString kChangesQuestion = QStringLiteral("Changes were made to profile, would you like to save changes?");

// The host's records of the profile `name`: of `owner` (any case) when given, else of anyone.
inline ProfileSettings HostProfile(const SilenceDrill& t, const QString& name, const QString& owner = {})
{
    hostd::DataFolder data(t.HostData());
    QString error;
    ProfileSettings settings;
    if (!data.Load(&error))
        return settings;
    for (const QByteArray& r : data.profiles)
        if (hostd::Get(r, hostd::profile::Name).trimmed() == name.toLatin1() &&
            (owner.isEmpty() || hostd::Get(r, hostd::profile::Owner).trimmed().toUpper() == owner.toLatin1().toUpper()))
            settings.append({hostd::Get(r, hostd::profile::Setting).trimmed(), hostd::Get(r, hostd::profile::Value).trimmed()});
    return settings;
}

// The names of `owner`'s private profiles on the host, in the order its list is sorted: by the
// entry "P:" and the name padded to 30, upper-cased, byte by byte.
inline QStringList HostPrivateProfiles(const SilenceDrill& t, const QString& owner)
{
    hostd::DataFolder data(t.HostData());
    QString error;
    if (!data.Load(&error))
        return {};
    QList<QByteArray> names;
    for (const QByteArray& r : data.profiles) {
        const QByteArray name = hostd::Get(r, hostd::profile::Name);
        if (hostd::Get(r, hostd::profile::Owner).trimmed().toUpper() == owner.toLatin1().toUpper() && !names.contains(name))
            names << name;
    }
    std::stable_sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        return ("P:" + a.leftJustified(30, ' ')).toUpper() < ("P:" + b.leftJustified(30, ' ')).toUpper();
    });
    QStringList shown;
    for (const QByteArray& name : names)
        shown << QString::fromLatin1(name.trimmed());
    return shown;
}

// The names the dialog's list shows, in its order.
inline QStringList ListedNames(printing::frmPrint& dialog)
{
    QStringList names;
    for (const QString& entry : dialog.qdpOutputName()->ListAsArray())
        names << entry.mid(2).trimmed();
    return names;
}

inline bool Listed(printing::frmPrint& dialog, const QString& name) { return ListedNames(dialog).contains(name); }

inline bool Stored(const QString& name)
{
    for (const QByteArray& entry : printing::Print().gProfileNames)
        if (entry.mid(2).trimmed() == name.toLatin1())
            return true;
    return false;
}

// Chooses the font size; false when the list has no such entry.
inline bool ChooseFontSize(printing::frmPrint& dialog, const QString& size)
{
    controls::ZRVDropList* sizes = dialog.ZRVDropList1(2);
    for (int i = 1; i <= sizes->ListCount(); ++i)
        if (sizes->List(i) == size)
            sizes->SetListIndex(i);
    return sizes->Text() == size;
}

// A profile of the user's own, `name`, with the font size `size`, made in the name dialog and
// saved; the host has answered unless `answered` is false. The question about the changes
// of the profile shown before is to be answered No.
inline void MakeProfile(SilenceDrill& t, printing::frmPrint& dialog, const QString& name, const QString& size,
                        bool answered = true)
{
    dialog.ZRVOptionGroup3()->SetValue(1);
    ASSERT_TRUE(ChooseFontSize(dialog, size));
    testsupport::WhenShown<printing::dlgAddProfile>(
        [&](printing::dlgAddProfile& dialogName) {
            dialogName.qtxtbxProfileName()->SetText(name);
            dialogName.OKButton_Click();
        },
        [&] {
            dialog.NewProfile();
            return true;
        });
    ASSERT_EQ(dialog.qdpOutputName()->Text(), "P:" + name);
    if (answered) {
        ASSERT_TRUE(PumpUntil([&] { return t.Idle() && hostlink::gSocketPVRT->Ledger().Empty(); }, kChainMs));
    }
}

// The values of the entry chosen have come and the host is quiet.
inline bool ValuesIn(SilenceDrill& t, printing::frmPrint& dialog)
{
    return PumpUntil([&] { return t.Idle() && !dialog.ProfileValuesAwaited() && dialog.Frame3()->isEnabled(); }, kChainMs);
}

// What Print hands to the output run, caught where the dialog hands it over (no run starts);
// none when it printed nothing. `runs`: how many runs it started.
inline std::optional<printing::PrintSettings> PrintCaught(printing::frmPrint& dialog, int* runs = nullptr)
{
    std::optional<printing::PrintSettings> caught;
    printing::PrintHooksT& hooks = printing::PrintHooks();
    const std::function<void(bool)> run = hooks.ProcessPrintFiles;
    hooks.ProcessPrintFiles = [&caught, runs](bool) {
        caught = printing::Print().Settings;
        if (runs)
            ++*runs;
    };
    dialog.mnuPrint()->trigger();
    hooks.ProcessPrintFiles = run;
    return caught;
}

// The settings a print took are the profile's as the host holds them (its printer aside).
inline void ExpectProfilePrinted(const std::optional<printing::PrintSettings>& printed, const ProfileSettings& profile)
{
    using printing::PrintSettings;
    ASSERT_TRUE(printed) << "nothing printed";
    ASSERT_FALSE(profile.isEmpty());
    const std::pair<const char*, QString PrintSettings::*> fields[] = {
        {"FontName", &PrintSettings::FontName},       {"FontSize", &PrintSettings::FontSize},
        {"Orientation", &PrintSettings::Orientation}, {"MarginTop", &PrintSettings::MarginTop},
        {"MarginLeft", &PrintSettings::MarginLeft},   {"Copies", &PrintSettings::Copies},
        {"VLM", &PrintSettings::VLM},                 {"FormatFile", &PrintSettings::FormatText},
    };
    for (const auto& [setting, value] : profile)
        for (const auto& [name, field] : fields)
            if (setting == name) {
                EXPECT_EQ(((*printed).*field).trimmed(), QString::fromLatin1(value)) << name;
            }
}

// The dialog shows the profile's values as the host holds them (its printer aside).
inline void ExpectProfileShown(printing::frmPrint& dialog, const ProfileSettings& profile)
{
    ASSERT_FALSE(profile.isEmpty());
    const std::pair<const char*, std::function<QString()>> shown[] = {
        {"FontName", [&] { return dialog.ZRVDropList1(1)->Text(); }},
        {"FontSize", [&] { return dialog.ZRVDropList1(2)->Text(); }},
        {"Orientation", [&] { return dialog.ZRVDropList1(3)->Text(); }},
        {"MarginTop", [&] { return dialog.ZRVDropList1(4)->Text(); }},
        {"MarginLeft", [&] { return dialog.ZRVDropList1(5)->Text(); }},
        {"Copies", [&] { return dialog.ZRVTextBox1(2)->Text(); }},
        {"VLM", [&] { return dialog.ZRVDropList1(7)->Text(); }},
        {"FormatFile", [&] { return dialog.ZRVDLFormat()->Text(); }},
    };
    for (const auto& [setting, value] : profile)
        for (const auto& [name, text] : shown)
            if (setting == name) {
                EXPECT_EQ(text().trimmed(), QString::fromLatin1(value)) << name;
            }
}

}  // namespace apptest
