// Stand-in for SDL_SetModuleHandle, which only SDL's Windows build offers.
#include "platform/win32.h"

static void *module_handle;

void SDL_SetModuleHandle(void *module)
{
    module_handle = module;
}

void *kept_module_handle()
{
    return module_handle;
}
