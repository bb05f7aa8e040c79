// Whole-file reading with the checks hostile input calls for, and writing
// through a temporary file and a rename.
#include "sweep/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "sweep/error.h"

namespace sweep {

namespace {

// The one place where a reason becomes an Error, with the default status. Being noreturn, it lets
// callers that return a value end on it.
[[noreturn]] void fail(const std::string &what, const std::string &path, const std::string &reason)
{
    throw Error(what + " " + path + ": " + reason);
}

// The words follow "path: " in a message. Callers rule out a regular file first, so the last line
// is for whatever other kind remains.
const char *kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

// The permissions a new file gets from the process's umask, which can only
// be read by setting it.
mode_t new_file_mode()
{
    mode_t mask = umask(022);
    umask(mask);
    // A umask of 027 gives 0666 & ~027 = 0640.
    return 0666 & ~mask;
}

// Carries on after a short write from where it stopped. Throws system_error and leaves the
// descriptor open, so closing it is the caller's part.
void write_all(int fd, const std::string &content)
{
    size_t done = 0;
    while (done < content.size()) {
        ssize_t wrote = write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno; it is reported as a full disk, since trying again
        // could loop forever.
        if (wrote <= 0)
            throw std::system_error(wrote < 0 ? errno : ENOSPC, std::generic_category());
        done += static_cast<size_t>(wrote);
    }
}

// Reading to the end, checked first to be a regular file of at most
// max_bytes; or, when only_start, its first max_bytes whatever its size.
// Throws runtime_error with the reason.
std::string read_regular(int fd, std::size_t max_bytes, bool only_start = false)
{
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    struct stat status;
    if (fstat(fd, &status) != 0)
        throw std::runtime_error(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(kind_of(status.st_mode));
    std::string too_large = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
    // Refuses a large file before reading any of it. The size is only a first test: files under
    // /proc report 0, and a file can grow while it is read.
    if (!only_start && static_cast<unsigned long long>(status.st_size) > max_bytes)
        throw std::runtime_error(too_large);
    std::string text;
    char buffer[65536];
    for (;;) {
        // With only_start the last request shrinks to what is left: for a max_bytes of 100000,
        // first 65536 and then 34464. The text can't pass max_bytes that way, so the subtraction
        // can't wrap.
        size_t wanted = only_start ? std::min(sizeof buffer, max_bytes - text.size()) : sizeof buffer;
        if (wanted == 0)
            return text;
        ssize_t got = read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error(std::strerror(errno));
        if (got == 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
        // Catches what the size test could not see, at most one buffer past the limit.
        if (text.size() > max_bytes)
            throw std::runtime_error(too_large);
    }
}

} // namespace

std::string file_problem(const std::string &path)
{
    struct stat status;
    // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there. A
    // symbolic link that leads nowhere counts as missing too, as stat follows it.
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "does not exist" : std::strerror(errno);
    return S_ISREG(status.st_mode) ? "" : kind_of(status.st_mode);
}

namespace {

std::string read_checked(const std::string &path, std::size_t max_bytes, bool only_start)
{
    // O_NONBLOCK makes opening a FIFO without a writer return at once, so that read_regular can
    // refuse it; regular files read as usual. O_NOCTTY keeps a terminal from becoming the
    // controlling one, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail("cannot read", path, std::strerror(errno));
    try {
        std::string text = read_regular(fd, max_bytes, only_start);
        close(fd);
        return text;
    } catch (const std::runtime_error &error) {
        close(fd);
        fail("cannot read", path, error.what());
    }
}

} // namespace

std::string read_file(const std::string &path, std::size_t max_bytes)
{
    return read_checked(path, max_bytes, false);
}

std::string read_file_start(const std::string &path, std::size_t max_bytes)
{
    try {
        return read_checked(path, max_bytes, true);
    } catch (const Error &) {
        return "";
    }
}

std::string read_file_or_empty(const std::string &path)
{
    // A file past the default limit counts as empty too, not only a missing one.
    try {
        return read_file(path);
    } catch (const Error &) {
        return "";
    }
}

namespace {

// Writes content through fd, opened for path, once check has accepted what
// fd is (it throws std::runtime_error with the reason), then closes it; every
// failure names path.
template <typename Check>
void write_opened(int fd, const std::string &path, const std::string &content, Check check)
{
    try {
        struct stat status;
        if (fstat(fd, &status) != 0)
            throw std::system_error(errno, std::generic_category());
        check(fd, status);
        write_all(fd, content);
        int closed = close(fd);
        // Marks the descriptor as closed, so the handler below does not close a number that may
        // since belong to another file.
        fd = -1;
        // On Linux the descriptor is gone even when close is interrupted, so that is neither
        // retried nor taken as a failure.
        if (closed != 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error &error) {
        // system_error is itself a runtime_error, so its handler has to come first.
        if (fd >= 0)
            close(fd);
        fail("cannot write", path, std::strerror(error.code().value()));
    } catch (const std::runtime_error &error) {
        // Only check throws a plain runtime_error, and it runs before anything is written or
        // closed, so the descriptor is still open here.
        close(fd);
        fail("cannot write", path, error.what());
    }
}

// Writes through a character device or a FIFO, opened without blocking so
// that a FIFO nobody reads is refused instead of waited on.
void write_through(const std::string &path, const std::string &content)
{
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot write", path, errno == ENXIO ? "is a FIFO that nobody reads" : std::strerror(errno));
    write_opened(fd, path, content, [](int opened, const struct stat &status) {
        // The path may have come to name something else since write_file_atomically looked at it.
        if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))
            throw std::runtime_error(std::string(kind_of(status.st_mode)) + ", changed while it was opened");
        // Back to blocking before the writes: a full pipe would otherwise give EAGAIN, which
        // write_all treats as a failure.
        int flags = fcntl(opened, F_GETFL);
        if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category());
    });
}

// The regular file that path leads to, links followed; path itself when it
// does not exist. Throws for anything that must not be replaced.
std::string file_to_replace(const std::string &path)
{
    struct stat status;
    // A name that can't be looked up is returned as it is; if the cause is more than a missing
    // file, creating the temporary file reports it.
    if (lstat(path.c_str(), &status) != 0)
        return path;
    if (!S_ISLNK(status.st_mode))
        return path;
    // Given a null buffer, realpath allocates the result, which is freed once copied.
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        fail("cannot write", path,
             errno == ENOENT ? "is a symbolic link that leads nowhere" : std::strerror(errno));
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Takes a path with links already resolved, as rename would replace a link itself. The temporary
// file stands in the same directory because rename can't cross file systems: "out/a.json" is
// written as "out/.a.json.XXXXXX".
void replace_file(const std::string &path, const std::string &content)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = dir + "." + name + ".XXXXXX";
    // Fills in the X's in place, so from here on temporary holds the real name that rename and
    // unlink need.
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail("cannot write", path, std::strerror(errno));
    try {
        // mkostemp creates the file with mode 0600, which the rename would carry over to path.
        if (fchmod(fd, new_file_mode()) != 0)
            throw std::system_error(errno, std::generic_category());
        write_all(fd, content);
        int closed = close(fd);
        fd = -1;
        // Some file systems report a failed write only at close, so this has to pass before the
        // old file is replaced.
        if (closed != 0)
            throw std::system_error(errno, std::generic_category());
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error &error) {
        if (fd >= 0)
            close(fd);
        // The reason is kept in the exception, so what close and unlink do to errno does not
        // matter.
        unlink(temporary.c_str());
        fail("cannot write", path, std::strerror(error.code().value()));
    }
}

} // namespace

void write_file_atomically(const std::string &path, const std::string &content)
{
    struct stat status;
    // stat follows links, so a link to a device or a pipe is written through as well. When stat
    // fails, the name is new or a link leads nowhere, which file_to_replace tells apart.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))
            fail("cannot write", path, kind_of(status.st_mode));
        write_through(path, content);
        return;
    }
    std::string target = file_to_replace(path);
    if (target == path) {
        replace_file(path, content);
        return;
    }
    try {
        replace_file(target, content);
    } catch (const Error &error) {
        // The message from replace_file names only the target, which the user may never have
        // typed, so the link is added.
        throw Error(std::string(error.what()) + " (where the link " + path + " leads)");
    }
}

