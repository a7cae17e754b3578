/*
 * Keeps a single process-wide window pointer, never deleted here, that is null until one is
 * installed and after that one is removed.
 */
#include "browser/TreeWindow.h"

namespace browser {

namespace {

TreeWindow*& Installed()
{
    static TreeWindow* window = nullptr;
    return window;
}

}  // namespace

void InstallTreeWindow(TreeWindow* window) { Installed() = window; }

void RemoveTreeWindow(TreeWindow* window)
{
    if (Installed() == window)
        Installed() = nullptr;
}

TreeWindow* CurrentTreeWindow() { return Installed(); }

}  // namespace browser
