#include "platform/controls/Form.h"

#include "platform/runtime/Events.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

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

double g_twipsScale = 1.0;

FormUnloadedHook g_unloadedHook = nullptr;

// What is open beside the windows when the close begins: dialogs (their own modal loops
// end), menus; the windows themselves are unloaded by the close.
void CloseDialogsAndMenus()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || qobject_cast<Form*>(widget))
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->close();
    }
}

// True when one of the window's menu commands is bound to the key pressed.
bool WindowBindsKey(const Form* form, const QKeyEvent& key)
{
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (const QAction* action : form->findChildren<QAction*>())
        for (const QKeySequence& bound : action->shortcuts())
            if (bound == pressed)
                return true;
    return false;
}

// A window's command keys are the window's, whatever control has the focus: line and text
// boxes claim their editing keys (copy, select all, undo, the desktop's line-editing keys)
// before any shortcut is looked at. A key a window binds is not offered to the control for
// that claim, so the window's command runs; where that command cannot run now (greyed), the
// control still gets the key as an ordinary key press and edits as usual.
class WindowKeysFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        const auto* form = qobject_cast<const Form*>(static_cast<QWidget*>(watched)->window());
        return form && WindowBindsKey(form, *static_cast<QKeyEvent*>(event));
    }
};

void RegisterApplicationHooks()
{
    static bool closer = false;
    if (!closer) {
        closer = true;
        rt::OnClosingBegun(&CloseDialogsAndMenus);
    }
    // One filter for each application object; it goes with it.
    static QPointer<QObject> keys;
    QCoreApplication* app = QCoreApplication::instance();
    if (!keys && app) {
        keys = new WindowKeysFirst(app);
        app->installEventFilter(keys);
    }
}

// Guards the conversions against a product that lands a hair below a whole number.
constexpr double kSlack = 1e-9;

}  // namespace

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window), handle_(NextHandle())
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    RegisterApplicationHooks();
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
    unloaded_ = false;
    Loaded().push_back(this);
    // Also when the load ends by an error.
    struct Loading {
        Form& form;
        ~Loading()
        {
            if (--form.loading_ == 0 && form.deleteAfterLoad_) {
                form.deleteAfterLoad_ = false;
                rt::DestroyWhenIdle(&form);
            }
        }
    } loading{*this};
    ++loading_;
    Form_Load();
    // Once the program closes no window opens: one loaded now (a command still running
    // when the close began) goes again at once, and keeps the run from ending no longer.
    if (loaded_ && rt::ProgramClosing())
        Unload(FormCode);
}

// A window opens whole on the screen it is on: no larger than the screen's free area, and
// moved in from an edge it would cross.
void Form::KeepInsideScreen()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize inside(std::min(width(), area.width() - frame.width()), std::min(height(), area.height() - frame.height()));
    if (inside != size())
        resize(inside.expandedTo(minimumSize()));
    const QRect outer = frameGeometry();
    const int left = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top())
        move(left, top);
}

void Form::Show(bool modal)
{
    if (rt::ProgramClosing())
        return;
    Load();
    if (!loaded_)
        return;  // Form_Load unloaded it again
    if (!isVisible())
        KeepInsideScreen();
    if (!modal) {
        show();
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    QPointer<Form> self(this);
    rt::ScopedTurn turn;
    auto hidden = [&] { return !self || !self->isVisible() || !self->loaded_; };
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
    unloaded_ = true;
    auto& forms = Loaded();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [this](const QPointer<Form>& f) { return !f || f == this; }),
                forms.end());
    hide();
    emit Unloaded();
    if (loading_ > 0)
        deleteAfterLoad_ = true;
    else
        rt::DestroyWhenIdle(this);
    if (g_unloadedHook)
        g_unloadedHook();
    return true;
}

bool Form::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Before the window is mapped, and whenever the caption changes.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)
        KeepEmptyTitleBlank();
    return handled;
}

void Form::KeepEmptyTitleBlank()
{
    static const QString kBlank = QStringLiteral(" ");
    QWindow* native = windowHandle();
    if (native && windowTitle().isEmpty() && native->title() != kBlank)
        native->setTitle(kBlank);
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

void Form::SetDefaultButton(QPushButton* button)
{
    if (defaultButton_ && defaultButton_ != button)
        defaultButton_->setDefault(false);
    defaultButton_ = button;
    if (button) {
        // Drawn as the default; an auto-default button would lose that mark (and, in a plain
        // window, its default state) whenever the focus leaves it.
        button->setAutoDefault(false);
        button->setDefault(true);
    }
}

// Reached by the keys the focused control left alone: a one-line box, a list or a check box
// passes Enter on, a multi-line box takes it. A command button takes Enter only when it is
// the default one, so a focused other button is pressed here.
void Form::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    QPushButton* target = nullptr;
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        target = focused && focused->window() == this ? focused : defaultButton_.data();
    } else if (modifiers == Qt::NoModifier && key == Qt::Key_Escape && cancelButton_) {
        target = cancelButton_;
    }
    if (!target) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (target->isEnabled())
        target->click();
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

double TwipsScale() { return g_twipsScale; }

void SetTwipsScale(double scale)
{
    if (scale > 0)
        g_twipsScale = scale;
}

// Whole pixels toward zero, as the division always was; twips back rounded away from zero,
// so a pixel count survives the round trip.
void PlaceTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

int TwipsToPixels(int twips)
{
    // In doubles: the magnitude of the least int has no int form.
    const double pixels = std::floor(std::abs(static_cast<double>(twips)) * g_twipsScale / kTwipsPerPixel + kSlack);
    return twips < 0 ? -static_cast<int>(pixels) : static_cast<int>(pixels);
}

int PixelsToTwips(int pixels)
{
    const double twips =
        std::min(std::ceil(std::abs(static_cast<double>(pixels)) * kTwipsPerPixel / g_twipsScale - kSlack), 2147483647.0);
    return pixels < 0 ? -static_cast<int>(twips) : static_cast<int>(twips);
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

bool IsLoaded(const Form* form) { return form && form->IsLoaded(); }

bool IsGone(const Form* form) { return !form || form->WasUnloaded(); }

void SetFormUnloadedHook(FormUnloadedHook hook) { g_unloadedHook = hook; }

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
