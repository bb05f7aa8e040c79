// The table of the context's fields in summary.json, and the settings
// among them carried from the options.
#include "sweep/summary/schema.h"

namespace sweep {

const char *const summary_schema = "spritebench-sweep-summary";

namespace {

// A field that is no setting: only its place in the context.
template <typename T> ContextMember<T> fact(T &(*in_context)(SweepContext &))
{
    return {in_context, nullptr};
}

// A setting: its place in the context and in the options.
template <typename T>
ContextMember<T> setting(T &(*in_context)(SweepContext &), const T *(*in_options)(const SweepOptions &))
{
    return {in_context, in_options};
}

} // namespace

const std::vector<ContextField> &context_fields()
{
    // Lambdas written with a leading + become the plain function pointers
    // the members hold.
    static const std::vector<ContextField> fields = {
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
        {"command_line", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> std::vector<std::string> & { return c.command_line; },
             +[](const SweepOptions &o) { return &o.command_line; })},
        {"seed", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> std::uint64_t & { return c.seed; },
             +[](const SweepOptions &o) { return &o.seed; })},
        {"sequential", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> bool & { return c.sequential; },
             +[](const SweepOptions &o) { return &o.sequential; })},
        {"run_seconds", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> double & { return c.run_seconds; },
             +[](const SweepOptions &o) { return &o.run_seconds; })},
        {"warmups", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> int & { return c.warmups; },
             +[](const SweepOptions &o) { return &o.warmups; })},
        {"runs", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> int & { return c.runs; }, +[](const SweepOptions &o) { return &o.runs; })},
        {"timeout_seconds", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> double & { return c.timeout_seconds; },
             +[](const SweepOptions &o) { return &o.timeout_seconds; })},
        {"frame_times", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> bool & { return c.frame_times; },
             +[](const SweepOptions &o) { return &o.frame_times; })},
        {"trace", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.trace; })},
        {"stutter_ms", 3, false, Unset::written,
         setting(
             +[](SweepContext &c) -> double & { return c.stutter_ms; },
             +[](const SweepOptions &o) { return &o.stutter_ms; })},
        {"placement_seed", 3, false, Unset::null,
         setting(
             +[](SweepContext &c) -> std::optional<std::uint32_t> & { return c.placement_seed; },
             +[](const SweepOptions &o) { return &o.placement_seed; })},
        {"benchmark", 3, false, Unset::written,
         fact(+[](SweepContext &c) -> std::string & { return c.benchmark; })},
        {"image", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.image; })},
        {"probe", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.probe; })},
        {"inherited_ld_library_path", 3, false, Unset::written,
         fact(+[](SweepContext &c) -> std::string & { return c.inherited_ld_library_path; })},
        {"started", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.started; })},
        {"finished", 3, false, Unset::written, fact(+[](SweepContext &c) -> std::string & { return c.finished; })},
        {"interrupted", 3, false, Unset::written, fact(+[](SweepContext &c) -> bool & { return c.interrupted; })},
        {"warnings", 3, false, Unset::written,
         fact(+[](SweepContext &c) -> std::vector<std::string> & { return c.warnings; })},
        // Fixed work: older sweeps did not write it; null for timed runs.
        {"frames", 3, true, Unset::null,
         setting(
             +[](SweepContext &c) -> std::uint64_t & { return c.frames; },
             +[](const SweepOptions &o) { return &o.frames; })},
        // --input: written only when given.
        {"input", 3, true, Unset::left_out,
         setting(
             +[](SweepContext &c) -> std::string & { return c.input; },
             +[](const SweepOptions &o) { return &o.input; })},
    };
    return fields;
}

void copy_settings(const SweepOptions &options, SweepContext *context)
{
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                if (member.in_options)
                    member.in_context(*context) = *member.in_options(options);
            },
            field.member);
}

} // namespace sweep
