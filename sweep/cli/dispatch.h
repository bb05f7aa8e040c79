// The program's entry: the sweep, or the compare subcommand.
#ifndef SPRITEBENCH_SWEEP_CLI_H
#define SPRITEBENCH_SWEEP_CLI_H

int sweep_tool_main(int argc, char **argv);

#endif
