// The sweep's context in words: run length, cores, environment, clock and
// the measuring set-up.
#include "sweep/model/context.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace sweep {

// A negative milliseconds value asks for whole seconds: 0 seconds with -1 gives
// 1970-01-01T00:00:00Z, and with 7 it gives 1970-01-01T00:00:00.007Z. The fraction is padded to
// three digits, so 7 can't be read as seven tenths.
std::string iso_utc(long long seconds, int milliseconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    struct tm parts;
    gmtime_r(&time, &parts);
    char text[40];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    if (milliseconds >= 0)
        std::snprintf(text + length, sizeof text - length, ".%03dZ", milliseconds);
    else
        std::snprintf(text + length, sizeof text - length, "Z");
    return text;
}

// Reads the clock once and splits that reading, so the seconds and the fraction belong to the same
// moment: 1500 ms becomes second 1 and 500 ms.
std::string utc_timestamp()
{
    auto now = std::chrono::system_clock::now();
    long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return iso_utc(milliseconds / 1000, static_cast<int>(milliseconds % 1000));
}

std::string machine_name(const MachineFacts &machine)
{
    // With either part empty, joining the two yields the one that is known, without stray
    // brackets; with both empty the name is empty.
    if (machine.hostname.empty() || machine.cpu_model.empty())
        return machine.hostname + machine.cpu_model;
    return machine.hostname + " (" + machine.cpu_model + ")";
}

// Counted frames take precedence over a plain frame count, and that over time. The caller formats
// the seconds, which are used only when neither of the others applies.
std::string run_length_text(const SweepContext &context, const std::string &seconds)
{
    if (context.counted)
        return std::to_string(context.counted->warmup_frames) + " warm-up and " +
               std::to_string(context.counted->frames) + " counted frames";
    if (context.frames > 0)
        return std::to_string(context.frames) + " frames";
    return seconds + " s";
}

std::string cores_text(const MachineFacts &machine)
{
    std::string text = std::to_string(machine.cores);
    // The online count appears only when it is larger, as in "4 of 8"; otherwise the text is just
    // the number of cores.
    if (machine.cores_online > machine.cores)
        text += " of " + std::to_string(machine.cores_online);
    return text;
}

std::string environment_text(const SweepContext &context)
{
    std::string text;
    for (const auto &[name, value] : context.environment)
        text += (text.empty() ? "" : " ") + name + "=" + value;
    return text.empty() ? "none" : text;
}

std::string clock_text(const CountedFacts &counted)
{
    // A rate of 0 stands for the real clock, and clock_start is then ignored.
    if (counted.virtual_fps == 0)
        return "the real clock";
    std::string text = "a virtual clock of " + std::to_string(counted.virtual_fps) + " frames a second";
    if (counted.clock_start > 0) {
        std::time_t start = static_cast<std::time_t>(counted.clock_start);
        std::tm utc{};
        char moment[32];
        // The start is left out when the time can't be converted or formatted, and the text still
        // gives the frame rate.
        if (gmtime_r(&start, &utc) && std::strftime(moment, sizeof moment, "%Y-%m-%d %H:%M:%S UTC", &utc) > 0)
            text += std::string(" from ") + moment;
    }
    return text;
}

std::string threads_text(const CountedFacts &counted)
{
    return counted.threads == "main" ? "the main thread's (the others apart)" : "all together";
}

// Gives the facts as name and value pairs for setup_difference to match by name. Counted sweeps
// list frames, caches, clock and threads but not the machine, so two of them from different
// machines show no difference on that account. The "counting" fact is in both lists and tells the
// two kinds apart.
std::vector<SetupFact> measuring_setup(const SweepContext &context)
{
    if (context.counted) {
        const CountedFacts &counted = *context.counted;
        return {{"counting", "counted"},
                {"counted frames", std::to_string(counted.frames)},
                {"warm-up frames", std::to_string(counted.warmup_frames)},
                {"I1 cache", counted.i1},
                {"D1 cache", counted.d1},
                {"LL cache", counted.ll},
                {"clock", clock_text(counted)},
                {"threads counted", threads_text(counted)}};
    }
    const MachineFacts &machine = context.machine;
    std::ostringstream seconds;
    // A stream writes 2.5 as 2.5, where std::to_string would pad a floating-point value to
    // 2.500000.
    seconds << context.run_seconds;
    return {{"counting", "wall clock"},
            {"machine", machine_name(machine)},
            {"run length", run_length_text(context, seconds.str())}};
}

// Lists what differs, parted by "; ", and returns an empty string when the set-ups agree. With "
// to " as joining, counted frames of 100 and 200 read "counted frames 100 to 200".
std::string setup_difference(const std::vector<SetupFact> &before, const std::vector<SetupFact> &after,
                             const char *joining)
{
    std::string text;
    auto value_in = [](const std::vector<SetupFact> &facts, const std::string &what) {
        for (const SetupFact &fact : facts)
            if (fact.what == what)
                return fact.value;
        // A fact that one side lacks reads "none", so comparing a wall-clock set-up with a counted
        // one also reports the facts found in only one of them.
        return std::string("none");
    };
    std::vector<std::string> names;
    // Collects each name once, those of before first and then those only after has, so the order
    // of the text is fixed. The loop goes over pointers to avoid copying both lists.
    for (const std::vector<SetupFact> *facts : {&before, &after})
        for (const SetupFact &fact : *facts)
            if (std::find(names.begin(), names.end(), fact.what) == names.end())
                names.push_back(fact.what);
    for (const std::string &what : names) {
        std::string from = value_in(before, what), to = value_in(after, what);
        if (from != to)
            text += (text.empty() ? "" : "; ") + what + " " + from + joining + to;
    }
    return text;
}

} // namespace sweep
