#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/runtime/RuntimeError.h"

#include <QCloseEvent>

namespace {

class frmProbe : public controls::Form {
public:
    frmProbe() : Form(QStringLiteral("frmProbe")) {}
    std::vector<QString> calls;
    int cancelQuery = 0;
    int cancelUnload = 0;

protected:
    void Form_Load() override { calls.push_back(QStringLiteral("Load")); }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override
    {
        calls.push_back(QStringLiteral("QueryUnload %1").arg(UnloadMode));
        Cancel = cancelQuery;
    }
    void Form_Unload(int& Cancel) override
    {
        calls.push_back(QStringLiteral("Unload"));
        Cancel = cancelUnload;
    }
};

TEST(Form, LoadOnceHiddenThenShowHideAndUnload)
{
    auto* f = new frmProbe;
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmprobe")));
    f->Load();
    f->Load();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(controls::IsFormLoaded(QStringLiteral("FRMPROBE")));
    f->Show();
    EXPECT_TRUE(f->isVisible());
    f->Hide();
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->Unload());
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmProbe")));
    EXPECT_EQ(f->calls, (std::vector<QString>{"Load", "QueryUnload 1", "Unload"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Form, CancelledUnloadsAndTheCloseBox)
{
    auto* f = new frmProbe;
    f->Show();
    f->cancelQuery = 1;
    EXPECT_FALSE(f->Unload());
    f->cancelQuery = 0;
    f->cancelUnload = 1;
    EXPECT_FALSE(f->Unload());
    EXPECT_TRUE(f->IsLoaded());
    f->cancelUnload = 0;
    f->close();  // the user's close box
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_EQ(f->calls.back(), QStringLiteral("Unload"));
    EXPECT_EQ(f->calls[f->calls.size() - 2], QStringLiteral("QueryUnload 0"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Form, LoadedInLoadOrderHandlesUniqueTwips)
{
    auto* a = new frmProbe;
    auto* b = new frmProbe;
    b->Load();
    a->Load();
    auto loaded = controls::LoadedForms();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], b);
    EXPECT_EQ(loaded[1], a);
    EXPECT_NE(a->hWnd(), b->hWnd());
    a->MoveTwips(1500, 3000, 7395, 4200);
    EXPECT_EQ(a->TwipsLeft(), 1500);
    EXPECT_EQ(a->TwipsWidth(), 7395 / 15 * 15);
    a->Unload();
    b->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controls::LoadedForms().empty());
}

TEST(Form, MousePointerIsOneSettingNotAStack)
{
    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
    controls::SetScreenMousePointer(controls::MousePointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(controls::ScreenMousePointer(), controls::MousePointer::Default);
}

}  // namespace

namespace {

class frmThrows : public controls::Form {
public:
    frmThrows() : Form(QStringLiteral("frmThrows")) {}
    bool fail = true;

protected:
    void Form_QueryUnload(int&, int) override
    {
        if (fail)
            rt::Raise(5);
    }
};

TEST(Form, AnErrorInQueryUnloadLeavesTheWindowUnloadable)
{
    auto* f = new frmThrows;
    f->Load();
    EXPECT_EQ(testsupport::ErrorOf([&] { f->Unload(); }), 5);
    EXPECT_TRUE(f->IsLoaded());
    f->fail = false;
    EXPECT_TRUE(f->Unload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
