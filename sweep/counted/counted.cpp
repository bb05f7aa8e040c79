// The callgrind command line of a counted run, and its dump read into
// measures and a profile.
#include "sweep/counted/counted.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "probe/probe_names.h"
#include "sweep/counted/callgrind_file.h"
#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

struct EventCounts {
    double ir, dr, dw, i1, d1r, d1w, lli, llr, llw;
    double bc, bcm, bi, bim; // 0 in a dump without branch simulation
};

EventCounts event_counts(const std::vector<std::string> &events, const std::vector<std::uint64_t> &values)
{
    auto value = [&](const char *name) { return static_cast<double>(event_value(events, values, name)); };
    return {value("Ir"),   value("Dr"),   value("Dw"), value("I1mr"), value("D1mr"), value("D1mw"), value("ILmr"),
            value("DLmr"), value("DLmw"), value("Bc"), value("Bcm"),  value("Bi"),   value("Bim")};
}

double estimated_cycles(const EventCounts &counts)
{
    double accesses = counts.ir + counts.dr + counts.dw;
    double l1_misses = counts.i1 + counts.d1r + counts.d1w;
    double ll_misses = counts.lli + counts.llr + counts.llw;
    return (accesses - l1_misses) + 5.0 * (l1_misses - ll_misses) + 35.0 * ll_misses;
}

