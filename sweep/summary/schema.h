// summary.json's schema, described once: its name, its version and what
// each version added, and the table of the context's fields (key, type,
// the version since which it is always written, optional or not) that
// both the writer and the strict reader iterate. The settings among them
// carry their option too, so that a setting goes from the command line to
// the context, the JSON and back through its one row.
#ifndef SPRITEBENCH_SWEEP_SUMMARY_SCHEMA_H
#define SPRITEBENCH_SWEEP_SUMMARY_SCHEMA_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/model/context.h"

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

// How a field's unset value is written: as it is, as null, or not at all.
enum class Unset { written, null, left_out };

/*
 * One field of the context of one type: where it lives in the context and,
 * for a setting, in the options the sweep was given (nullptr otherwise).
 * An unsigned 0, an empty text or an absent optional is "unset".
 */
template <typename T> struct ContextMember {
    T &(*in_context)(SweepContext &);
    const T *(*in_options)(const SweepOptions &) = nullptr;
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

// The context's plain fields, in the order they are written and read.
const std::vector<ContextField> &context_fields();

// Every setting of the table, from the options into the context.
void copy_settings(const SweepOptions &options, SweepContext *context);

} // namespace sweep

#endif
