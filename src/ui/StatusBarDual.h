#pragma once
// The two status bars of the large windows: a message bar (its panel 1 takes the
// program's messages) and an information bar with the ACCVEL panel, the login panel
// coloured for the fiscal year, and the date and time.

namespace controls {
class StatusBar;
}

namespace ui {

// Builds both bars' panels once, when the window loads; panels left over from the design
// are removed. On the message bar: the message panel, then the mode panel (whose number
// becomes the bar's tag). On the information bar: the ACCVEL panel, the login panel, the
// date panel, then the time panel. The login panel keeps its text in its tag.
void StatusBarDualSetup(controls::StatusBar* sbrmsgBar, controls::StatusBar* sbrinfoBar, bool booMsgPanel = true,
                        bool booAccvelPanel = true, bool booLoginPanel = true, bool booOptionPanel = true,
                        bool booTimePanel = true, bool booDatePanel = true, bool booStudentMode = false);

}  // namespace ui
