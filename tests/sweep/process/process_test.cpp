// The process layer: how children start, what they see, how they end, and
// that nothing they start outlives them or the sweep.
#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "sweep/process/process.h"
#include "tests/support/process_support.h"

using sweep::Launch;
using sweep::Output;
using sweep::Process;
using sweep::ProcessEnd;

namespace {

// Starts real children, many of them small shell scripts, and checks how they end, what they print
// and what is left of them. A Launch is filled in first, constructing a Process starts it, and
// wait or stop returns its end; captured output is read from the Process. Tests that need a pid
// printed by a child wait for that output first. A child still running when its Process goes out
// of scope is ended there with its group.
Launch shell(const std::string &script)
{
    Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", script};
    launch.out = Output::capture;
    launch.err = Output::capture;
    return launch;
}

// Reading stops at the first character that is not a digit, so a pid on the first line is found
// even when "ready" follows it.
pid_t first_number(const std::string &text)
{
    return static_cast<pid_t>(std::atol(text.c_str()));
}

// The type that a signal handler may write while the code it interrupts reads it.
volatile std::sig_atomic_t caught_terms = 0;

void note_term(int)
{
    caught_terms = caught_terms + 1;
}

} // namespace

// --- How a child ends ------------------------------------------------------

struct EndCase {
    const char *name;
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
    // When exited is true, signal is 0 and exit_status holds the code. When a signal ended the
    // child, exit_status is -1.
    bool exited;
    int exit_status;
    int signal;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.name;
}

class ProcessEnds : public testing::TestWithParam<EndCase> {};

TEST_P(ProcessEnds, AsItsStatusSays)
{
    const EndCase &c = GetParam();
    Launch launch;
    launch.program = c.program;
    launch.arguments = c.arguments;
    launch.directory = c.directory;
    Process child(launch);
    ProcessEnd end = child.wait();
    EXPECT_EQ(end.exited, c.exited);
    EXPECT_EQ(end.exit_status, c.exit_status);
    EXPECT_EQ(end.signal, c.signal);
    // Dying of a signal does not set this: the Signal case sends itself SIGSEGV and still counts
    // as not killed.
    EXPECT_FALSE(end.killed);
    EXPECT_FALSE(child.started());
}

// A start that fails is reported as an exit status, by the shell's convention: 127 for a program
// that is not found and 126 for a directory that cannot be entered, although /bin/true itself
// exists. A bare "sh" is looked up on the PATH.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessEnds,
    testing::Values(EndCase{"ExitStatus", "/bin/sh", {"-c", "exit 3"}, "", true, 3, 0},
                    EndCase{"FoundOnPath", "sh", {"-c", "exit 0"}, "", true, 0, 0},
                    EndCase{"Signal", "/bin/sh", {"-c", "kill -SEGV $$"}, "", false, -1, SIGSEGV},
                    EndCase{"NoSuchProgram", "/nonexistent/program", {}, "", true, 127, 0},
                    EndCase{"NoSuchDirectory", "/bin/true", {}, "/nonexistent/directory", true, 126, 0}),
    [](const testing::TestParamInfo<EndCase> &test) { return std::string(test.param.name); });

// --- What a child sees -------------------------------------------------------

TEST(ProcessStart, ChildGetsItsDirectoryEnvironmentAndStreams)
{
    TempDir dir;
    // Set in this process so that the child would inherit it. The script prints "unset" only if
    // the variable is absent; an empty value would print nothing.
    setenv("SPRITEBENCH_PROCESS_TEST_GONE", "inherited", 1);
    // No "stdin gave" line is expected, so read must meet the end of its input at once and not
    // wait for a terminal.
    Launch launch = shell("pwd; echo \"$GIVEN ${SPRITEBENCH_PROCESS_TEST_GONE-unset}\"; echo to-err >&2; "
                          "read line && echo \"stdin gave $line\"; echo \"$0\"");
    // After -c and the script, the shell takes the next argument as $0, which the last echo
    // prints.
    launch.arguments.push_back("first");
    launch.directory = dir.path;
    launch.set_environment = {{"GIVEN", "given value"}};
    launch.unset_environment = {"SPRITEBENCH_PROCESS_TEST_GONE"};
    Process child(launch);
    ProcessEnd end = child.wait();
    unsetenv("SPRITEBENCH_PROCESS_TEST_GONE");

    EXPECT_TRUE(end.exited);
    EXPECT_EQ(child.out(), dir.path + "\ngiven value unset\nfirst\n");
    EXPECT_EQ(child.err(), "to-err\n");
}

