/*
 * Runs the print dialog on data owned by the test instead of the machine's printers. SetUp points
 * the print hooks at the fixture's collection, so a test that changes c is answered with the new
 * values at the next hook call, and a print run is merely noted in runs and settings. Load hands
 * out the dialog and Unload takes it down again. The hooks hold a pointer to the fixture, so
 * TearDown unloads the dialog first and then puts the saved hooks back.
 */
#pragma once
// What the print dialog tests share: a fake printer collection behind the dialog's hooks,
// the main window's fake, a clean registry, and the dialog loaded and unloaded.

#include "HostFilesTestSupport.h"

#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "printing/PrintState.h"
#include "printing/frmPrint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace printtest {

// The installed printers in the spooler's order, the current one and each one's fonts.
struct FakeCollection {
    // Not in alphabetical order, and with one lower-case name, so a list that sorts differs
    // visibly from one that keeps this order.
    QStringList printers{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma"),
                         QStringLiteral("Delta")};
    QString current = QStringLiteral("beta");
    // One font is listed twice for beta, and Gamma and Delta have no entry, for which the hook
    // returns an empty list.
    QMap<QString, QStringList> fonts{
        {QStringLiteral("Alpha"), {QStringLiteral("Arial"), QStringLiteral("Courier New"), QStringLiteral("Times")}},
        {QStringLiteral("beta"), {QStringLiteral("Mono"), QStringLiteral("Mono")}},
    };
    int32_t loadFast = 0;
    QString option = QStringLiteral("U");
};

class PrintDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        printing::ResetPrintStateForTesting();
        saved_ = printing::PrintHooks();
        // A reference, so the assignments change the live hooks while saved_ keeps a copy. Within
        // SetUp this h hides the Harness member of the same name.
        printing::PrintHooksT& h = printing::PrintHooks();
        h.InstalledPrinters = [this] { return c.printers; };
        h.CurrentPrinterName = [this] { return c.current; };
        h.MakePrinterCurrent = [this](const QString& name) {
            // The comparison is case-sensitive, and an unknown name leaves the current printer as
            // it was.
            if (!c.printers.contains(name))
                return false;
            c.current = name;
            return true;
        };
        h.PrinterFonts = [this](const QString& name) { return c.fonts.value(name); };
        h.PrintersLoadFast = [this] { return c.loadFast; };
        h.MainTaskOption = [this](int32_t, int32_t) { return c.option; };
        h.ProcessPrintFiles = [this](bool first) {
            runs.push_back(first);
            settings.push_back(printing::Print().Settings);
        };
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("PRT"));
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"));
        hostlink::HostLinkState& g = hostlink::HostLink();
        // Entries 1 and 3 share a description and differ only by file name, while entry 2 has a
        // blank one.
        g.gFormatFileDescs = {QByteArray(), QByteArray("Wide paper").leftJustified(30, ' '), QByteArray(30, ' '),
                              QByteArray("Wide paper").leftJustified(30, ' ')};
        g.gFormatFileNames = {QByteArray(), QByteArray("FMTWIDE").leftJustified(30, ' '),
                              QByteArray("FMTNAMED").leftJustified(30, ' '), QByteArray("FMTOTHER").leftJustified(30, ' ')};
    }
    void TearDown() override
    {
        Unload();
        printing::PrintHooks() = saved_;
        printing::ResetPrintStateForTesting();
    }
    printing::frmPrint& Load() { return printing::PrintDialogForm(); }
    void Unload()
    {
        // Nothing is found when no dialog is loaded, so a test may unload by itself before
        // TearDown does.
        if (controls::Form* f = controls::FindLoadedForm(QStringLiteral("frmPrint")))
            f->Unload();
        testsupport::SettleDeferredDeletes();
    }
    static QStringList Entries(const controls::ZRVListBase* list)
    {
        QStringList out;
        for (int i = 1; i <= list->ListCount(); ++i)
            out << list->List(i);
        return out;
    }
    static QString Reg(const QString& section, const QString& key, const QString& dflt = QStringLiteral("<none>"))
    {
        return registry::GetSetting(QStringLiteral("ZRVTolqa"), section, key, dflt);
    }
    static void SetReg(const QString& section, const QString& key, const QString& value)
    {
        registry::SaveSetting(QStringLiteral("ZRVTolqa"), section, key, value);
    }

    hostfilestest::Harness h;
    FakeCollection c;
    // Filled together with settings, so the same index describes the same run.
    std::vector<bool> runs;
    std::vector<printing::PrintSettings> settings;

private:
    printing::PrintHooksT saved_;
};

}  // namespace printtest
