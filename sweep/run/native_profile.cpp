// The perf command lines of a native profile, and perf script's text read
// into shares by library, function and SDL call.
#include "sweep/run/native_profile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "sweep/error.h"
#include "sweep/run/unwind_ranges.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

struct Frame {
    std::string function;
    std::string library; // the file name
    std::string object;  // the file as perf names it
    std::uint64_t address = 0;
};

// Stands for a frame without a name, whether perf prints this text or parse_frame finds no name at
// all; name_unnamed looks for it.
constexpr const char *unknown_function = "[unknown]";

struct Sample {
    double time = 0.0;
    double period = 0.0;      // nanoseconds of CPU clock
    std::vector<Frame> chain; // leaf first
};

bool in_sdl_library(const std::string &library)
{
    return library.rfind("libSDL", 0) == 0;
}

// "10200.979828:    1000000 " -> time and period.
bool parse_header(const std::string &line, Sample *sample)
{
    std::istringstream in(line);
    std::string time, period;
    // The length test leaves at least one character for the number once the colon is removed.
    if (!(in >> time >> period) || time.size() < 2 || time.back() != ':')
        return false;
    char *end = nullptr;
    time.pop_back();
    sample->time = std::strtod(time.c_str(), &end);
    if (*end != '\0')
        return false;
    sample->period = std::strtod(period.c_str(), &end);
    return *end == '\0' && sample->period >= 0.0;
}

// "\t  4620 advance_frame (/path/spritebench)" -> the function and the file name.
bool parse_frame(const std::string &line, Frame *frame)
{
    size_t start = line.find_first_not_of(" \t");
    size_t space = line.find(' ', start);
    // The last " (" opens the object, since function names can hold spaces and parentheses
    // themselves.
    size_t open = line.rfind(" (");
    if (start == std::string::npos || space == std::string::npos || open == std::string::npos || open < space ||
        line.back() != ')')
        return false;
    size_t name = line.find_first_not_of(' ', space);
    // With no name, as in "4620 (/path/lib)", the first non-space character after the address is
    // the parenthesis itself, which lies beyond open.
    frame->function = name < open ? line.substr(name, open - name) : std::string(unknown_function);
    std::string address = line.substr(start, space - start);
    char *end = nullptr;
    frame->address = std::strtoull(address.c_str(), &end, 16);
    // An address that is not wholly hexadecimal becomes zero, but the frame is kept, so its
    // function and library still count.
    if (*end != '\0')
        frame->address = 0;
    frame->object = line.substr(open + 2, line.size() - open - 3);
    frame->library = fs::path(frame->object).filename().string();
    if (frame->library.empty())
        frame->library = frame->object;
    return true;
}

// An unindented line starts a sample, indented lines add to its chain in the order given, and a
// blank line closes it. A frame with no open sample is an error, so that weight is never credited
// to the wrong chain.
std::vector<Sample> parse_samples(const std::string &text)
{
    std::vector<Sample> samples;
    std::istringstream in(text);
    std::string line;
    bool open = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) {
            open = false;
            continue;
        }
        if (line[0] != ' ' && line[0] != '\t') {
            Sample sample;
            if (!parse_header(line, &sample))
                throw Error("perf script, line " + std::to_string(number) +
                            ": not a sample's time and period: " + line);
            samples.push_back(sample);
            open = true;
            continue;
        }
        Frame frame;
        if (!open || !parse_frame(line, &frame))
            throw Error("perf script, line " + std::to_string(number) + ": not a frame of a sample: " + line);
        samples.back().chain.push_back(frame);
    }
    return samples;
}

