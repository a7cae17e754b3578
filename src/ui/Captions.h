#pragma once
// The main window's caption: the program's name at the left of the title bar, the user's
// district in the middle and the suite's name at the right, spread with blanks measured
// in the caption font; a short caption with user, district, site and year when the
// window is minimized. Also one section of the suite's package file.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <optional>

namespace controls {
class Form;
}

namespace ui {

// The caption for frm at its current width. programName, district and suite receive the
// resolved, right-trimmed texts: district "!DISTRICTNAME!" becomes the session's district
// number and name, suite "!ZRV/VORDA!" becomes "ZRV/VORDA". extraPixels 9 counts as 0.
// A second call at an unchanged width returns the window's current caption unless force.
// With minimizedForm and the window minimized: shortName " U:" user " D:" district number
// " S:" site " Y:" year (program name, district and suite with two blanks between them
// without a session). A failure gives the three texts with three blanks between them.
QString BuildFormCaption(controls::Form* frm, const QString& shortName, QString& programName, QString& district,
                         QString& suite, int32_t extraPixels, bool minimizedForm, bool force);

// Reads the desktop's caption and other window fonts; true when they were read.
bool InitializeClient_NonClient_Metrics();
// 1 the icon title font, 2 the caption font, 3 the small caption font, 4 the menu font,
// 5 the status font, 6 the message font; nothing for another number or before the
// fonts were read.
std::optional<QFont> GetNonClientFont(int which);

// The text's width in pixels plus 10 %, rounded half to even.
int32_t MeasureTextWidth(const QFontMetrics& metrics, const QString& text);
// A width in pixels plus 10 %, rounded half to even (50 gives 55).
int32_t WidthWithAllowance(int pixels);

// The suite's package file: "package.txt" in the data folder's "Updates" folder, both
// found whatever their case.
QString PackageFilePath();

// The lines after the first line containing key (both in lower case) up to the next line
// beginning with "$", joined by CR LF; leading empty lines add nothing. Empty when the
// file or the key is missing. Never raises.
QString GetPackageSection(const QString& path, const QString& key);

// Forget the fonts and the width cache (tests).
void ResetCaptionStateForTesting();

}  // namespace ui
