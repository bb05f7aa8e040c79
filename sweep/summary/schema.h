// summary.json's schema, described once: its name, its version and what
// each version added, and the table of the context's fields (key, type,
// the version since which it is always written, optional or not) that
// both the writer and the strict reader iterate. The settings among them
// are the rows of sweep/model/settings.h, so that a setting goes from the
// command line to the context, the JSON and back through its one row.
#ifndef SPRITEBENCH_SWEEP_SUMMARY_SCHEMA_H
#define SPRITEBENCH_SWEEP_SUMMARY_SCHEMA_H

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sweep/model/context.h"
#include "sweep/model/settings.h"

namespace sweep {

extern const char *const summary_schema;

/*
 * The versions of summary.json, each read by this code:
 *   1  the cells, their runs and statistics;
 *   2  the cells' frame times and the placement seed;
 *   3  images as an axis (each cell's image, the list of images), each
 *      run's resource usage, and the whole context in every summary;
 *   4  each cell's measure: its runs, median, min, max and the rest are
 *      of it, the frame rate in a timed sweep, the estimated cycles a
 *      frame in a counted one (the leads of the table of measures), whose
 *      cells keep their virtual clock's frame rates
 *      under "virtual_fps";
 *   5  native counters of timed runs: their measures under "usage", and
 *      each cell's "native_events" and "native_absent" (why the others
 *      were left out).
 */
constexpr int summary_first_version = 1;
constexpr int summary_schema_version = 5;

// A key that no version requires: written only where it applies.
constexpr int never_required = INT_MAX;

/*
 * A key of summary.json beyond the context's plain fields: the document's,
 * the nested objects' of the context and the cells'. Its name and the
 * first version that always wrote it (never_required: optional in every
 * version); the writer writes it by name, and the strict reader requires
 * it from that version on. The measures' keys are their rows' names
 * (sweep/model/measures.h), the axes' their rows' (sweep/model/axes.h).
 */
struct SummaryKey {
    const char *name;
    int since = 1;
};

namespace keys {
namespace document {
inline constexpr SummaryKey schema{"schema"}, schema_version{"schema_version"}, version{"version", 3},
    context{"context", 3}, benchmarks{"benchmarks", 3}, images{"images", 3}, cells{"cells"};
}
// An entry of benchmarks or images; a program's says how it ran.
namespace file {
inline constexpr SummaryKey name{"name"}, path{"path", 3}, sha256{"sha256", 3}, program{"program", never_required},
    arguments{"arguments"}, directory{"directory"};
}
namespace until {
inline constexpr SummaryKey in_context{"until", never_required}, percent{"percent"}, looks{"looks"},
    rounds{"rounds"}, confidence{"confidence"};
}
namespace runtime {
inline constexpr SummaryKey in_context{"runtimes", 3}, name{"name"}, dir{"dir", 3}, library{"library", 3},
    version{"version", 3};
}
namespace driver {
inline constexpr SummaryKey in_context{"video_drivers", 3}, name{"name"}, sdl_driver{"sdl_driver", 3},
    display{"display", 3}, xvfb_screen{"xvfb_screen", 3};
}
inline constexpr SummaryKey environment{"environment", never_required};
namespace shard {
inline constexpr SummaryKey in_context{"shard", never_required}, index{"index"}, count{"count"};
}
// The context's counted object: how the runs were counted.
namespace counting {
inline constexpr SummaryKey in_context{"counted", never_required}, tool{"tool"}, warmup_frames{"warmup_frames"},
    frames{"frames"}, jobs{"jobs"}, cache{"cache"}, i1{"I1"}, d1{"D1"}, ll{"LL"},
    virtual_fps{"virtual_fps", never_required}, clock_start{"clock_start", never_required},
    threads{"threads", never_required}, estimated_cycles{"estimated_cycles"};
}
// Its cost model, when the sweep was given a calibration (--cost-model).
namespace cost_model {
inline constexpr SummaryKey in_counting{"cost_model", never_required}, name{"name"}, file{"file"},
    fitted{"fitted"}, machine{"machine"}, terms{"terms"}, weights{"weights"}, unit{"unit"}, error{"error"},
    fixed_error{"fixed_error"}, rms_percent{"rms_percent"}, worst_percent{"worst_percent"};
}
namespace cpus {
inline constexpr SummaryKey in_context{"cpus", never_required}, requested{"requested"}, pinned{"pinned"},
    used{"used"}, device_interrupts{"device_interrupts"}, load_before{"load_before"}, load_after{"load_after"},
    governors{"governors"};
}
namespace cell {
inline constexpr SummaryKey number{"cell"}, key{"key"}, status{"status"}, planned_runs{"planned_runs", 3},
    measure{"measure", 4}, runs{"runs"}, rounds{"rounds", 3}, outliers{"outliers"}, surface{"surface", 3},
    surface_varied{"surface_varied", 3}, failure{"failure", 3}, virtual_fps{"virtual_fps"}, median{"median"},
    min{"min"}, max{"max"}, q1{"q1"}, q3{"q3"}, iqr{"iqr"}, mad{"mad"}, mad_percent{"mad_percent"},
    frame_times{"frame_times", never_required}, frame_times_runs{"frame_times_runs", never_required},
    frame_time_trace{"frame_time_trace"}, frame_time_curve{"frame_time_curve"}, usage{"usage", 3},
    native_events{"native_events", 5}, native_absent{"native_absent", 5}, counted{"counted", never_required},
    profile{"profile"}, profile_libraries{"profile_libraries"}, sdl_calls{"sdl_calls", never_required},
    native_profile{"native_profile", never_required},
    native_profile_absent{"native_profile_absent", never_required};
}
namespace surface {
inline constexpr SummaryKey screen_depth{"screen_depth"}, screen_memory{"screen_memory"},
    double_buffered{"double_buffered"}, sprite_memory{"sprite_memory"}, hardware_blit{"hardware_blit"},
    rle_blit{"rle_blit"};
}
namespace failure {
inline constexpr SummaryKey reason{"reason"}, exit_status{"exit_status", 3}, signal{"signal", 3},
    timed_out{"timed_out", 3}, stderr_line{"stderr", 3};
}
// The trace's frame rate is under the frame-rate measure's name.
namespace trace {
inline constexpr SummaryKey run{"run"}, chosen{"chosen", 3}, ms{"ms"};
inline constexpr int rate_since = 3;
} // namespace trace
namespace usage {
inline constexpr SummaryKey runs{"runs"}, median{"median"};
}
// A cell's counted object: its counted measures' medians by name, and these.
namespace counted {
inline constexpr SummaryKey frames{"frames"}, runs{"runs"}, spread_percent{"spread_percent"}, flagged{"flagged"},
    files{"files"}, program{"program", never_required};
}
// An entry of profile, profile_libraries and sdl_calls, of the counted
// object and of the native profile.
namespace cost {
inline constexpr SummaryKey function{"function"}, library{"library"}, self{"self"}, inclusive{"inclusive"},
    calls{"calls"};
}
// A cell's native profile: the sampled run's shares of its samples, each
// list of entries of cost's keys (a short chain's share under its own).
namespace native {
inline constexpr SummaryKey sampler{"sampler"}, samples{"samples"}, seconds{"seconds"},
    whole_chains{"whole_chains"}, short_chains{"short_chains"}, program{"program"}, libraries{"libraries"},
    functions{"functions"}, sdl_calls{"sdl_calls"}, share{"share"};
}
} // namespace keys

/*
 * One field of the context of one type: where it lives in the context and,
 * for a setting, in the settings the options and the context share
 * (nullptr otherwise). An unsigned 0, an empty text or an absent optional
 * is "unset" (Unset, in sweep/model/settings.h, says how it is written).
 */
template <typename T> struct ContextMember {
    T &(*in_context)(SweepContext &);
    const T *(*in_settings)(const SweepSettings &) = nullptr;
};

struct ContextField {
    const char *key;
    int since;     // the first version that always wrote it
    bool optional; // may be missing from a summary of any version
    Unset unset;
    std::variant<ContextMember<std::string>, ContextMember<bool>, ContextMember<int>, ContextMember<long>,
                 ContextMember<double>, ContextMember<std::uint64_t>, ContextMember<std::vector<std::string>>,
                 ContextMember<std::optional<std::uint32_t>>>
        member;
};

// The context's plain fields, in the order they are written and read:
// the facts, then the settings.
const std::vector<ContextField> &context_fields();

} // namespace sweep

#endif
