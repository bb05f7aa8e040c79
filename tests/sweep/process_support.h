// Helpers for the sweep's tests: temporary directories, fake benchmark
// scripts and running a program with its output captured.
#ifndef SPRITEBENCH_SWEEP_TESTS_PROCESS_SUPPORT_H
#define SPRITEBENCH_SWEEP_TESTS_PROCESS_SUPPORT_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

using Environment = std::vector<std::pair<std::string, std::string>>;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

struct ProcessResult {
    int status = -1; // exit status, -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs argv in cwd with the variables set on top of this environment (an
// empty value unsets); killed after timeout_seconds.
ProcessResult run_process(const std::vector<std::string> &argv, const Environment &environment,
                          const std::string &cwd, double timeout_seconds = 120.0);

// The same, in the background, output into the named files.
pid_t start_process(const std::vector<std::string> &argv, const Environment &environment, const std::string &cwd,
                    const std::string &out_path, const std::string &err_path);

// Waits for pid at most timeout_seconds; kills it if it is still there.
ProcessResult wait_process(pid_t pid, double timeout_seconds);

std::string read_text(const std::string &path);
void write_text(const std::string &path, const std::string &text);

// Writes an executable /bin/sh script.
std::string write_script(const std::string &path, const std::string &body);

std::vector<std::string> lines_of(const std::string &text);

/*
 * A stand-in for the benchmark that behaves like it: it reads -bpp and the
 * sprite count, needs icon.bmp in its directory, fails with status 2 and a
 * line in stderr.txt for a depth under 8, and on SIGTERM writes a report
 * into stdout.txt whose frame rate is depth * 1000 + sprites, then exits 0.
 * Each start appends "directory driver library-path arguments" to the file
 * named in FAKE_LOG.
 */
std::string write_fake_benchmark(const std::string &path);

#endif
