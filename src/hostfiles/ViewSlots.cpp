/*
 * Keeps track of which viewer occupies which slot, makes viewers through an installed factory, and
 * builds the captions, keys and file designators that go with them. The table and the factory are
 * each one shared object for the whole program. Finding a free slot, loading a viewer and holding
 * it are separate steps: neither GetFirstOpenSpot nor LoadViewer changes the table, so a slot
 * stays free until Hold is called.
 */
#include "hostfiles/ViewSlots.h"

#include "hostfiles/HostFiles.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace hostfiles {

bool ViewerWindow::LoadLocalCopy(const QString& path)
{
    const std::optional<QByteArray> text = LoadRTB(path);
    if (!text)
        return false;
    SetText(*text);
    return true;
}

ViewerWindow* ViewSlotTable::Viewer(int slot) const
{
    if (slot < 1 || slot > kViewSlotCount)
        return nullptr;
    // The array has one entry more than there are slots, so a slot number is its own index and
    // entry 0 stays empty.
    const Entry& e = slots_[size_t(slot)];
    // A window deleted without its slot being released counts as gone.
    return e.window ? e.viewer : nullptr;
}

uint64_t ViewSlotTable::Holder(int slot) const
{
    return Viewer(slot) ? slots_[size_t(slot)].holder : 0;
}

void ViewSlotTable::Hold(int slot, ViewerWindow* viewer)
{
    if (slot < 1 || slot > kViewSlotCount)
        return;
    Entry& e = slots_[size_t(slot)];
    e.viewer = viewer;
    e.window = viewer ? &viewer->Window() : nullptr;
    // The counter is raised before use and not reset by a release, so 0 can mean no viewer and a
    // reused slot gets a new number.
    e.holder = viewer ? ++holders_ : 0;
}

void ViewSlotTable::Release(int slot)
{
    if (slot < 1 || slot > kViewSlotCount)
        return;
    slots_[size_t(slot)] = Entry{};
}

void ViewSlotTable::ReleaseAll()
{
    for (Entry& e : slots_)
        e = Entry{};
}

ViewSlotTable& frmViewHold()
{
    static ViewSlotTable table;
    return table;
}

int16_t GetFirstOpenSpot()
{
    errortrap::TraceFrame frame(QStringLiteral("modMain"), QStringLiteral("Function GetFirstOpenSpot"),
                                QStringLiteral("()"));
    // Stays 0 when no slot is free or the search fails before finding one.
    int16_t spot = 0;
    frame.Do(1, [&] {
        for (int16_t slot = 1; slot <= kViewSlotCount; ++slot)
            if (frmViewHold().IsFree(slot)) {
                spot = slot;
                return;
            }
    });
    return spot;
}

QString ViewCaption(int slot, const QString& path)
{
    return QStringLiteral("View #") + QString::number(slot) + QStringLiteral("  -   ") + path;
}

// Position 7 is just after "View #": "View #3  -   path" yields "3 ", which reads as 3.
int ViewSlotOfCaption(const QString& caption) { return int(rt::Val(rt::Mid(caption, 7, 2))); }

QString ViewKey(int slot, const QString& key) { return QString::number(slot) + QLatin1Char('|') + key; }

namespace {
ViewerFactory& Factory()
{
    static ViewerFactory factory;
    return factory;
}
}  // namespace

void InstallViewerFactory(ViewerFactory factory) { Factory() = std::move(factory); }

ViewerWindow* LoadViewer(int slot)
{
    // Calling an empty std::function would throw, so a missing factory is answered with null.
    if (!Factory())
        return nullptr;
    return Factory()(slot);
}

QByteArray FramedReportDesignator(const QByteArray& fileNumber, const QByteArray& group)
{
    return "&P0" + rt::RTrim(fileNumber) + '.' + rt::RTrim(group) + '&';
}

QByteArray FramedListingDesignator(const QByteArray& spoolFileId)
{
    return '&' + rt::RTrim(spoolFileId) + ".OUT.HPSPOOL&";
}

// Nothing is trimmed here, unlike the framed form: "004711" and "AB " give "P0004711.AB " with its
// blank, against "&P0004711.AB&" there.
QByteArray ReportDesignator(const QByteArray& fileNumber, const QByteArray& group)
{
    return "P0" + fileNumber + '.' + group;
}

QByteArray ListingDesignator(const QByteArray& spoolFileId) { return rt::RTrim(spoolFileId) + ".OUT.HPSPOOL"; }

QByteArray ShortDesignator(const QByteArray& fileNumber) { return "P0" + fileNumber; }

}  // namespace hostfiles
