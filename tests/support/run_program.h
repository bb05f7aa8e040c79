// Runs a built program as a child process in a chosen directory and collects its outcome,
// through the sweep's process layer.
#ifndef SPRITEBENCH_TEST_RUN_PROGRAM_H
#define SPRITEBENCH_TEST_RUN_PROGRAM_H

#include <string>
#include <utility>
#include <vector>

#include "sweep/process/process.h"

struct ProgramLaunch {
    std::string program;                                          // path to execute
    std::vector<std::string> arguments;                           // argv, element 0 included
    std::string directory;                                        // working directory of the child
    std::vector<std::pair<std::string, std::string>> environment; // set in the child
    std::vector<std::string> unset_environment;
    // When ready_file is set, the delay below starts once that file holds
    // ready_text (polled), so a slow start is not mistaken for a hang;
    // "-" stands for the child's own standard output.
    std::string ready_file;
    std::string ready_text;
    double terminate_after_seconds = -1;   // SIGTERM after this long; < 0: never
    double kill_after_seconds = 30;        // SIGKILL, and the run counts as hung
    unsigned long address_space_limit = 0; // RLIMIT_AS in bytes; 0: unchanged
    long file_size_limit = -1;             // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; < 0: unchanged
    // The child's own standard output and error, such as "/dev/full";
    // empty: captured into ProgramRun's out and err.
    std::string stdout_file;
    std::string stderr_file;
};

struct ProgramRun {
    bool exited = false; // ended through exit, with exit_status
    int exit_status = -1;
    int signal = 0;    // the signal that ended it, when it did not exit
    bool hung = false; // had to be killed
    std::string out;   // what it wrote on its own standard output
    std::string err;   // and on its own standard error
};

ProgramRun run_program(const ProgramLaunch &launch);

// The same in two steps, for tests that act on the program while it runs:
// start it, then wait for it to end (SIGKILL after timeout_seconds).
struct RunningProgram {
    int pid = -1;
    std::string out_path, err_path;
    sweep::Process process;
};
RunningProgram start_program(const ProgramLaunch &launch);
bool still_running(const RunningProgram &program);
ProgramRun finish_program(RunningProgram &program, double timeout_seconds);

// "exit 2", "signal 11", "hung": for assertion messages.
std::string describe(const ProgramRun &run);

#endif
