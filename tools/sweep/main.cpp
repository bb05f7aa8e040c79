// The spritebench-sweep executable.
#include "cli.h"

int main(int argc, char **argv)
{
    return sweep_tool_main(argc, argv);
}
