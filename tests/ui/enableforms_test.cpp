// Locking and unlocking every loaded window: what each procedure remembers, the excepted
// names, shared names, repeated and mixed calls, and the mouse pointer.

#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "ui/EnableForms.h"
#include "util/UtilState.h"

namespace {

using controls::MousePointer;

// Locking works on every loaded window of the process, so each test starts with none loaded, empty
// name lists and the default pointer. The fixture owns the windows it makes and deletes them
// itself.
class EnableFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows other tests left loaded would be visited too.
        for (controls::Form* form : controls::LoadedForms())
            form->Unload();
        // Deletions that were only queued are carried out now, so that no old window goes away in
        // the middle of the test.
        testsupport::SettleDeferredDeletes();
        // The names remembered by a lock are kept in this shared state; a list left over from
        // another test would make an unlock enable windows here.
        util::ResetUtilForTesting();
        controls::SetScreenMousePointer(MousePointer::Default);
    }
    void TearDown() override
    {
        for (controls::Form* form : forms_)
            delete form;
        controls::SetScreenMousePointer(MousePointer::Default);
        util::ResetUtilForTesting();
    }

    controls::Form* Load(const QString& name, bool enabled = true)
    {
        auto* form = new controls::Form(name);
        form->Load();
        // The state is set after loading, so it is the one the test asked for whatever loading
        // did.
        form->setEnabled(enabled);
        forms_.push_back(form);
        return form;
    }
    // The enabled state of every window made, in the order made.
    std::vector<bool> States() const
    {
        // Tests compare this list by position, so the order of their Load calls matters.
        std::vector<bool> states;
        for (controls::Form* form : forms_)
            states.push_back(form->isEnabled());
        return states;
    }

    std::vector<controls::Form*> forms_;
};

TEST_F(EnableFormsTest, UnlockEnablesExactlyTheWindowsTheLockDisabled)
{
    Load(QStringLiteral("frmMain"));
    Load(QStringLiteral("frmStatus"));
    Load(QStringLiteral("frmSplash"));
    // Already disabled before the lock, so its name is not remembered and the unlock leaves it
    // disabled.
    Load(QStringLiteral("frmPrefs"), false);

    ui::EnableAllForms(false);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false, false})) << "the splash window is locked too";
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Hourglass);
    // The list keeps an empty entry at index 0 and the names follow from index 1. After an unlock
    // only that first entry is left.
    EXPECT_EQ(util::Util().strDisabledForms,
              (QStringList{QString(), QStringLiteral("frmMain"), QStringLiteral("frmStatus"), QStringLiteral("frmSplash")}));

    ui::EnableAllForms(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Default);
    EXPECT_EQ(util::Util().strDisabledForms, QStringList{QString()});
}

TEST_F(EnableFormsTest, InstancesSharingANameAreEnabledTogether)
{
    Load(QStringLiteral("frmView"));
    // This one was disabled before the lock, but names are remembered, not windows. The unlock
    // finds its name because of the first instance and enables it as well.
    Load(QStringLiteral("frmView"), false);
    ui::EnableAllForms(false);
    ui::EnableAllForms(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true}));
}

