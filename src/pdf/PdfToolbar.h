#pragma once
// The PDF windows' toolbar "tbrPDF": six buttons by position, each with its caption as tip and
// a normal and a greyed picture, the window's own picture beside them.

#include <QAction>
#include "platform/controls/ToolBar.h"
#include <QWidget>
#include <cstdint>
#include <functional>

namespace pdf {

struct ToolButton {
    const char* text;
    const char* picture;
};

inline constexpr int kToolButtons = 6;

// Builds the toolbar in `window`; a click on button n (from 1) calls `click(n)`.
controls::ToolBar* BuildPdfToolbar(QWidget* window, const ToolButton (&kinds)[kToolButtons], QAction* (&buttons)[kToolButtons],
                          const std::function<void(int)>& click);

// The window's picture and each button's two pictures; a missing picture leaves the text.
void LoadPdfToolbarIcons(QWidget* window, int64_t hWnd, const ToolButton (&kinds)[kToolButtons],
                         QAction* const (&buttons)[kToolButtons]);

}  // namespace pdf