// Each unnamed frame named by the start of its function, where known.
void name_unnamed(const FunctionStart &function_start, std::vector<Sample> *samples)
{
    // Answers are kept by object and address, including the empty ones, so function_start is asked
    // once for each pair however many samples share it. A frame without an answer keeps its
    // unknown name.
    std::map<std::pair<std::string, std::uint64_t>, std::optional<std::uint64_t>> starts;
    for (Sample &sample : *samples)
        for (Frame &frame : sample.chain) {
            if (frame.function != unknown_function)
                continue;
            auto found = starts.find({frame.object, frame.address});
            if (found == starts.end())
                found = starts
                            .emplace(std::pair{frame.object, frame.address},
                                     function_start(frame.object, frame.address))
                            .first;
            if (found->second)
                frame.function = unnamed_function_name(*found->second);
        }
}

// Sorts in descending order of the given member. Stability leaves equal shares in the key order of
// the maps they came from, so the output is repeatable.
template <typename Share> void sort_dearest(std::vector<Share> *shares, double Share::*by)
{
    std::stable_sort(shares->begin(), shares->end(),
                     [by](const Share &a, const Share &b) { return a.*by > b.*by; });
}

} // namespace

// The result runs as "perf record ... -- env LD_PRELOAD=probe benchmark arguments", with the other
// fields of the request carried over unchanged.
RunRequest under_perf(const RunRequest &request, const std::string &perf, const std::string &data_file)
{
    RunRequest wrapped = request;
    wrapped.benchmark = perf;
    // Only user-mode time is sampled. The monotonic clock is the one the frame log's stamps use,
    // which lets sample times be compared with a window taken from them. Each sample copies at
    // most 16384 bytes of stack, so a deeper chain may not reach main.
    wrapped.arguments = {"record",
                         "--event=cpu-clock:u",
                         "--freq=" + std::to_string(native_sample_hz),
                         "--call-graph=dwarf,16384",
                         "--clockid=CLOCK_MONOTONIC",
                         "--quiet",
                         "--output=" + data_file,
                         "--"};
    // The probe goes to the benchmark alone: in perf it would write a frame
    // log of its own at perf's exit, over the benchmark's.
    for (auto &[name, value] : wrapped.environment)
        if (name == "LD_PRELOAD" && !value.empty()) {
            // This must precede the benchmark's own path, because env treats the first word that
            // is not an assignment as the command to run.
            wrapped.arguments.insert(wrapped.arguments.end(), {"env", "LD_PRELOAD=" + value});
            value.clear();
        }
    wrapped.arguments.push_back(request.benchmark);
    wrapped.arguments.insert(wrapped.arguments.end(), request.arguments.begin(), request.arguments.end());
    return wrapped;
}

std::vector<std::string> perf_script_arguments(const std::string &data_file)
{
    // Inlined frames would need the debug information perf reads slowly,
    // and are not calls; the raw symbol names match callgrind's.
    return {"script", "--input=" + data_file, "--fields=time,period,ip,sym,dso", "--no-inline"};
}

