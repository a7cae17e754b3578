/*
 * Small helpers for status bar messages, strings and window ownership. A message is stored in the
 * panel's text, tag and tip together, so setting and clearing must go through the functions here
 * to keep the three in step. The ownership functions climb from a window through its parents, and
 * FormFromHandle turns a handle back into its window. Several functions run their work inside a
 * trace frame that records their arguments.
 */
#include "ui/SmallProcs.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "ui/Wait.h"
#include "util/SmallUtils.h"
#include "util/Status.h"

#include <QApplication>

namespace ui {

namespace {

const QString kSmallProcsModule = QStringLiteral("modZRVEXERequired");

// Raises 91 for a null bar and 438 for an object that is not a status bar, so callers can use the
// returned panel without checking.
controls::StatusPanel& MessagePanel(QObject* bar)
{
    if (!bar)
        rt::Raise(91);
    auto* statusBar = qobject_cast<controls::StatusBar*>(bar);
    if (!statusBar)
        rt::Raise(438);
    return statusBar->Panel(1);
}

controls::Form* OwnerOf(controls::Form* frm)
{
    QWidget* parent = frm ? frm->parentWidget() : nullptr;
    // The parent may be a control inside a form, so window() climbs to its top-level window; one
    // that is not a Form ends the chain.
    return parent ? qobject_cast<controls::Form*>(parent->window()) : nullptr;
}

// A message longer than the panel is cut off there (a path the user must read above all):
// the panel's tip holds it whole, and its own tip again when there is no message.
void TipOfMessage(QObject* bar, controls::StatusPanel& panel, const QString& message)
{
    static const char* const kStandingTip = "zrvStandingTip";
    // The panel's own tip is saved on the bar once, before the first message replaces it. An empty
    // tip still makes a valid property, so a later message is not mistaken for the standing tip.
    if (!bar->property(kStandingTip).isValid())
        bar->setProperty(kStandingTip, panel.ToolTipText());
    panel.SetToolTipText(message.isEmpty() ? bar->property(kStandingTip).toString() : message);
}

}  // namespace

void SetStatusBarMessage(QObject* bar, const QString& message)
{
    try {
        controls::StatusPanel& panel = MessagePanel(bar);
        panel.SetText(message);
        panel.SetTag(message);
        TipOfMessage(bar, panel, message);
    } catch (const rt::RuntimeError& e) {
        if (util::StatusWanted(6))
            util::Add_status(6, QStringLiteral("ERROR in SetStatusBarMessage: ") + e.Description());
        // Raised again with the same number and text, but with this procedure as the source.
        util::RaiseError(e.Number(), kSmallProcsModule + QStringLiteral(":SetStatusBarMessage"), e.Description());
    }
}

QString GetStatusBarMessage(QObject* bar)
{
    const controls::StatusPanel& panel = MessagePanel(bar);
    // When the panel's text is blank, the copy in the tag is given instead.
    if (util::IsBlank(panel.Text()))
        return panel.Tag().toString();
    return panel.Text();
}

void ClearStatusBarMessage(QObject* bar)
{
    controls::StatusPanel& panel = MessagePanel(bar);
    panel.SetText(QString());
    panel.SetTag(QString());
    TipOfMessage(bar, panel, QString());
}

QString DayOfWeek(int32_t day)
{
    static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (day < 1 || day > 7)
        return QStringLiteral("Unknown");
    // Days count from 1, so 1 gives names[0], "Sunday", and 7 gives "Saturday".
    return QString::fromLatin1(names[day - 1]);
}

QString RemoveChar(const QString& pstrString, const QString& pstrChar)
{
    errortrap::TraceFrame frame(kSmallProcsModule, QStringLiteral("Function RemoveChar"), [&] {
        return errortrap::TraceArgs().Value("pstrString", pstrString).Value("pstrChar", pstrChar).Text();
    });
    QString result;
    frame.Do(10, [&] {
        // Just the first character of pstrChar counts, and an empty one means a blank: "a-b-c"
        // with "-x" gives "abc".
        const QChar remove = pstrChar.isEmpty() ? QLatin1Char(' ') : pstrChar.at(0);
        result.reserve(pstrString.size());
        for (QChar c : pstrString)
            if (c != remove)
                result += c;
    });
    return result;
}

QString SquishString(const QString& strIn)
{
    errortrap::TraceFrame frame(kSmallProcsModule, QStringLiteral("Function SquishString"),
                                [&] { return errortrap::TraceArgs().Value("strIn", strIn).Text(); });
    QString result;
    frame.Do(10, [&] {
        QString buffer;
        buffer.reserve(strIn.size());
        bool previousBlank = false;
        for (QChar c : strIn) {
            const bool blank = c == QLatin1Char(' ');
            // The first blank of a run is kept and the rest dropped. The trim below removes blanks
            // at the end but not at the start: "  a   b  " becomes " a b".
            if (!blank || !previousBlank)
                buffer += c;
            previousBlank = blank;
        }
        result = rt::RTrim(buffer);
    });
    return result;
}

bool IsFormLoaded(const QString& name) { return controls::IsFormLoaded(name); }

// Returns the last owner in the chain, or null when the window has none; it does not fall back to
// the window itself. If A is owned by B and B by C, A gives C.
controls::Form* TopmostOwner(controls::Form* frm)
{
    controls::Form* top = nullptr;
    for (controls::Form* owner = OwnerOf(frm); owner; owner = OwnerOf(owner))
        top = owner;
    return top;
}

int64_t TopmostWindowHandle(controls::Form* frm)
{
    errortrap::TraceFrame frame(kSmallProcsModule, QStringLiteral("Function TopmostWindowHandle"),
                                [] { return errortrap::TraceArgs().Typed("frm", "Form").Text(); });
    int64_t handle = 0;
    frame.Do(10, [&] {
        controls::Form* top = TopmostOwner(frm);
        // A window without an owner gives 0, not its own handle.
        handle = top ? top->hWnd() : 0;
    });
    return handle;
}

controls::Form* FormFromHandle(int64_t hWnd)
{
    if (hWnd == 0)
        return nullptr;
    for (controls::Form* form : controls::LoadedForms())
        if (form->hWnd() == hWnd)
            return form;
    // Loaded forms are tried first; this wider search also finds a Form widget that is not in that
    // list.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* form = qobject_cast<controls::Form*>(widget); form && form->hWnd() == hWnd)
            return form;
    return nullptr;
}

}  // namespace ui
