/*
 * Finds the main window by its form name on each call instead of keeping a pointer, so the lookups
 * of its controls give null once it is unloaded.
 */
#include "app/MainWindowSeam.h"

#include "app/frmMain.h"
#include "ui/Wait.h"

#include <QAction>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <utility>

namespace app::mainwindow {

namespace {

const QString kName = QStringLiteral("frmMain");

Factory& TheFactory()
{
    // Empty until a test sets it, and an empty factory means the real window is made.
    static Factory factory;
    return factory;
}

}  // namespace

controls::Form* Loaded() { return controls::FindLoadedForm(kName); }

void LoadHidden()
{
    if (Loaded())
        return;
    const Factory& factory = TheFactory();
    // Guarded, because the form may be destroyed before the check below.
    QPointer<controls::Form> form = factory ? factory() : new frmMain();
    // A form that comes back already loaded is not loaded a second time.
    if (form && !form->IsLoaded())
        form->Load();
}

void SetFactoryForTesting(Factory factory) { TheFactory() = std::move(factory); }

QAction* Action(const QString& name)
{
    controls::Form* main = Loaded();
    return main ? main->findChild<QAction*>(name) : nullptr;
}

QTabWidget* Tabs()
{
    controls::Form* main = Loaded();
    return main ? main->findChild<QTabWidget*>(QStringLiteral("SSTabItems")) : nullptr;
}

QWidget* Control(const QString& name)
{
    controls::Form* main = Loaded();
    return main ? main->findChild<QWidget*>(name) : nullptr;
}

ui::DueTimer* Timer(const QString& name)
{
    controls::Form* main = Loaded();
    return main ? main->findChild<ui::DueTimer*>(name) : nullptr;
}

frmMain* Window() { return qobject_cast<frmMain*>(Loaded()); }

}  // namespace app::mainwindow
