// Asking git for a commit's hash and date.
#include "sweep/history/git.h"

#include <cstdlib>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/context.h"
#include "sweep/process/process.h"

namespace sweep {

namespace {

struct GitAnswer {
    bool ok = false;
    std::string out;
};

// git answers at once; one that hangs (a lock, a network file system) is
// given up on rather than waited for.
GitAnswer ask_git(const std::vector<std::string> &arguments)
{
    Launch launch;
    launch.program = "git";
    launch.arguments = arguments;
    launch.out = Output::capture;
    launch.err = Output::discard;
    // No pager, no prompt for credentials, no repository but the one found
    // from the working directory.
    launch.set_environment = {{"GIT_PAGER", "cat"}, {"GIT_TERMINAL_PROMPT", "0"}};
    Process git(launch);
    git.wait_for(30);
    ProcessEnd end = git.stop(1);
    GitAnswer answer;
    answer.ok = end.exited && end.exit_status == 0;
    answer.out = git.out();
    while (!answer.out.empty() && (answer.out.back() == '\n' || answer.out.back() == '\r'))
        answer.out.pop_back();
    return answer;
}

} // namespace

CommitInfo find_commit(const std::string &revision)
{
    bool work_tree = on_path("git") && ask_git({"rev-parse", "--is-inside-work-tree"}).out == "true";
    if (!work_tree)
        return {revision, ""};
    // --end-of-options: a revision is never taken for an option of git's.
    GitAnswer answer = ask_git({"show", "-s", "--no-show-signature", "--format=%H %ct", "--end-of-options",
                                (revision.empty() ? std::string("HEAD") : revision) + "^{commit}", "--"});
    size_t space = answer.out.find(' ');
    if (!answer.ok || space == std::string::npos || answer.out.find('\n') != std::string::npos) {
        if (revision.empty())
            return {"", ""}; // a work tree with no commit yet
        throw Error("--commit " + revision + ": git finds no such commit here");
    }
    char *end = nullptr;
    long long seconds = std::strtoll(answer.out.c_str() + space + 1, &end, 10);
    return {answer.out.substr(0, space), end && *end == '\0' ? iso_utc(seconds) : ""};
}

} // namespace sweep
