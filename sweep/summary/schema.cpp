// The table of the context's fields in summary.json: the machine's and
// the sweep's facts, and the settings' rows.
#include "sweep/summary/schema.h"

namespace sweep {

const char *const summary_schema = "spritebench-sweep-summary";

namespace {

// A field that is no setting: only its place in the context.
template <typename T> ContextMember<T> fact(T &(*in_context)(SweepContext &))
{
    return {in_context, nullptr};
}

} // namespace

const std::vector<ContextField> &context_fields()
{
    // Lambdas written with a leading + become the plain function pointers
    // the members hold.
    static const std::vector<ContextField> fields = [] {
        std::vector<ContextField> rows = {
            {"tool", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.tool; })},
            {"hostname", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.machine.hostname; })},
            {"cpu_model", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.machine.cpu_model; })},
            {"cores", 3, false, Unset::written, fact(+[](SweepContext &c) -> long & { return c.machine.cores; })},
            // Written where the sweep's CPU affinity left out some of the machine's cores.
            {"cores_online", 3, true, Unset::left_out,
             fact(+[](SweepContext &c) -> long & { return c.machine.cores_online; })},
            {"os", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.machine.os; })},
            {"kernel", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.machine.kernel; })},
            {"machine", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.machine.machine; })},
            {"trace", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.trace; })},
            {"benchmark", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.benchmark; })},
            {"image", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.image; })},
            {"probe", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.probe; })},
            {"inherited_ld_library_path", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.inherited_ld_library_path; })},
            {"started", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.started; })},
            {"finished", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::string & { return c.finished; })},
            {"interrupted", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> bool & { return c.interrupted; })},
            {"warnings", 3, false, Unset::written,
             fact(+[](SweepContext &c) -> std::vector<std::string> & { return c.warnings; })},
        };
        // Each setting's row, under its field's name.
#define SPRITEBENCH_SETTING_ROW(type, name, default_value, since, presence, unset) \
    rows.push_back({#name, since, Presence::presence == Presence::optional, Unset::unset, \
                    ContextMember<type>{+[](SweepContext &c) -> type & { return c.name; }, \
                                        +[](const SweepSettings &s) -> const type * { return &s.name; }}});
        SPRITEBENCH_SWEEP_SETTINGS(SPRITEBENCH_SETTING_ROW)
#undef SPRITEBENCH_SETTING_ROW
        return rows;
    }();
    return fields;
}

} // namespace sweep
