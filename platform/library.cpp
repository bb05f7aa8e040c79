// Stand-ins for kernel32's LoadLibraryA, FreeLibrary and GetModuleHandleA,
// over the dynamic loader.
#include "platform/win32.h"

#include <dlfcn.h>

/*
 * The stand-in never loads code: it hands out a handle only for a library
 * that is already part of the process (RTLD_NOLOAD). A real load would
 * search LD_LIBRARY_PATH, which may name the working directory, and run the
 * constructors of whatever it found there under the asked-for name. No
 * system library of Windows, "DDRAW.DLL" among them, exists on this
 * platform, so such names give NULL.
 */
HMODULE LoadLibraryA(const char *name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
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
