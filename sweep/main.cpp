// The spritebench-sweep executable.
#include "sweep/cli/dispatch.h"

int main(int argc, char **argv)
{
    return sweep_tool_main(argc, argv);
}
