// A stand-in for perf, for the sampled runs' tests, run as "perf" from a
// PATH of the test's: `record ... --output=FILE -- PROGRAM ARGS` counts its
// runs in the file FAKE_PERF_RUNS names, notes in FILE which run this is
// and when it started (CLOCK_MONOTONIC), and becomes the program; `script
// --input=FILE` prints perf script's text of ten samples a millisecond from
// that start to now, of which the run's entry of FAKE_PERF_WHOLE (tenths, a
// comma-separated list by run, the last entry for every later run) were
// unwound back to main and the rest stopped in a leaf.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

double monotonic_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string value_of(int argc, char **argv, const char *option)
{
    for (int i = 2; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return argv[i] + std::strlen(option);
    return "";
}

int record(int argc, char **argv)
{
    const char *runs_file = std::getenv("FAKE_PERF_RUNS");
    int run = 0;
    if (runs_file) {
        std::ifstream(runs_file) >> run;
        ++run;
        std::ofstream(runs_file) << run << "\n";
    }
    std::ofstream(value_of(argc, argv, "--output=")) << run << " " << std::to_string(monotonic_seconds()) << "\n";
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) {
            execvp(argv[i + 1], argv + i + 1);
            std::perror(argv[i + 1]);
            return 127;
        }
    std::fprintf(stderr, "fake perf: no program after --\n");
    return 2;
}

int script(int argc, char **argv)
{
    int run = 0;
    double start = 0.0;
    std::ifstream(value_of(argc, argv, "--input=")) >> run >> start;
    std::vector<int> whole;
    std::istringstream list(std::getenv("FAKE_PERF_WHOLE") ? std::getenv("FAKE_PERF_WHOLE") : "10");
    for (std::string entry; std::getline(list, entry, ',');)
        whole.push_back(std::atoi(entry.c_str()));
    int tenths = whole.at(std::min(static_cast<size_t>(run > 0 ? run - 1 : 0), whole.size() - 1));
    double end = monotonic_seconds();
    for (long step = 0; start + 0.001 * static_cast<double>(step) < end; ++step)
        for (int sample = 0; sample < 10; ++sample) {
            std::printf("%.6f:    1000000 \n", start + 0.001 * static_cast<double>(step));
            if (sample < tenths)
                std::printf("\t            4620 advance_frame (/fake/spritebench)\n"
                            "\t            2468 main (/fake/spritebench)\n\n");
            else
                std::printf("\t           17392 __memmove_avx512_unaligned_erms "
                            "(/usr/lib/x86_64-linux-gnu/libc.so.6)\n\n");
        }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "record") == 0)
        return record(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "script") == 0)
        return script(argc, argv);
    std::fprintf(stderr, "fake perf: record or script\n");
    return 2;
}
