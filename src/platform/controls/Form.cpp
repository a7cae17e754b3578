#include "platform/controls/Form.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>

namespace controls {

namespace {

std::vector<QPointer<Form>>& Loaded()
{
    static std::vector<QPointer<Form>> forms;
    return forms;
}

int64_t NextHandle()
{
    static int64_t next = 0x10000;
    next += 4;
    return next;
}

MousePointer g_pointer = MousePointer::Default;

}  // namespace

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window), handle_(NextHandle())
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form()
{
    auto& forms = Loaded();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [this](const QPointer<Form>& f) { return !f || f == this; }),
                forms.end());
}

void Form::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    Loaded().push_back(this);
    Form_Load();
}

void Form::Show(bool modal)
{
    Load();
    if (!loaded_)
        return;  // Form_Load unloaded it again
    if (!modal) {
        show();
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    QPointer<Form> self(this);
    auto hidden = [&] { return !self || !self->isVisible(); };
    while (!hidden())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (self)
        self->setWindowModality(Qt::NonModal);
}

void Form::Hide() { hide(); }

bool Form::Unload(int mode)
{
    if (!loaded_ || unloading_)
        return !loaded_;
    int cancel = 0;
    {
        // Cleared on every road out, an error or the end of the process included.
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{unloading_};
        unloading_ = true;
        Form_QueryUnload(cancel, mode);
        if (cancel == 0)
            Form_Unload(cancel);
    }
    if (cancel != 0)
        return false;
    loaded_ = false;
    auto& forms = Loaded();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [this](const QPointer<Form>& f) { return !f || f == this; }),
                forms.end());
    hide();
    emit Unloaded();
    deleteLater();
    return true;
}

void Form::closeEvent(QCloseEvent* event)
{
    // The close box goes through the same questions as the program's own unload.
    event->ignore();
    if (!loaded_) {
        hide();
        return;
    }
    Unload(FormControlMenu);
}

int Form::TwipsLeft() const { return PixelsToTwips(x()); }
int Form::TwipsTop() const { return PixelsToTwips(y()); }
int Form::TwipsWidth() const { return PixelsToTwips(width()); }
int Form::TwipsHeight() const { return PixelsToTwips(height()); }

void Form::MoveTwips(int left, int top, int width, int height)
{
    move(TwipsToPixels(left), TwipsToPixels(top));
    if (width >= 0 && height >= 0)
        resize(TwipsToPixels(width), TwipsToPixels(height));
}

std::vector<Form*> LoadedForms()
{
    std::vector<Form*> out;
    for (const auto& f : Loaded())
        if (f && f->IsLoaded())
            out.push_back(f.data());
    return out;
}

Form* FindLoadedForm(const QString& name)
{
    for (Form* f : LoadedForms())
        if (f->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool IsFormLoaded(const QString& name) { return FindLoadedForm(name) != nullptr; }

void SetScreenMousePointer(MousePointer pointer)
{
    // One setting, not a stack: whatever was set before is replaced.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    g_pointer = pointer;
    if (pointer == MousePointer::Hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (pointer == MousePointer::Arrow)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

MousePointer ScreenMousePointer() { return g_pointer; }

}  // namespace controls
