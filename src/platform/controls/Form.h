#pragma once
// The base of every window. A window is loaded (created, hidden, Form_Load run) on first
// use, shown and hidden, and unloaded after Form_QueryUnload and Form_Unload agree.
// Its name is its objectName (instances of one window share it); hWnd() is a number
// unique to the instance, for texts and cache keys.

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace controls {

// Why a window is being unloaded.
enum UnloadMode : int {
    FormControlMenu = 0,  // the user closed it (close box, system menu, Alt+F4)
    FormCode = 1,         // the program unloads it
    AppWindows = 2,       // the desktop session is ending
    AppTaskManager = 3,   // another program ends this one
};

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(const QString& name, QWidget* parent = nullptr);
    ~Form() override;

    // A number unique to this window instance, never reused in the run.
    int64_t hWnd() const { return handle_; }

    // Runs Form_Load once; the window stays hidden. Loaded while the program closes, it
    // unloads again at once.
    void Load();
    bool IsLoaded() const { return loaded_; }
    // Unloaded since it was last loaded (a window never loaded is not).
    bool WasUnloaded() const { return unloaded_; }
    // Loads when needed and shows, kept inside the screen's free area; modal runs a nested
    // loop until the window hides or unloads. Once the program closes, nothing shows.
    void Show(bool modal = false);
    void Hide();
    // Asks Form_QueryUnload, then Form_Unload; when neither cancels, the window is hidden,
    // leaves the loaded list and is destroyed once no procedure can be using it (see
    // rt::DestroyWhenIdle). Returns false when cancelled.
    bool Unload(int mode = FormCode);

    // Caption, position and size in twips, as the windows' code reads and writes them. An
    // empty caption leaves the title bar and the task bar entry without text: the desktop
    // is given a blank title, since it shows the program's name, or a name of its own, for
    // an empty one.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int TwipsLeft() const;
    int TwipsTop() const;
    int TwipsWidth() const;
    int TwipsHeight() const;
    void MoveTwips(int left, int top, int width = -1, int height = -1);

    // Enter presses the window's default button (seen or not) unless the focused control
    // takes Enter itself: a multi-line box keeps it, a focused command button is pressed
    // instead. Esc presses the cancel button, when the window names one. A disabled button
    // takes the key and does nothing. The window holds its default button: where the focus
    // went since changes nothing.
    void SetDefaultButton(QPushButton* button);
    QPushButton* DefaultButton() const { return defaultButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    void SetCancelButton(QPushButton* button) { cancelButton_ = button; }

signals:
    void Unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) { (void)Cancel, (void)UnloadMode; }
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void KeepInsideScreen();
    void KeepEmptyTitleBlank();

    int64_t handle_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool unloading_ = false;
    // A window unloaded while its own load still runs (events run inside it) is deleted
    // once the load has returned, never under it.
    int loading_ = 0;
    bool deleteAfterLoad_ = false;
    QPointer<QPushButton> defaultButton_;
    QPointer<QPushButton> cancelButton_;
};

// The loaded windows, visible or hidden, in load order.
std::vector<Form*> LoadedForms();
// The first loaded window of that name (names compared ignoring case), or nothing.
Form* FindLoadedForm(const QString& name);
// True when a window of that name is loaded.
bool IsFormLoaded(const QString& name);
// True when the window (held by a QPointer or looked up again) is still there and loaded:
// an unloaded window lives on, hidden, until no procedure can be using it.
bool IsLoaded(const Form* form);
// True when the window is gone or has been unloaded since it was loaded; unlike !IsLoaded,
// a window that was never loaded (held bare, as tests do) is not gone.
bool IsGone(const Form* form);

// Called after every window's unload (the close ends the run when the last one has gone).
using FormUnloadedHook = void (*)();
void SetFormUnloadedHook(FormUnloadedHook hook);

// The single instance of a window class, loaded on first use (like referring to a window
// by its name). Unloading it ends the instance; the next use loads a fresh one.
template <class T>
T& FormInstance()
{
    static QPointer<T> instance;
    if (!instance || !instance->IsLoaded()) {
        instance = new T();
        instance->Load();
    }
    return *instance;
}

// Twips: 15 per pixel at 96 dots per inch, times the program's one scale (1 unless the
// faces that stand in for the designed ones need more room; see FontMapping.h). A pixel
// count converted to twips and back is the same count.
inline constexpr int kTwipsPerPixel = 15;
double TwipsScale();
void SetTwipsScale(double scale);
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
// Places a control by a designed position and size, in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);

// The screen's mouse pointer, one setting for the application (not a stack).
enum class MousePointer { Default = 0, Arrow = 1, Hourglass = 11 };
void SetScreenMousePointer(MousePointer pointer);
MousePointer ScreenMousePointer();

}  // namespace controls