bool append_to_file(const std::string &path, const std::string &content)
{
    // O_APPEND puts each write at the end as it is then, even if another process has added to the
    // file. There is no O_CREAT, so a missing file gives ENOENT and the result false.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return false;
    if (fd < 0)
        fail("cannot write", path, std::strerror(errno));
    write_opened(fd, path, content, [](int, const struct stat &status) {
        if (!S_ISREG(status.st_mode))
            throw std::runtime_error(kind_of(status.st_mode));
    });
    return true;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat first, second;
    bool a_exists = stat(a.c_str(), &first) == 0;
    bool b_exists = stat(b.c_str(), &second) == 0;
    // Device and inode together identify a file, so hard links, symbolic links and different
    // spellings of a path all compare equal.
    if (a_exists && b_exists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (a_exists || b_exists)
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    // Resolves the part of the path that exists and tidies the rest by its text, so "new.json" and
    // "./new.json" are one place before either is written.
    fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error)
        return a == b;
    fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    return error ? a == b : left == right;
}

namespace {

// Whether inner lies below outer: some directory above inner, as it
// resolves, is the file outer.
bool lies_inside(const std::string &inner, const std::string &outer)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(inner, error), error);
    if (error)
        return false;
    // Starts at the parent, so a path does not lie inside itself, and ends after the root: for
    // /a/b/c it tests /a/b, /a and /. Comparing with same_file also finds outer when it was given
    // through a link.
    while (path.has_relative_path()) {
        path = path.parent_path();
        if (same_file(path.string(), outer))
            return true;
    }
    return false;
}

} // namespace

