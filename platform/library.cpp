// Stand-ins for kernel32's LoadLibraryA, FreeLibrary and GetModuleHandleA,
// over the dynamic loader.
#include "platform/win32.h"

#include <dlfcn.h>

/*
 * A bare name is looked up the loader's usual way (never in the working
 * directory), which is where a system library would be; "DDRAW.DLL" is
 * simply not found on this platform.
 */
HMODULE LoadLibraryA(const char *name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

int FreeLibrary(HMODULE library)
{
    return dlclose(library) == 0;
}

HMODULE GetModuleHandleA(const char *name)
{
    if (name)
        return nullptr;
    static HMODULE program = dlopen(nullptr, RTLD_LAZY);
    return program;
}
