// The settings server's preset picker and name prompt, driven by their controls' names.

#include "TestSupport.h"

#include "platform/rqm/ui/PresetDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using rqm::ui::PresetDialog;
using rqm::ui::PresetDialogKind;
using rqm::ui::StoredPreset;
using testsupport::FindControl;

// Both fields carry the blanks of fixed-width storage, the names filled to 16 bytes. Byte E9 is é
// in the Windows-1252 code page, so the second entry checks decoding as well as trimming.
const QList<StoredPreset> kStored{{"MONTHLY         ", "Month end                     "},
                                  {"WEEKLY\xe9         ", "Every Friday                  "}};

TEST(PresetPicker, PicksTheSelectedPresetByItsStoredName)
{
    PresetDialog d(PresetDialogKind::Pick, kStored);
    auto* list = FindControl<QTreeWidget>(&d, QStringLiteral("lstPresets"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The list shows the name decoded and without its padding, while the stored bytes stay as they
    // are for the answer.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QString::fromUtf8("WEEKLY\u00e9"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Every Friday"));
    // The dialog is never shown here, so isVisible would be false for every child. isVisibleTo
    // asks whether the label would appear if the dialog did.
    EXPECT_FALSE(FindControl<QLabel>(&d, QStringLiteral("lblEmpty"))->isVisibleTo(&d));

    list->setCurrentItem(list->topLevelItem(1));
    FindControl<QPushButton>(&d, QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The answer must be the padded bytes, not the text of the list's first column, which has lost
    // its blanks.
    EXPECT_EQ(d.Answer(), std::optional<QByteArray>(kStored[1].name)) << "the name as the server listed it";
}

TEST(PresetPicker, CancelAndAnEmptyDistrictPickNothing)
{
    PresetDialog d(PresetDialogKind::Pick, kStored);
    FindControl<QPushButton>(&d, QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.Answer().has_value());

    PresetDialog empty(PresetDialogKind::Pick, {});
    EXPECT_TRUE(FindControl<QLabel>(&empty, QStringLiteral("lblEmpty"))->isVisibleTo(&empty));
    auto* pick = FindControl<QPushButton>(&empty, QStringLiteral("cmdOK"));
    EXPECT_FALSE(pick->isEnabled());
    // A click on a disabled button does nothing, so the handler is called directly to prove that
    // it accepts nothing without a selection.
    empty.cmdOK_Click();
    EXPECT_FALSE(empty.Answer().has_value());
    EXPECT_FALSE(empty.isVisible());
}

TEST(PresetNamePrompt, TakesAtMostSixteenCharactersOfTheCodePage)
{
    PresetDialog d(PresetDialogKind::Name, kStored);
    auto* name = FindControl<QLineEdit>(&d, QStringLiteral("txtName"));
    auto* save = FindControl<QPushButton>(&d, QStringLiteral("cmdOK"));
    EXPECT_FALSE(save->isEnabled()) << "nothing typed yet";
    name->setText(QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled()) << "blanks are no name";

    name->clear();
    // QLineEdit checks inserted text against its validator, which setText skips, so insert stands
    // in for typing here. The cut counts characters: "NEW € REPORT 123" is 16, though € takes
    // three bytes in UTF-8.
    name->insert(QString::fromUtf8("NEW \u20ac REPORT 1234567890"));
    EXPECT_EQ(name->text(), QString::fromUtf8("NEW \u20ac REPORT 123")) << "cut at 16";
    name->clear();
    name->insert(QString::fromUtf8("A\u4e2d"));
    // The whole insertion is refused, so the valid "A" before the foreign character is not kept
    // either.
    EXPECT_EQ(name->text(), QString()) << "a character the code page lacks is refused";

    name->setText(QString::fromUtf8(" \u20acURO"));
    save->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The leading blank survives, € becomes the single byte 80, and no padding is added to a typed
    // name.
    EXPECT_EQ(d.Answer(), std::optional<QByteArray>(QByteArray(" \x80URO"))) << "as typed, in the code page";
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST(PresetNamePrompt, ReplacingAStoredPresetIsAskedFirst)
{
    PresetDialog d(PresetDialogKind::Name, kStored);
    auto* name = FindControl<QLineEdit>(&d, QStringLiteral("txtName"));
    auto* list = FindControl<QTreeWidget>(&d, QStringLiteral("lstPresets"));
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(name->text(), QStringLiteral("MONTHLY")) << "a stored name is taken by a click";

    // The reply has to be set before cmdOK_Click, which puts the question and acts on the reply
    // within the same call.
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    d.cmdOK_Click();
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
              QStringLiteral("A preset named \"MONTHLY\" is already stored. Replace it?"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].buttons, shell::YesNo);
    EXPECT_FALSE(d.Answer().has_value()) << "No keeps the prompt open";

    name->setText(QStringLiteral("MONTHLY  "));
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    d.cmdOK_Click();
    // Shown() keeps the earlier question, so 2 means that one more was asked.
    EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 2u) << "trailing blanks name the same preset";
    // Only the comparison ignores trailing blanks. The answer keeps the two that were typed, not
    // the nine of the stored name.
    EXPECT_EQ(d.Answer(), std::optional<QByteArray>("MONTHLY  "));

    PresetDialog cancelled(PresetDialogKind::Name, kStored);
    FindControl<QLineEdit>(&cancelled, QStringLiteral("txtName"))->setText(QStringLiteral("X"));
    cancelled.cmdCancel_Click();
    EXPECT_FALSE(cancelled.Answer().has_value());
}

TEST(PresetDialogSeam, AScriptedHandlerAnswersInsteadOfTheDialog)
{
    std::vector<rqm::ui::PresetDialogCall> calls;
    // The handler refers to the local calls vector, so it must be removed before the test returns.
    // That is done ahead of the ASSERT below, which could leave early.
    rqm::ui::SetPresetDialogHandler([&](const rqm::ui::PresetDialogCall& call) {
        calls.push_back(call);
        return call.kind == PresetDialogKind::Pick ? rqm::ui::PresetDialogAnswer("WEEKLY") : std::nullopt;
    });
    EXPECT_EQ(rqm::ui::PickPreset(kStored), std::optional<QByteArray>("WEEKLY"));
    // An empty preset list still reaches the handler, as the second recorded call shows.
    EXPECT_FALSE(rqm::ui::AskPresetName({}).has_value());
    rqm::ui::SetPresetDialogHandler({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].presets.size(), 2);
    EXPECT_EQ(calls[1].kind, PresetDialogKind::Name);
}

}  // namespace
