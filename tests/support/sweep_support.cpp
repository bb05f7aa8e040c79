// Running whole sweeps in the sweep's tests and reading their files.
#include "tests/support/sweep_support.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Plain CSV of ours: quoted fields only where they hold a comma or quote.
std::vector<std::string> csv_fields(const std::string &line)
{
    // Starts with one empty field, so back() is valid from the first character and an empty line
    // gives one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Has to come before the plain quote test: inside quotes a doubled quote is one literal
        // quote, so "a""b" in quotes reads as a"b instead of closing and reopening the field.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

std::vector<CsvRow> read_csv(const std::string &path)
{
    std::vector<std::string> lines = lines_of(read_file(path));
    std::vector<CsvRow> rows;
    if (lines.empty())
        return rows;
    std::vector<std::string> header = csv_fields(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = csv_fields(lines[i]);
        // Without this check a short row would be read past its end and a long one would silently
        // lose fields.
        if (fields.size() != header.size())
            throw std::runtime_error(path + ": a row of " + std::to_string(fields.size()) +
                                     " fields: " + lines[i]);
        CsvRow row;
        for (size_t k = 0; k < header.size(); ++k)
            row[header[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

Sweep run_sweep(const TempDir &dir, const std::vector<std::string> &arguments, Environment environment)
{
    std::vector<std::string> argv = {SWEEP_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The fake's log and the output both land in dir, so a test gives each sweep its own directory
    // unless it means to reuse them.
    argv.insert(argv.end(), {"-o", dir.file("out")});
    environment.push_back({"FAKE_LOG", dir.file("log")});
    Sweep sweep;
    sweep.process = run_process(argv, environment, dir.path);
    std::string summary = read_file(dir.file("out/summary.json"));
    // Without text the summary stays null, while malformed JSON throws. The exit status is not
    // checked here; that is left to the test, through process.
    if (!summary.empty())
        sweep.summary = nlohmann::json::parse(summary);
    sweep.rows = read_csv(dir.file("out/runs.csv"));
    return sweep;
}

// The result refers into summary, so summary must outlive it and must not be a temporary.
const nlohmann::json &cell_named(const nlohmann::json &summary, const std::string &key)
{
    for (const nlohmann::json &cell : summary.at("cells")) {
        if (cell.at("key") == key)
            return cell;
    }
    throw std::runtime_error("no cell " + key);
}

std::vector<BenchmarkStart> benchmark_starts(const std::string &log)
{
    std::vector<BenchmarkStart> starts;
    for (const std::string &line : lines_of(read_file(log))) {
        std::istringstream words(line);
        BenchmarkStart start;
        // The first three words are split at white space, so the directory and library path must
        // hold none. The rest of the line, spaces included, is the arguments; with nothing left
        // they stay empty.
        words >> start.run_dir >> start.driver >> start.library_path;
        std::getline(words >> std::ws, start.arguments);
        starts.push_back(start);
    }
    return starts;
}

std::string alt_runtime(const TempDir &dir)
{
    fs::create_directory(dir.file("alt"));
    // The link carries the name the sweep looks for in a runtime directory. A second call for the
    // same dir throws, because the link already exists.
    fs::create_symlink(SYSTEM_SDL_LIBRARY, dir.file("alt/libSDL-1.2.so.0"));
    return dir.file("alt");
}

std::string copy_without_set_id(const TempDir &dir, const std::string &program)
{
    std::string copy = dir.file(fs::path(program).filename().string());
    fs::copy_file(program, copy);
    // Removes these two bits alone, so the copy keeps its execute permission.
    fs::permissions(copy, fs::perms::set_gid | fs::perms::set_uid, fs::perm_options::remove);
    return copy;
}

std::string fake_with_image(const TempDir &dir)
{
    fs::create_directory(dir.file("bench"));
    write_file(dir.file("bench/icon.bmp"), "BM");
    return write_fake_benchmark(dir.file("bench/spritebench"));
}

std::string frame_log_bytes(std::uint64_t frames, const std::vector<unsigned char> &intervals)
{
    std::string bytes = "SBFRAMES";
    // Writes the low byte first: put(48, 4) gives the bytes 48, 0, 0, 0.
    auto put = [&bytes](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xff);
    };
    put(1, 4);
    // The number of bytes before the intervals: 8 of text, two fields of 4 and four of 8.
    put(48, 4);
    put(frames, 8);
    put(intervals.size(), 8);
    put(1000, 8);
    // Frames lie 100 apart from 1000 on, so 3 frames end at 1200, whatever the intervals say.
    // Neither this nor the frame count is checked against intervals.
    put(1000 + 100 * (frames - 1), 8);
    for (unsigned char interval : intervals)
        bytes += static_cast<char>(interval);
    return bytes;
}
