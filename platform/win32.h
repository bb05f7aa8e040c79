// Our stand-ins for the few Windows interfaces the start-up layer calls:
// kernel32's library and command-line functions, and SDL's Windows-only hook.
#ifndef SPRITEBENCH_WIN32_H
#define SPRITEBENCH_WIN32_H

typedef void *HMODULE;
typedef void *HINSTANCE;

// LoadLibraryA over the dynamic loader: a handle for a library the process
// has already loaded, or NULL; it never loads one. FreeLibrary gives the
// handle back.
HMODULE LoadLibraryA(const char *name);
int FreeLibrary(HMODULE library);

// GetModuleHandleA(NULL): a handle for the running program. Named modules
// are not looked up here; they give NULL.
HMODULE GetModuleHandleA(const char *name);

// The raw command line, program name first, rebuilt from the process's
// arguments (see set_process_arguments). The text belongs to this layer and
// lives as long as the process. NULL when there is no memory for it (the
// Windows call cannot fail, since the system holds the line already).
char *GetCommandLineA();

// Given by the runtime start-up before WinMain runs.
void set_process_arguments(int argc, char **argv);

// SDL's Linux build has no SDL_SetModuleHandle; this one keeps the handle.
// It has C++ linkage, so it cannot clash with a C symbol of any SDL runtime.
void SDL_SetModuleHandle(void *module);
void *kept_module_handle();

#endif
