// The settings a sweep's summary records in its context (its run time,
// runs, seeds and the like), declared once: each row of the list below is
// a field of SweepSettings with its default and its entry in the summary.
// The options and the context both derive from SweepSettings, so that the
// sweep records its settings in one assignment, and the summary's writer
// and strict reader take them from the rows (sweep/summary/schema.h).
#ifndef SPRITEBENCH_SWEEP_MODEL_SETTINGS_H
#define SPRITEBENCH_SWEEP_MODEL_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sweep {

// How a field's unset value (0, an empty text or list, an absent optional)
// is written in summary.json: as it is, as null, or not at all.
enum class Unset { written, null, left_out };

// Whether a summary may lack a field: required from the version that
// first always wrote it, or optional in every version.
enum class Presence { required, optional };

/*
 * X(TYPE, NAME, DEFAULT, SINCE, PRESENCE, UNSET): the field NAME of TYPE,
 * DEFAULT where the command line leaves it; in the summary's context under
 * the key NAME, always written from schema version SINCE on,
 * Presence::PRESENCE and Unset::UNSET. A new key of an existing version is
 * optional (older summaries lack it), or comes with a new
 * summary_schema_version. Its option goes in sweep/commands/.
 */
#define SPRITEBENCH_SWEEP_SETTINGS(X) \
    /* The sweep's own command line. */ \
    X(std::vector<std::string>, command_line, {}, 3, required, written) \
    /* Of the run order. */ \
    X(std::uint64_t, seed, 0, 3, required, written) \
    X(bool, sequential, false, 3, required, written) \
    X(double, run_seconds, 2.0, 3, required, written) \
    X(int, warmups, 1, 3, required, written) \
    X(int, runs, 9, 3, required, written) \
    X(double, timeout_seconds, 5.0, 3, required, written) \
    /* Every run's frame times, through the probe. */ \
    X(bool, frame_times, false, 3, required, written) \
    /* A stutter is a frame longer than this many milliseconds; 0: twice its run's median. */ \
    X(double, stutter_ms, 0.0, 3, required, written) \
    /* The sprites' seed in every run, through the probe. */ \
    X(std::optional<std::uint32_t>, placement_seed, std::nullopt, 3, required, null) \
    /* Fixed work: every run ends after this many frames (0: after run_seconds); older sweeps lack it; */ \
    /* null in a timed sweep's summary. */ \
    X(std::uint64_t, frames, 0, 3, optional, null) \
    /* --input as given, "" for none: written only when given. */ \
    X(std::string, input, {}, 3, optional, left_out)

struct SweepSettings {
#define SPRITEBENCH_SETTING_FIELD(type, name, default_value, since, presence, unset) type name = default_value;
    SPRITEBENCH_SWEEP_SETTINGS(SPRITEBENCH_SETTING_FIELD)
#undef SPRITEBENCH_SETTING_FIELD
};

// Every setting unset (0, empty, absent): a context's, until a sweep
// records its own or a summary gives them.
inline SweepSettings unset_settings()
{
    SweepSettings settings;
#define SPRITEBENCH_SETTING_UNSET(type, name, default_value, since, presence, unset) settings.name = type{};
    SPRITEBENCH_SWEEP_SETTINGS(SPRITEBENCH_SETTING_UNSET)
#undef SPRITEBENCH_SETTING_UNSET
    return settings;
}

} // namespace sweep

#endif
