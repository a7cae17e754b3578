/*
 * Keeps one replaceable function pointer through which windows start the program's shutdown.
 */
#include "ui/CloseDownSeam.h"

namespace ui {

namespace {
CloseDownFunction g_closeDown = nullptr;
}

void SetCloseDown(CloseDownFunction function) { g_closeDown = function; }

void CallCloseDown()
{
    if (g_closeDown)
        g_closeDown();
}

}  // namespace ui
