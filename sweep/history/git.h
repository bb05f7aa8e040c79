// The commit a history entry measured, asked of git through the sweep's
// process layer.
#ifndef SPRITEBENCH_SWEEP_HISTORY_GIT_H
#define SPRITEBENCH_SWEEP_HISTORY_GIT_H

#include <string>

#include "sweep/history/store.h"

namespace sweep {

/*
 * In a git work tree (the working directory's): revision "" is HEAD, and
 * any revision is resolved to its full hash and committer date; one that
 * git cannot resolve is refused. Outside a work tree (or without git) an
 * empty revision gives no commit, and a given one is kept as its name,
 * with no date. Throws Error with one line.
 */
CommitInfo find_commit(const std::string &revision);

} // namespace sweep

#endif
