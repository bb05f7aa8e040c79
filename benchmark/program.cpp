// The spritebench executable: hands the process's arguments to the benchmark.
#include "driver.h"

int main(int argc, char **argv)
{
    return benchmark_main(argc, argv);
}
