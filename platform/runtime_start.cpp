// Stand-in for the C runtime start-up of a Windows window program: hands
// control to WinMain and passes what it returns to exit.
#include <cstdlib>

#include "platform/win32.h"
#include "startup/winmain.h"

/*
 * WinMain takes the whole command line from GetCommandLineA and ignores its
 * command-tail argument, so no tail is cut out for it.
 */
int main(int argc, char **argv)
{
    set_process_arguments(argc, argv);
    char no_tail[] = "";
    exit(WinMain(GetModuleHandleA(nullptr), nullptr, no_tail, 1));
}
