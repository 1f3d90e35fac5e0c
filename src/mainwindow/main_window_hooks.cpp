#include "main_window_hooks.h"

TMainWindowHooks& mainWindowHooks()
{
    static TMainWindowHooks hooks;
    return hooks;
}
