// Process and file helpers of the sweep's tests.
#include "tests/support/process_support.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A test labelled unit runs the code in its own process; one that runs a
// built program or Chromium is named among the suites of its kind in
// tests/sweep/CMakeLists.txt, so that "ctest -L unit" stays fast.
void check_kind(const std::string &program)
{
    // Without the variable, as when a test program is started by hand, nothing is checked.
    const char *label = std::getenv("SPRITEBENCH_TEST_LABEL");
    if (label == nullptr || std::string(label) != "unit")
        return;
    // ADD_FAILURE marks the test as failed but does not leave the function, so the program is
    // still run afterwards.
    if (program == SWEEP_EXECUTABLE || program == BENCHMARK_EXECUTABLE || program == "chromium")
        ADD_FAILURE()
            << "a test labelled unit runs " << program
            << ": name its suite among the program, browser or counted suites of tests/sweep/CMakeLists.txt";
}

} // namespace

ProgramRun run_process(const std::vector<std::string> &argv, const Environment &environment,
                       const std::string &cwd, double timeout_seconds)
{
    // at(0) throws on an empty argv, before anything is launched. The first entry serves both as
    // the program to start and as its own argv[0].
    check_kind(argv.at(0));
    ProgramLaunch launch;
    launch.program = argv.at(0);
    launch.arguments = argv;
    launch.directory = cwd;
    for (const auto &variable : environment) {
        // An empty value asks for the variable to be removed from the child's environment, so a
        // variable cannot be passed on as set but empty.
        if (variable.second.empty())
            launch.unset_environment.push_back(variable.first);
        else
            launch.environment.push_back(variable);
    }
    launch.kill_after_seconds = timeout_seconds;
    return run_program(launch);
}

std::string write_script(const std::string &path, const std::string &body)
{
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final newline adds no empty line, but blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b", and an empty text gives no lines.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The script leaves its output in stdout.txt and stderr.txt in its working directory and runs
// until SIGTERM, when it reports a rate made from its arguments: -bpp 16 with a count of 100 gives
// 16100.00. FAKE_REPORT replaces that report as a whole. It exits 1 when icon.bmp is not there and
// 2 for a depth below 8.
std::string write_fake_benchmark(const std::string &path)
{
    // report is defined before the trap that calls it: a SIGTERM in
    // between would otherwise exit 0 with no report.
    return write_script(path, R"sh(report() {
    if [ -n "$FAKE_REPORT" ]; then printf '%s' "$FAKE_REPORT" > stdout.txt; return; fi
    printf "Screen is at %s bits per pixel\nScreen is in system memory\nSprite is in system memory\nSprite blit uses RLE acceleration\n%s.00 frames per second\n" "$bpp" "$((bpp * 1000 + count))" > stdout.txt
}
trap 'report; kill $! 2>/dev/null; exit 0' TERM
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
[ -n "$FAKE_STDERR" ] && printf '%s\n' "$FAKE_STDERR" > stderr.txt
if [ ! -f icon.bmp ]; then echo "Couldn't load icon.bmp" > stderr.txt; exit 1; fi
if [ "$bpp" -lt 8 ]; then
    echo "Couldn't set 640x480 video mode: Invalid bits per pixel (range is {8...32})" > stderr.txt
    exit 2
fi
printf 'Screen is at %s bits per pixel\n' "$bpp" > stdout.txt
# A trap runs only once the command in the foreground has ended, and a wait
# ends at once on a signal: so SIGTERM is answered at once, not after a sleep.
while :; do sleep 1 & wait $!; done
)sh");
}

bool alive(pid_t pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold spaces or a ')' of its own, so the
    // search runs from the end: in "42 (a) b) S 1" the state S is two characters past the last
    // one. A zombie counts as not alive, since its entry stays until its parent waits for it. A
    // process that is gone leaves an empty text, and so false.
    size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

bool gone_within(pid_t pid, double seconds)
{
    // One look every 10 ms: 0.5 seconds allows 50 looks, and 0 seconds returns false without a
    // look.
    for (int i = 0; i < seconds * 100; ++i) {
        if (!alive(pid))
            return true;
        usleep(10000);
    }
    return false;
}

// The kernel lists children under the thread that created them, so every thread of the process is
// read, and each child is followed by its own descendants. The result is a snapshot: processes may
// start or end during the walk.
std::vector<pid_t> descendants(pid_t pid)
{
    std::vector<pid_t> found;
    std::error_code error;
    // With the error code, a process that has already ended yields an empty listing instead of an
    // exception when its directory is opened.
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream children(read_file((task.path() / "children").string()));
        pid_t child;
        while (children >> child) {
            found.push_back(child);
            for (pid_t below : descendants(child))
                found.push_back(below);
        }
    }
    return found;
}