void check_outputs_apart(const std::string &reader, const std::vector<NamedPath> &inputs,
                         const std::vector<NamedPath> &outputs)
{
    // Every output is held against every input and then against the outputs before it, so each
    // pair of outputs is tested once. The first clash throws.
    for (size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath &output = outputs[i];
        for (const NamedPath &input : inputs) {
            std::string relation, rule;
            // relation states what was found and rule completes "an output never ...". The two
            // differ only here: the output "is" the input, and an output never "replaces" one.
            if (same_file(output.path, input.path)) {
                relation = "is";
                rule = "replaces";
            } else if (lies_inside(output.path, input.path)) {
                relation = rule = "lies inside";
            } else if (lies_inside(input.path, output.path)) {
                // An output directory "out" holds an input "out/a.json".
                relation = rule = "holds";
            } else {
                continue;
            }
            throw Error(output.name + " " + output.path + " " + relation + " " + input.name + " " + input.path +
                        " that " + reader + " reads: an output never " + rule + " an input");
        }
        for (size_t j = 0; j < i; ++j)
            if (same_file(output.path, outputs[j].path))
                throw Error(outputs[j].name + " and " + output.name + " name one file, " + output.path +
                            ": give each output a file of its own");
    }
}

std::string found_on_path(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" has size 5, and the second round starts at 5
    // with an empty entry, the working directory. A PATH that is set but empty gives that one
    // entry too.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Joining with an absolute program drops the directory, so "/usr/bin/env" is tested as it
        // stands.
        std::string candidate = (std::filesystem::path(dir.empty() ? "." : dir) / program).string();
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

bool on_path(const std::string &program)
{
    return !found_on_path(program).empty();
}

} // namespace sweep
