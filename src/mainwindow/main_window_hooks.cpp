/*
 * Hands out one function-local static set of hooks, created on the first call and shared by every
 * caller.
 */
#include "main_window_hooks.h"

namespace telmir {

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

} // namespace telmir
