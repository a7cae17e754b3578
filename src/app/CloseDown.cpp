#include "app/CloseDown.h"

#include "platform/controls/Form.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/modSystray.h"
#include "util/UtilState.h"

#include <QPointer>

namespace modMain {

namespace {

template <class Step>
void Skip(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
}

}  // namespace

void CloseDown()
{
    Skip([] { ui::RemoveTrayIcon(0); });
    util::UtilState& s = util::Util();
    if (s.gbooClosing)
        return;
    s.gbooClosing = true;

    // A window's unload may unload others; each is asked only while it is still loaded.
    std::vector<QPointer<controls::Form>> forms;
    for (controls::Form* form : controls::LoadedForms())
        forms.emplace_back(form);
    for (const QPointer<controls::Form>& form : forms)
        Skip([&] {
            if (form && form->IsLoaded())
                form->Unload(controls::FormCode);
        });
}

}  // namespace modMain
