// Reading and writing whole files: the one reader and the one writer of the
// sweep. Both throw sweep::Error naming the file and the reason.
#ifndef SPRITEBENCH_SWEEP_FILES_H
#define SPRITEBENCH_SWEEP_FILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace sweep {

/*
 * What keeps path from being used as a regular file, for a message:
 * "does not exist", "is a directory", "is a FIFO", "is a device", ...;
 * "" when it is one (symbolic links followed).
 */
std::string file_problem(const std::string &path);

// Files the sweep reads are small: reports, summaries, scripts.
constexpr std::size_t default_read_limit = 64u << 20;

/*
 * The whole of a regular file. It is opened without blocking and checked
 * before it is read, so a FIFO, a device or a directory is refused at once
 * instead of hanging or reading forever; so is a file of more than
 * max_bytes.
 */
std::string read_file(const std::string &path, std::size_t max_bytes = default_read_limit);

// The same, or "" where read_file would refuse: for files that may be
// missing or unreadable and then count as holding nothing (what a run left,
// what /proc shows of a process gone meanwhile).
std::string read_file_or_empty(const std::string &path);

// The first max_bytes of a regular file, or "" where read_file_or_empty
// gives "": for a file of which only its start is kept, however large it
// grew (a benchmark's error output).
std::string read_file_start(const std::string &path, std::size_t max_bytes);

/*
 * Writes content to path without ever replacing what is not a regular
 * file. A new name or a regular file is written into a temporary file in
 * the same directory, every write and the close checked, then renamed over
 * it: a reader sees the old file or the whole new one, never a part; on
 * failure the temporary file is removed and path is left as it was. A
 * symbolic link is followed and the regular file it leads to is replaced
 * so (the link stays); one that leads nowhere is refused. A character
 * device or a FIFO that a process reads (/dev/null, /dev/stdout, a pipe)
 * is written through, never replaced; a directory, a block device, a
 * socket and a FIFO that nobody reads are refused.
 */
void write_file_atomically(const std::string &path, const std::string &content);

/*
 * Adds content to the end of the regular file at path in one write, so
 * that a reader, or a kill at any moment, sees it all or none of it (for
 * the few hundred bytes of a line; a write is only split past what one
 * call takes). False, writing nothing, when path does not exist; anything
 * but a regular file is refused.
 */
bool append_to_file(const std::string &path, const std::string &content);

// Whether the two paths name one file: the same file where they exist, the
// same place (links followed) where they do not yet.
bool same_file(const std::string &a, const std::string &b);

// A file or directory a command reads or writes, with the words that name
// it in a message: an input's kind ("the summary"), an output's option
// ("--json").
struct NamedPath {
    std::string name;
    std::string path;
};

/*
 * Refuses, before anything is written or removed, an output that is one of
 * the inputs, lies inside one or holds one, and two outputs that are one
 * file: writing would destroy what the command reads, and of two outputs in
 * one file only the last would stay. Status 2, one line naming both and
 * the reader ("compare", "merge"). Paths are compared as same_file does,
 * and every directory above one path against the other.
 */
void check_outputs_apart(const std::string &reader, const std::vector<NamedPath> &inputs,
                         const std::vector<NamedPath> &outputs);

/*
 * The first executable of that name in PATH's directories, "" where there
 * is none. An empty entry is the working directory; without PATH, /usr/bin
 * and /bin are searched.
 */
std::string found_on_path(const std::string &program);

// Whether an executable of that name is in one of PATH's directories.
bool on_path(const std::string &program);

} // namespace sweep

#endif