bool has_cache_events(const std::vector<std::string> &events)
{
    for (const char *event : {"Ir", "Dr", "Dw", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw"})
        if (std::find(events.begin(), events.end(), event) == events.end())
            return false;
    return true;
}

/*
 * The environment a counted run starts with: the sweep's variables it
 * keeps, with the request's set on top (an empty value unsets), as the
 * process layer makes it in the child.
 */
std::map<std::string, std::string> environment_of(const RunRequest &request)
{
    std::map<std::string, std::string> environment;
    for (const auto &[name, value] : kept_environment(request.keep_environment))
        environment[name] = value;
    for (const auto &[name, value] : request.environment) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
    return environment;
}

// Whether the file is an ELF program, not a script.
bool is_executable_file_format(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {0, 0, 0, 0};
    file.read(magic, sizeof magic);
    return file && std::memcmp(magic,
                               "\x7f"
                               "ELF",
                               4) == 0;
}

/*
 * What a counted run keeps of the sweep's environment. The runtimes read
 * their settings from the environment as they go (SDL2 looks up its hints
 * every frame), and every variable more makes each lookup longer: GNU
 * parallel's six cost sdl12-compat 66 instructions a frame, its TMPDIR
 * alone 6. So a run gets only what finds its programs and home, the X
 * authority (the display is the driver's, in the request) and SDL's own
 * settings.
 */
const std::vector<std::string> counted_kept_environment = {"PATH", "HOME", "XAUTHORITY", "SDL_*"};

// Padded up to a whole number of these, 64 KiB: more than any path differs by.
constexpr std::size_t stack_strings_unit = 65536;

} // namespace

/*
 * A process's arguments and environment, and the pointers to them, sit at
 * the top of its stack, so a longer path or one more variable (a sweep
 * written to a deeper directory, started from another shell or by GNU
 * parallel) moves its stack and with it which stack accesses share a line
 * or a set of the simulated cache. A variable of padding makes strings and
 * pointers take the same number of bytes in every run.
 */
std::string stack_padding(const RunRequest &request)
{
    std::size_t used = request.benchmark.size() + 1 + sizeof(char *);
    for (const std::string &argument : request.arguments)
        used += argument.size() + 1 + sizeof(char *);
    for (const auto &[name, value] : environment_of(request))
        used += name.size() + 1 + value.size() + 1 + sizeof(char *);
    used += std::strlen(counted_padding_variable) + 2 + sizeof(char *);
    std::size_t total = (used / stack_strings_unit + 1) * stack_strings_unit;
    return std::string(total - used, 'x');
}

std::string cache_level_text(const CacheLevel &level)
{
    return std::to_string(level.size) + "," + std::to_string(level.associativity) + "," +
           std::to_string(level.line);
}

/*
 * The branch simulation gives the branches and the mispredicted ones,
 * which a fitted cost model weighs (sweep/counted/cost_model.h).
 * Instrumented from the start, so that the simulated cache is warm when the
 * count starts; the probe zeroes the counts after the warm-up frames and
 * dumps them after the counted ones. Children are followed, so a wrapper
 * script that execs the benchmark leads to the benchmark; each process
 * dumps into its own file (%p), and only the probe's dump is read.
 */
std::vector<std::string> callgrind_command(const CountedOptions &counted, const std::string &dump_dir)
{
    return {counted.valgrind,
            "--tool=callgrind",
            "--cache-sim=yes",
            "--branch-sim=yes",
            "--I1=" + cache_level_text(counted.cache.i1),
            "--D1=" + cache_level_text(counted.cache.d1),
            "--LL=" + cache_level_text(counted.cache.ll),
            "--trace-children=yes",
            std::string("--separate-threads=") + (counted.threads == CountedThreads::main ? "yes" : "no"),
            "--callgrind-out-file=" + dump_dir + "/callgrind.out.%p",
            "--log-file=" + dump_dir + "/valgrind.log.%p"};
}

/*
 * The program's own path is copied into its memory too (its argv[0]), so a
 * benchmark, unlike a script, which may find its files by its path, runs as
 * "./spritebench", a link in the run directory: the same in every run and
 * on every machine. Callgrind names the file the link leads to. A program
 * (--program) keeps its own name, which it may print or look for, and its
 * own directory, where the link would not be; its absolute path is the
 * same in every run of a sweep.
 */
RunRequest under_callgrind(const RunRequest &request, const CountedOptions &counted, const std::string &dump_dir)
{
    RunRequest wrapped = request;
    wrapped.clear_environment = true;
    wrapped.keep_environment = counted_kept_environment;
    if (!request.program && is_executable_file_format(request.benchmark)) {
        wrapped.links.push_back({counted_program_link, request.benchmark});
        wrapped.benchmark = std::string("./") + counted_program_link;
    }
    wrapped.last_variable = {counted_padding_variable, stack_padding(wrapped)};
    std::string program = wrapped.benchmark;
    std::vector<std::string> command = callgrind_command(counted, dump_dir);
    wrapped.benchmark = command.front();
    wrapped.arguments.assign(command.begin() + 1, command.end());
    wrapped.arguments.push_back(program);
    wrapped.arguments.insert(wrapped.arguments.end(), request.arguments.begin(), request.arguments.end());
    return wrapped;
}

CountedMeasures counted_measures(const std::vector<std::string> &events, const std::vector<std::uint64_t> &values,
                                 std::uint64_t frames)
{
    EventCounts counts = event_counts(events, values);
    double n = static_cast<double>(frames == 0 ? 1 : frames);
    CountedMeasures measures;
    measures.instructions = counts.ir / n;
    measures.data_reads = counts.dr / n;
    measures.data_writes = counts.dw / n;
    measures.l1_misses = (counts.i1 + counts.d1r + counts.d1w) / n;
    measures.ll_misses = (counts.lli + counts.llr + counts.llw) / n;
    measures.estimated_cycles = estimated_cycles(counts) / n;
    measures.branches = (counts.bc + counts.bi) / n;
    measures.mispredicts = (counts.bcm + counts.bim) / n;
    return measures;
}

namespace {

bool in_sdl_library(const std::string &object)
{
    return fs::path(object).filename().string().rfind("libSDL", 0) == 0;
}

} // namespace

std::vector<SdlCallCost> sdl_calls_of(const CallgrindFile &dump, std::uint64_t frames)
{
    std::string program;
    for (const FunctionCosts &function : dump.functions)
        if (function.function == "main") {
            program = function.object;
            break;
        }
    if (program.empty())
        return {};
    double n = static_cast<double>(frames == 0 ? 1 : frames);
    std::vector<SdlCallCost> calls;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    for (const CallCosts &call : dump.calls) {
        if (dump.functions[call.caller].object != program || call.object == program)
            continue;
        bool sdl_library = in_sdl_library(call.object);
        if (!sdl_library && call.function.rfind("SDL_", 0) != 0)
            continue;
        // A wrapper is named for the SDL library its own call of the name goes to.
        std::string library = call.object;
        for (const CallCosts &below : dump.calls)
            if (!sdl_library && below.function == call.function && in_sdl_library(below.object) &&
                dump.functions[below.caller].object == call.object &&
                dump.functions[below.caller].function == call.function)
                library = below.object;
        library = fs::path(library).filename().string();
        auto inserted = index.insert({{library, call.function}, calls.size()});
        if (inserted.second)
            calls.push_back({call.function, library, 0.0, 0.0});
        SdlCallCost &cost = calls[inserted.first->second];
        cost.calls += static_cast<double>(call.calls) / n;
        cost.inclusive += estimated_cycles(event_counts(dump.events, call.inclusive)) / n;
    }
    std::stable_sort(calls.begin(), calls.end(),
                     [](const SdlCallCost &a, const SdlCallCost &b) { return a.inclusive > b.inclusive; });
    return calls;
}

namespace {

// "callgrind.out.PID", "callgrind.out.PID.PART-THREAD": the PID.
std::string process_of(const fs::path &dump)
{
    std::string name = dump.filename().string().substr(std::strlen("callgrind.out."));
    return name.substr(0, name.find_first_of(".-"));
}

} // namespace

CountedRun take_counted_run(const std::string &dump_dir, const std::string &keep_path, std::uint64_t frames)
{
    std::error_code error;
    std::string found;
    CallgrindFile dump;
    const std::string trigger = std::string("Client Request: ") + SPRITEBENCH_PROBE_DUMP_NAME;
    std::vector<fs::path> files;
    // Counting threads apart, callgrind also leaves an empty file of the
    // process's name.
    for (const fs::directory_entry &entry : fs::directory_iterator(dump_dir, error))
        if (entry.path().filename().string().rfind("callgrind.out.", 0) == 0 && entry.file_size(error) > 0)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string text;
    std::string process;
    // Counted apart, each thread's dump of the counted frames is a file of
    // its own: the main thread's is the count, the others are kept beside it.
    std::vector<std::pair<int, std::string>> other_threads;
    for (const fs::path &path : files) {
        std::string read = read_file(path.string(), largest_callgrind_bytes);
        CallgrindFile file = parse_callgrind_file(read, path.string());
        if (file.trigger != trigger)
            continue;
        if (!process.empty() && process_of(path) != process)
            throw Error("two processes of the run dumped counted frames (" + found + ", " + path.string() + ")");
        process = process_of(path);
        if (file.thread > 1) {
            other_threads.push_back({file.thread, std::move(read)});
            continue;
        }
        found = path.string();
        dump = std::move(file);
        text = std::move(read);
    }
    if (found.empty() && !other_threads.empty()) {
        fs::remove_all(dump_dir, error);
        throw Error("the run's other threads dumped counted frames, but not its main thread");
    }
    if (found.empty()) {
        fs::remove_all(dump_dir, error);
        throw Error("the run left no count of its frames: the probe did not run under callgrind (is the "
                    "benchmark, or what a wrapper execs, an SDL program the probe reaches?)");
    }
    if (!has_cache_events(dump.events))
        throw Error(found + ": callgrind counted without its cache simulation");

    CountedRun run;
    run.frames = frames;
    run.per_frame = counted_measures(dump.events, dump.totals, frames);
    double n = static_cast<double>(frames);
    std::map<std::string, double> libraries;
    for (const FunctionCosts &function : dump.functions) {
        double self = estimated_cycles(event_counts(dump.events, function.self)) / n;
        double inclusive = estimated_cycles(event_counts(dump.events, function.inclusive)) / n;
        if (self <= 0.0 && inclusive <= 0.0)
            continue;
        std::string library = fs::path(function.object).filename().string();
        if (function.function == "main")
            run.program = library;
        run.functions.push_back({function.function, library, self, inclusive});
        libraries[library] += self;
    }
    std::stable_sort(run.functions.begin(), run.functions.end(),
                     [](const FunctionCost &a, const FunctionCost &b) { return a.self > b.self; });
    for (const auto &library : libraries)
        run.libraries.push_back({library.first, library.second});
    std::stable_sort(run.libraries.begin(), run.libraries.end(),
                     [](const LibraryCost &a, const LibraryCost &b) { return a.self > b.self; });
    run.sdl_calls = sdl_calls_of(dump, frames);

    fs::create_directories(fs::path(keep_path).parent_path(), error);
    try {
        write_file_atomically(keep_path, with_open_calls_counted(text));
        for (const auto &[thread, other] : other_threads)
            write_file_atomically(keep_path + ".thread-" + std::to_string(thread), with_open_calls_counted(other));
    } catch (const Error &failure) {
        throw Error(std::string("cannot keep the callgrind file: ") + failure.what());
    }
    run.file = keep_path;
    fs::remove_all(dump_dir, error);
    return run;
}

} // namespace sweep
