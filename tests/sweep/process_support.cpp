// Process and file helpers of the sweep's tests.
#include "process_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

// Gives the tests a scratch directory, child processes with captured output, and a shell script
// that acts as the benchmark. run_process chains the pieces: start_process forks and points the
// child's output at files in a TempDir, wait_process polls until the child ends or its time is up,
// and read_text loads the files before the directory goes. A caller that uses start_process
// directly passes the pid to wait_process, which reaps the child and decodes its status.
TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "sweep-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real directory name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, error);
}

pid_t start_process(const std::vector<std::string> &argv, const Environment &environment, const std::string &cwd,
                    const std::string &out_path, const std::string &err_path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The directory changes first, so relative output paths and a relative argv[0] resolve inside
    // cwd.
    if (!cwd.empty() && chdir(cwd.c_str()) < 0)
        _exit(126);
    int null_fd = open("/dev/null", O_RDONLY);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (const auto &variable : environment) {
        if (variable.second.empty())
            unsetenv(variable.first.c_str());
        else
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path; it returns only on failure.
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run and flush a second time.
    _exit(127);
}

ProcessResult wait_process(pid_t pid, double timeout_seconds)
{
    ProcessResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // If the child exited just before the kill, its own status is still collected here;
            // otherwise signal becomes SIGKILL and status stays -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessResult run_process(const std::vector<std::string> &argv, const Environment &environment,
                          const std::string &cwd, double timeout_seconds)
{
    TempDir capture;
    pid_t pid = start_process(argv, environment, cwd, capture.file("out"), capture.file("err"));
    ProcessResult result = wait_process(pid, timeout_seconds);
    result.out = read_text(capture.file("out"));
    result.err = read_text(capture.file("err"));
    return result;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string write_script(const std::string &path, const std::string &body)
{
    write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// A final newline adds no empty line, but a blank line inside the text is kept; empty text gives
// no lines.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string write_fake_benchmark(const std::string &path)
{
    // The shell runs a trap only once the current command ends, so the short sleep keeps the
    // answer to SIGTERM prompt. The log line precedes the loop because shift uses up the
    // arguments. With -bpp 16 and 100 sprites the report says 16 * 1000 + 100 = 16100.00.
    return write_script(path, R"sh(trap 'report; exit 0' TERM
report() {
    printf "Screen is at %s bits per pixel\nScreen is in system memory\nSprite is in system memory\nSprite blit uses RLE acceleration\n%s.00 frames per second\n" "$bpp" "$((bpp * 1000 + count))" > stdout.txt
}
bpp=8
count=1000
[ -n "$FAKE_LOG" ] && echo "$PWD ${SDL_VIDEODRIVER:-unset} ${LD_LIBRARY_PATH:-unset} $*" >> "$FAKE_LOG"
while [ $# -gt 0 ]; do
    case "$1" in
        -bpp) bpp=$2; shift ;;
        -width|-height) shift ;;
        -*) ;;
        *) count=$1 ;;
    esac
    shift
done
if [ ! -f icon.bmp ]; then echo "Couldn't load icon.bmp" > stderr.txt; exit 1; fi
if [ "$bpp" -lt 8 ]; then
    echo "Couldn't set 640x480 video mode: Invalid bits per pixel (range is {8...32})" > stderr.txt
    exit 2
fi
while :; do sleep 0.02; done
)sh");
}
