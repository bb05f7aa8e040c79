// Stand-in for the C runtime start-up of a Windows window program: hands
// control to WinMain and passes what it returns to exit.
#include <cstdlib>

#include "win32.h"
#include "winmain.h"

int main(int argc, char **argv)
{
    set_process_arguments(argc, argv);
    char *command_line = GetCommandLineA();
    char empty[] = "";
    exit(WinMain(GetModuleHandleA(nullptr), nullptr, argc > 1 ? command_line : empty, 1));
}
