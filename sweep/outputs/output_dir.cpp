// Creating, checking and, when forced, clearing an output directory.
#include "sweep/outputs/output_dir.h"

#include <cstdint>
#include <filesystem>

#include "sweep/error.h"

namespace sweep {

namespace fs = std::filesystem;

// Works in stages so that a refusal comes before anything is deleted: the path must be a directory
// or become one, be readable, and be empty unless forced. The entries picked by their bare names
// are then checked against the inputs, and only after that are they removed.
void prepare_output_dir(const std::string &dir, bool force, const char *kind,
                        const std::function<bool(const std::string &)> &is_own,
                        const std::vector<NamedPath> &inputs)
{
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw Error("output directory \"" + dir + "\" is not a directory");
    // Returns false for a directory that already exists too, so only a set error code means
    // failure.
    if (!fs::create_directories(dir, error) && error)
        throw Error("cannot create the output directory \"" + dir + "\": " + error.message());
    fs::directory_iterator entries(dir, error);
    if (error)
        throw Error("cannot read the output directory \"" + dir + "\": " + error.message());
    bool empty = true;
    std::vector<NamedPath> own;
    for (const fs::directory_entry &entry : entries) {
        empty = false;
        if (is_own(entry.path().filename().string()))
            own.push_back({std::string("the earlier ") + kind + "'s", entry.path().string()});
    }
    if (!empty && !force)
        throw Error("output directory \"" + dir + "\" is not empty; give --force to replace an earlier " + kind +
                    "'s files there");
    check_outputs_apart(std::string("the ") + kind, inputs, own);
    // Removal waits until the listing has been read to its end: whether an iterator still shows
    // entries deleted under it is unspecified.
    for (const NamedPath &entry : own)
        if (fs::remove_all(entry.path, error) == static_cast<std::uintmax_t>(-1))
            throw Error("cannot remove \"" + entry.path + "\": " + error.message());
}

} // namespace sweep