NativeProfile parse_perf_script(const std::string &text, double from, double to, int profile_functions,
                                const FunctionStart &function_start)
{
    // Naming comes before everything else, since the search for main and the grouping below both
    // go by function name.
    std::vector<Sample> samples = parse_samples(text);
    if (function_start)
        name_unnamed(function_start, &samples);
    // The window is in perf's seconds, and both ends are included. With to not above from, every
    // sample that has a chain counts.
    bool window = to > from;
    NativeProfile profile;
    // The program is the object holding main, as the counted profile names it.
    for (const Sample &sample : samples)
        for (const Frame &frame : sample.chain)
            if (profile.program.empty() && frame.function == "main")
                profile.program = frame.library;

    double total = 0.0, whole = 0.0;
    // Keys pair the library with the function, so functions of the same name in different
    // libraries stay apart.
    std::map<std::pair<std::string, std::string>, NativeFunctionShare> functions;
    std::map<std::string, double> libraries;
    std::map<std::pair<std::string, std::string>, double> calls, shorts;
    for (const Sample &sample : samples) {
        if (sample.chain.empty() || (window && (sample.time < from || sample.time > to)))
            continue;
        double weight = sample.period;
        total += weight;
        ++profile.samples;
        const Frame &leaf = sample.chain.front();
        NativeFunctionShare &self = functions[{leaf.library, leaf.function}];
        self.self += weight;
        libraries[leaf.library] += weight;
        // A recursive function appears several times in a chain but gains the sample's weight
        // once, which keeps its inclusive share at or below one. For the chain f, f, main, f gets
        // one weight, not two.
        std::set<std::pair<std::string, std::string>> seen;
        for (const Frame &frame : sample.chain)
            if (seen.insert({frame.library, frame.function}).second)
                functions[{frame.library, frame.function}].inclusive += weight;
        // The chain from main outwards: the first frame past the program's
        // own code that is an SDL function is the call the program made.
        size_t outer = sample.chain.size();
        // The search does not stop at a match, so it ends on the outermost main. An index equal to
        // the chain's size means that none was found.
        for (size_t i = 0; i < sample.chain.size(); ++i)
            if (sample.chain[i].function == "main" && sample.chain[i].library == profile.program)
                outer = i;
        if (outer == sample.chain.size()) {
            // A chain that never reaches main cannot tell which call the program made, so it is
            // filed under its leaf and left out of the SDL calls.
            shorts[{leaf.library, leaf.function}] += weight;
            continue;
        }
        whole += weight;
        // Walks from main towards the leaf, past the program's own frames, and lets the first
        // foreign frame decide. For memcpy, SDL_RenderCopy, draw, main it books SDL_RenderCopy;
        // had another library come first, nothing would be booked.
        for (size_t i = outer; i-- > 0;) {
            const Frame &frame = sample.chain[i];
            if (frame.library == profile.program)
                continue;
            bool sdl_library = in_sdl_library(frame.library);
            if (sdl_library || frame.function.rfind("SDL_", 0) == 0) {
                std::string library = frame.library;
                // An SDL_ function found outside an SDL library may be a wrapper. If the same name
                // occurs nearer the leaf inside one, the time is booked to that library, so that
                // both count as one call.
                for (size_t below = i; !sdl_library && below-- > 0;)
                    if (sample.chain[below].function == frame.function &&
                        in_sdl_library(sample.chain[below].library)) {
                        library = sample.chain[below].library;
                        break;
                    }
                calls[{library, frame.function}] += weight;
            }
            break;
        }
    }
    profile.seconds = total / 1e9;
    // With no weight the divisions below would have no meaning, so the profile returns with its
    // share lists empty.
    if (!(total > 0.0))
        return profile;
    profile.whole_chains = whole / total;
    for (auto &[key, share] : functions) {
        share.library = key.first;
        share.function = key.second;
        share.self /= total;
        share.inclusive /= total;
        // A function that was never the leaf is dropped here, even if its inclusive share is
        // large, as main's may be.
        if (share.self > 0.0)
            profile.functions.push_back(share);
    }
    sort_dearest(&profile.functions, &NativeFunctionShare::self);
    // Cutting after the sort keeps the functions with the largest self shares. A negative limit
    // keeps them all.
    if (profile_functions >= 0 && profile.functions.size() > static_cast<size_t>(profile_functions))
        profile.functions.resize(static_cast<size_t>(profile_functions));
    for (const auto &[library, weight] : libraries)
        profile.libraries.push_back({library, weight / total});
    sort_dearest(&profile.libraries, &NativeLibraryShare::self);
    for (const auto &[key, weight] : calls)
        profile.sdl_calls.push_back({key.second, key.first, weight / total});
    sort_dearest(&profile.sdl_calls, &NativeSdlCall::inclusive);
    // Shares are of the total weight, not of the short chains alone. The inclusive figure is not
    // computed for these and stays zero.
    for (const auto &[key, weight] : shorts)
        profile.short_chains.push_back({key.second, key.first, weight / total, 0.0});
    sort_dearest(&profile.short_chains, &NativeFunctionShare::self);
    // Only the three dearest leaves are reported; whole_chains still tells how much weight reached
    // main.
    if (profile.short_chains.size() > 3)
        profile.short_chains.resize(3);
    return profile;
}

} // namespace sweep
