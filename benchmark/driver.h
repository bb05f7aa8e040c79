// The benchmark's whole run: video mode, sprite field, frame loop, reports.
#ifndef SPRITEBENCH_DRIVER_H
#define SPRITEBENCH_DRIVER_H

// Returns 0 after a complete run; every failure ends the process with exit.
int benchmark_main(int argc, char **argv);

#endif