TEST_F(EnableFormsTest, ExceptedNamesMustBeGivenInUpperCase)
{
    struct Case {
        // The window's name is compared in upper case with the text exactly as given, so
        // "frmSplash" does not match even the window of that very name.
        QString excepted;
        bool splashStaysEnabled;
    } cases[] = {{QStringLiteral("FRMSPLASH"), true}, {QStringLiteral("frmsplash"), false}, {QStringLiteral("frmSplash"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excepted.toStdString());
        for (controls::Form* form : forms_)
            delete form;
        // The deleted windows must leave the list too, or TearDown would delete them a second
        // time.
        forms_.clear();
        controls::Form* main = Load(QStringLiteral("frmMain"));
        controls::Form* splash = Load(QStringLiteral("frmSplash"));

        ui::EnableAllFormsExcept(false, c.excepted);
        EXPECT_FALSE(main->isEnabled());
        EXPECT_EQ(splash->isEnabled(), c.splashStaysEnabled);
        ui::EnableAllFormsExcept(true, c.excepted);
        EXPECT_TRUE(main->isEnabled());
        EXPECT_TRUE(splash->isEnabled());
    }
}

TEST_F(EnableFormsTest, UnlockWithoutLockOnlySetsThePointer)
{
    Load(QStringLiteral("frmMain"), false);
    controls::SetScreenMousePointer(MousePointer::Hourglass);
    ui::EnableAllForms(true);
    EXPECT_EQ(States(), std::vector<bool>{false});
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Default);

    controls::SetScreenMousePointer(MousePointer::Hourglass);
    // The names only fill the places before the last argument, which is the one under test: when
    // true, the pointer is left alone.
    ui::EnableAllFormsExcept(true, QStringLiteral("FRMSPLASH"), QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"),
                             QStringLiteral("NOFORM4"), true);
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Hourglass) << "no hourglass: the pointer stays";
    ui::EnableAllFormsExcept(true);
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Default);
}

TEST_F(EnableFormsTest, TwoLocksAreUndoneByOneUnlock)
{
    Load(QStringLiteral("frmMain"));
    ui::EnableAllForms(false);
    Load(QStringLiteral("frmUsers"));  // loaded between the locks
    // The second lock adds frmUsers and keeps what the first remembered. Had it started a new
    // list, frmMain would be lost, since it was already disabled by then.
    ui::EnableAllForms(false);
    EXPECT_EQ(States(), (std::vector<bool>{false, false}));

    ui::EnableAllForms(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true}));
    // The first unlock emptied the list, so this window, disabled by hand, has to stay as it is.
    forms_[1]->setEnabled(false);
    ui::EnableAllForms(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, false})) << "a second unlock changes no window";
}

TEST_F(EnableFormsTest, TheTwoProceduresKeepSeparateLists)
{
    Load(QStringLiteral("frmMain"));
    Load(QStringLiteral("frmSplash"));
    ui::EnableAllForms(false);
    // Every window is disabled by now, so this lock remembers nothing and its unlock has nothing
    // to enable. With one common list, the inner unlock would open the windows while the outer
    // lock still held.
    ui::EnableAllFormsExcept(false);
    ui::EnableAllFormsExcept(true);
    EXPECT_EQ(States(), (std::vector<bool>{false, false})) << "the inner pair disabled nothing";
    ui::EnableAllForms(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true}));
}

TEST_F(EnableFormsTest, WindowLoadedDuringTheLockKeepsItsStateUnlessItsNameIsRemembered)
{
    Load(QStringLiteral("frmMain"));
    Load(QStringLiteral("frmView"));
    ui::EnableAllFormsExcept(false, QStringLiteral("FRMSPLASH"), QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"),
                             QStringLiteral("NOFORM4"), true);
    EXPECT_EQ(controls::ScreenMousePointer(), MousePointer::Default) << "no hourglass asked for";
    Load(QStringLiteral("frmNew"), false);   // a name nobody remembered
    Load(QStringLiteral("FRMVIEW"), false);  // the name of a locked window, in other case
    ui::EnableAllFormsExcept(true, QStringLiteral("FRMSPLASH"), QStringLiteral("NOFORM2"), QStringLiteral("NOFORM3"),
                             QStringLiteral("NOFORM4"), true);
    // In loading order: the two locked windows, frmNew, and FRMVIEW. Remembered names are matched
    // without regard to case, unlike excepted names, so FRMVIEW is enabled although it was loaded
    // disabled.
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false, true}));
}

TEST_F(EnableFormsTest, HiddenAndShownWindowsAreVisitedAlike)
{
    controls::Form* shown = Load(QStringLiteral("frmMain"));
    shown->Show();
    // Being loaded is enough to be visited; a window that was skipped while hidden could later be
    // shown unlocked.
    Load(QStringLiteral("frmAbout"));  // loaded, never shown
    ui::EnableAllFormsExcept(false);
    EXPECT_EQ(States(), (std::vector<bool>{false, false}));
    ui::EnableAllFormsExcept(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true}));
}

}  // namespace