TEST(ProcessStart, ArgumentZeroIsTheOneGiven)
{
    Launch launch;
    launch.program = "/bin/cat";
    launch.argv0 = "named";
    launch.arguments = {"/proc/self/cmdline"};
    launch.out = Output::capture;
    Process child(launch);
    child.wait();
    // Each argument in cmdline ends with a NUL, so the length is given: 6 for "named" and 19 for
    // the path make 25. Without it the string would end at the first NUL.
    EXPECT_EQ(child.out(), std::string("named\0/proc/self/cmdline\0", 25));
}

TEST(ProcessStart, OutputGoesToFilesInTheChildsDirectory)
{
    TempDir dir;
    Launch launch = shell("echo out; echo err >&2");
    launch.directory = dir.path;
    launch.out = Output::file;
    // A relative name is taken from the child's directory, not from this process's; the error file
    // below has its full path.
    launch.out_file = "out.txt";
    launch.err = Output::file;
    launch.err_file = dir.file("err.txt");
    // Longer than what the child writes, so a file opened without being truncated would show the
    // old tail.
    write_file(dir.file("out.txt"), "old contents, longer than the new");
    Process(launch).wait();
    EXPECT_EQ(read_file(dir.file("out.txt")), "out\n");
    EXPECT_EQ(read_file(dir.file("err.txt")), "err\n");
}

TEST(ProcessStart, ChildLeadsAProcessGroupOfItsOwn)
{
    Process child(shell("sleep 30"));
    // Checked straight after construction: the group must exist by the time the constructor
    // returns, so that a signal to the group cannot miss the child or hit this process.
    EXPECT_EQ(getpgid(child.pid()), child.pid());
    EXPECT_NE(getpgid(child.pid()), getpgrp());
}

TEST(ProcessStart, RunsAFunctionInsteadOfAProgram)
{
    Launch launch;
    launch.program = "probe";
    launch.out = Output::capture;
    // The returned 7 becomes the exit status. The text is not flushed here, so whatever runs the
    // function must flush stdio before the child ends.
    launch.instead_of_exec = [] {
        std::printf("from the child %d\n", static_cast<int>(getpid()));
        return 7;
    };
    Process child(launch);
    std::string expected = "from the child " + std::to_string(child.pid()) + "\n";
    ProcessEnd end = child.wait();
    EXPECT_EQ(end.exit_status, 7);
    EXPECT_EQ(child.out(), expected);
}

// --- Ending a child --------------------------------------------------------

