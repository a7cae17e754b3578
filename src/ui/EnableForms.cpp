/*
 * Disables the loaded windows and later enables them again, working from lists of names kept in
 * the shared utility state. Both entry points run the same Lock and Unlock but pass different
 * lists, so each unlock works from the names its own locks stored. A window found already disabled
 * is not stored.
 */
#include "ui/EnableForms.h"

#include "platform/controls/Form.h"
#include "util/UtilState.h"

namespace ui {

namespace {

// Element 0 is always the empty name; the remembered names follow it.
void Lock(QStringList& list, const QStringList* excepted)
{
    if (list.isEmpty())
        list.push_back(QString());
    // The loaded windows are taken once; nothing here lets events run.
    for (controls::Form* form : controls::LoadedForms()) {
        // A repeated lock finds the earlier one's windows disabled and skips them, so their names
        // are not stored twice.
        if (!form->isEnabled())
            continue;
        const QString name = form->objectName();
        if (excepted && excepted->contains(name.toUpper(), Qt::CaseSensitive))
            continue;
        list.push_back(name);
        form->setEnabled(false);
    }
}

void Unlock(QStringList& list)
{
    if (list.isEmpty())
        return;  // no list yet: nothing was ever remembered
    for (controls::Form* form : controls::LoadedForms()) {
        const QString name = form->objectName().toUpper();
        // Index 0 is the placeholder; comparing it would enable windows that have no name.
        for (qsizetype i = 1; i < list.size(); ++i)
            if (list.at(i).toUpper() == name)
                form->setEnabled(true);
    }
    // Keeps the placeholder; begin() + 1 is valid because an empty list has already returned.
    list.erase(list.begin() + 1, list.end());
}

}  // namespace

void EnableAllForms(bool booEnable)
{
    QStringList& list = util::Util().strDisabledForms;
    if (!booEnable) {
        controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
        Lock(list, nullptr);
        return;
    }
    Unlock(list);
    controls::SetScreenMousePointer(controls::MousePointer::Default);
}

void EnableAllFormsExcept(bool booEnable, const QString& strExceptForm1, const QString& strExceptForm2,
                          const QString& strExceptForm3, const QString& strExceptForm4, bool booNoHourglass)
{
    QStringList& list = util::Util().strDisabledFormsExcept;
    if (!booEnable) {
        if (!booNoHourglass)
            controls::SetScreenMousePointer(controls::MousePointer::Hourglass);
        const QStringList excepted{strExceptForm1, strExceptForm2, strExceptForm3, strExceptForm4};
        Lock(list, &excepted);
        return;
    }
    Unlock(list);
    if (!booNoHourglass)
        controls::SetScreenMousePointer(controls::MousePointer::Default);
}

}  // namespace ui