TEST(ProcessStop, SigtermEndsAChildThatHeedsIt)
{
    // The exec puts sleep in place of the shell, so SIGTERM reaches a program with the default
    // action and ends it well within the 30 seconds allowed.
    Process child(shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(child.wait_for_output("ready\n", 30));
    ProcessEnd end = child.stop(30);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(end.killed);
}

TEST(ProcessStop, AChildIgnoringSigtermIsKilledWithItsGroup)
{
    // The trap is set before "ready" is printed, so the wait below ensures that SIGTERM is already
    // ignored. The background sleep inherits that, and only SIGKILL to the whole group can end
    // both.
    Process child(shell("trap '' TERM; sleep 30 & echo $!; echo ready; while :; do sleep 0.05; done"));
    ASSERT_TRUE(child.wait_for_output("ready\n", 30));
    pid_t in_group = first_number(child.out());
    ProcessEnd end = child.stop(0.2);
    EXPECT_TRUE(end.killed);
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_TRUE(gone_within(in_group, 10)) << "the child's own child is still there";
}

TEST(ProcessStop, DestroyingAProcessEndsItAndItsGroup)
{
    pid_t child_pid = 0;
    pid_t in_group = 0;
    {
        // The shell's own wait keeps it running beside its child, so both are alive when the
        // Process is destroyed.
        Process child(shell("sleep 30 & echo $!; wait"));
        ASSERT_TRUE(child.wait_for_output("\n", 30));
        child_pid = child.pid();
        in_group = first_number(child.out());
    }
    // Signal 0 still succeeds on a zombie, so -1 shows that the child was also reaped.
    EXPECT_EQ(kill(child_pid, 0), -1) << "not reaped";
    EXPECT_TRUE(gone_within(in_group, 10));
}

TEST(ProcessStop, WaitForReturnsAtAnInterrupt)
{
    Process child(shell("exec sleep 30"));
    // Already set before the call, so wait_for has to look at the flag and return long before its
    // 30 seconds are up. The child is left running and owned.
    volatile std::sig_atomic_t interrupted = 1;
    EXPECT_FALSE(child.wait_for(30, &interrupted));
    EXPECT_TRUE(child.started());
}

/*
 * The sweep catches SIGTERM. A SIGTERM sent to a child the moment it is
 * started must end that child, not run the sweep's handler in it: the
 * benchmark would then go on until it is killed.
 */
TEST(ProcessStop, SigtermRightAfterTheStartEndsTheChild)
{
    struct sigaction catching = {}, previous = {};
    catching.sa_handler = note_term;
    sigemptyset(&catching.sa_mask);
    sigaction(SIGTERM, &catching, &previous);
    // The moment between fork and exec is short, so one attempt could miss it. In that moment the
    // child still has this process's handler; exec resets a caught signal to its default action.
    for (int attempt = 0; attempt < 50; ++attempt) {
        Launch launch;
        launch.program = "/bin/sleep";
        launch.arguments = {"30"};
        Process child(launch);
        child.signal(SIGTERM);
        ASSERT_TRUE(child.wait_for(20)) << "attempt " << attempt << ": the child did not end";
        // The child has already ended, so stop only hands back how: by this SIGTERM, not by a
        // later SIGKILL.
        EXPECT_EQ(child.stop(0).signal, SIGTERM);
    }
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(caught_terms, 0);
}

// --- Nothing outlives ------------------------------------------------------

/*
 * A stand-in for the sweep: it starts a long child through the process
 * layer, says the child's id, and waits. SIGKILL of the stand-in must take
 * the child with it.
 */
TEST(ProcessLifetime, AChildDiesWithItsParent)
{
    Launch parent;
    parent.program = "stand-in";
    parent.out = Output::capture;
    parent.instead_of_exec = [] {
        Launch launch;
        launch.program = "/bin/sleep";
        launch.arguments = {"30"};
        Process child(launch);
        std::printf("%d\n", static_cast<int>(child.pid()));
        // Output to a pipe is buffered, and pause keeps the function from returning, so without
        // the flush the pid would not arrive.
        std::fflush(stdout);
        pause();
        return 0;
    };
    Process stand_in(parent);
    ASSERT_TRUE(stand_in.wait_for_output("\n", 30));
    pid_t child = first_number(stand_in.out());
    // Without this check a child that had not started properly would pass as gone.
    ASSERT_TRUE(alive(child));
    stand_in.signal(SIGKILL);
    stand_in.wait();
    // Kept in a variable so that a surviving sleep can be killed before the test reports it.
    bool gone = gone_within(child, 10);
    if (!gone)
        kill(child, SIGKILL);
    EXPECT_TRUE(gone) << "the child outlived its parent";
}

/*
 * As a subreaper this process inherits what its children leave behind,
 * setsid or not, and end_orphans ends exactly those, not the children it
 * still owns.
 */
TEST(ProcessLifetime, OrphansComeHereAndAreEnded)
{
    // Must come before the shell below exits, since an orphan is handed over at the moment its
    // parent ends.
    sweep::become_child_subreaper();
    Process owned(shell("exec sleep 30"));
    TempDir dir;
    // setsid moves one sleep into a session and group of its own, out of reach of a signal to the
    // child's group. The loop holds the shell until that pid is written, so both files can be read
    // after wait.
    Launch launch = shell("setsid sh -c 'echo $$ > detached; exec sleep 30' & sleep 30 & echo $! > in_group; "
                          "while [ ! -s detached ]; do sleep 0.01; done");
    launch.directory = dir.path;
    Process child(launch);
    child.wait();
    pid_t detached = first_number(read_file(dir.file("detached")));
    pid_t in_group = first_number(read_file(dir.file("in_group")));
    EXPECT_TRUE(gone_within(in_group, 10)) << "the child's group was not ended";
    ASSERT_TRUE(alive(detached));
    // At least one, because the sleep left in the group may be inherited here as well.
    EXPECT_GE(sweep::end_orphans(), 1);
    EXPECT_FALSE(alive(detached)) << "the setsid grandchild survived";
    EXPECT_EQ(kill(detached, 0), -1) << "the grandchild was not reaped";
    EXPECT_TRUE(alive(owned.pid())) << "an owned child was ended as an orphan";
    EXPECT_EQ(sweep::end_orphans(), 0);
}

// wait4's figures of the child itself: a busy loop uses CPU in user space,
// and every process has a resident set.
TEST(ProcessEnd, CarriesTheChildsResourceUsage)
{
    Launch launch;
    launch.program = "/bin/sh";
    // The loop uses only shell arithmetic and tests, so the CPU time is spent in the child itself
    // and not in programs it starts.
    launch.arguments = {"-c", "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done"};
    Process child(launch);
    ProcessEnd end = child.wait();
    EXPECT_TRUE(end.exited);
    EXPECT_GT(end.usage.user_seconds, 0.0);
    EXPECT_GT(end.usage.max_rss_kib, 100);
}
