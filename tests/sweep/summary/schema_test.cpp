// The schema's table of the context's fields, through the writer and the
// strict reader: every field comes back as it went, a field a version
// always wrote is required from that version on and not before, and a
// setting travels from its option to the context, the JSON and back.
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sweep/commands/command_line.h"
#include "sweep/error.h"
#include "sweep/summary/reader.h"
#include "sweep/summary/schema.h"
#include "sweep/summary/writer.h"
#include "tests/support/summary_support.h"

using namespace sweep;

namespace {

// A value of the field's type unlike its default, different per field.
void set_distinct(std::string *value, size_t index)
{
    *value = "value " + std::to_string(index);
}
void set_distinct(bool *value, size_t)
{
    *value = true;
}
template <typename Number> void set_distinct(Number *value, size_t index)
{
    *value = static_cast<Number>(index + 3);
}
void set_distinct(std::vector<std::string> *value, size_t index)
{
    *value = {"a" + std::to_string(index), "b"};
}
void set_distinct(std::optional<std::uint32_t> *value, size_t index)
{
    *value = static_cast<std::uint32_t>(index + 11);
}

std::string written(const SweepContext &context)
{
    SweepSummary summary = test_sweep({});
    summary.context = context;
    return summary_text(summary);
}

// Each field of the table, set, read back equal.
TEST(SummarySchema, EveryContextFieldComesBackAsItWent)
{
    SweepContext context = test_sweep({}).context;
    const std::vector<ContextField> &fields = context_fields();
    for (size_t i = 0; i < fields.size(); ++i)
        std::visit([&](const auto &member) { set_distinct(&member.in_context(context), i); }, fields[i].member);
    SweepContext read = summary_from_text("s.json", written(context)).context;
    for (const ContextField &field : fields)
        std::visit(
            [&](const auto &member) {
                EXPECT_EQ(member.in_context(read), member.in_context(context)) << field.key;
            },
            field.member);
}

// A row reaches a field no other row does: one pointing at another's
// field would write that field twice and leave its own unwritten.
TEST(SummarySchema, EachRowReachesAFieldOfItsOwn)
{
    SweepContext context;
    std::map<const void *, std::string> reached;
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                const void *place = &member.in_context(context);
                auto [earlier, added] = reached.emplace(place, field.key);
                EXPECT_TRUE(added) << field.key << " reaches the field of " << earlier->second;
            },
            field.member);
}

// The settings share their defaults with the options, but a summary of
// before the context gives none of them: each stays unset (0, empty), as
// the pages and compare expect of an older sweep.
TEST(SummarySchema, ASummaryWithoutAContextLeavesEverySettingUnset)
{
    nlohmann::json document = nlohmann::json::parse(written(test_sweep({}).context));
    document.erase("context");
    document["schema_version"] = 2;
    SweepContext read = summary_from_text("s.json", document.dump()).context;
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                using Value = std::decay_t<decltype(member.in_context(read))>;
                if (member.in_settings) {
                    EXPECT_EQ(member.in_context(read), Value{}) << field.key;
                }
            },
            field.member);
}

// A field no summary needs is optional in every version; any other is
// required from the version that always wrote it on, not in the one before.
TEST(SummarySchema, AFieldIsRequiredFromItsVersionOn)
{
    nlohmann::json document = nlohmann::json::parse(written(test_sweep({}).context));
    for (const ContextField &field : context_fields()) {
        nlohmann::json without = document;
        without["context"].erase(field.key);
        without["schema_version"] = field.since;
        if (field.optional) {
            EXPECT_NO_THROW(summary_from_text("s.json", without.dump())) << field.key;
            continue;
        }
        try {
            summary_from_text("s.json", without.dump());
            ADD_FAILURE() << field.key << " may be missing from version " << field.since;
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find("context." + std::string(field.key) + " is missing"),
                      std::string::npos)
                << error.what();
        }
        if (field.since > summary_first_version) {
            without["schema_version"] = field.since - 1;
            // Older versions hold less of everything: only this field's absence is at stake.
            EXPECT_NO_THROW(summary_from_text("s.json", without.dump())) << field.key;
        }
    }
}

/*
 * The keys beyond the context's plain fields, in the objects they sit in:
 * each is required from the version that always wrote it, by its path,
 * and may be missing from the version before.
 */
TEST(SummaryKeys, EachIsRequiredFromItsVersionOn)
{
    CellOutcome failed = test_outcome(test_cell(8, 100), {100.0, 110.0, 120.0}, CellStatus::failed);
    failed.failure = RunFailure{"exit status 2", 2, 0, false, ""};
    nlohmann::json document = nlohmann::json::parse(summary_text(test_sweep({failed})));
    struct Case {
        SummaryKey key;
        const char *parent; // a JSON pointer
        const char *path;
    };
    for (const Case &c :
         {Case{keys::document::images, "", "images"},
          Case{keys::file::sha256, "/benchmarks/0", "benchmarks[0].sha256"},
          Case{keys::runtime::dir, "/context/runtimes/0", "context.runtimes[0].dir"},
          Case{keys::driver::sdl_driver, "/context/video_drivers/0", "context.video_drivers[0].sdl_driver"},
          Case{keys::cell::status, "/cells/0", "cells[0].status"},
          Case{keys::cell::planned_runs, "/cells/0", "cells[0].planned_runs"},
          Case{keys::cell::rounds, "/cells/0", "cells[0].rounds"},
          Case{keys::cell::measure, "/cells/0", "cells[0].measure"},
          Case{keys::cell::usage, "/cells/0", "cells[0].usage"},
          Case{keys::cell::native_events, "/cells/0", "cells[0].native_events"},
          Case{keys::failure::exit_status, "/cells/0/failure", "cells[0].failure.exit_status"},
          Case{keys::failure::stderr_line, "/cells/0/failure", "cells[0].failure.stderr"}}) {
        nlohmann::json without = document;
        ASSERT_EQ(without[nlohmann::json::json_pointer(c.parent)].erase(c.key.name), 1u) << c.path;
        without["schema_version"] = c.key.since;
        try {
            summary_from_text("s.json", without.dump());
            ADD_FAILURE() << c.path << " may be missing from version " << c.key.since;
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find(std::string(c.path) + " is missing"), std::string::npos)
                << error.what();
        }
        if (c.key.since > summary_first_version) {
            without["schema_version"] = c.key.since - 1;
            EXPECT_NO_THROW(summary_from_text("s.json", without.dump())) << c.path;
        }
    }
}

// A value of the wrong type is refused, naming its key.
TEST(SummarySchema, AFieldOfAnotherTypeIsRefusedByItsKey)
{
    nlohmann::json document = nlohmann::json::parse(written(test_sweep({}).context));
    for (const ContextField &field : context_fields()) {
        nlohmann::json wrong = document;
        wrong["context"][field.key] = nlohmann::json::object({{"not", "this"}});
        try {
            summary_from_text("s.json", wrong.dump());
            ADD_FAILURE() << field.key << " read an object";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find("context." + std::string(field.key)), std::string::npos)
                << error.what();
        }
    }
}

// The settings the command line gave are the ones the summary gives back.
TEST(SummarySchema, SettingsTravelFromTheirOptionsToTheJsonAndBack)
{
    std::vector<std::string> arguments = {"spritebench-sweep",
                                          "--runs",
                                          "4",
                                          "--warmups",
                                          "2",
                                          "--seed",
                                          "77",
                                          "--sequential",
                                          "--frame-times",
                                          "--stutter-ms",
                                          "12.5",
                                          "--timeout",
                                          "7",
                                          "--placement-seed",
                                          "5",
                                          "--frames",
                                          "40"};
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    SweepOptions options = read_command_line(static_cast<int>(argv.size()), argv.data()).sweep;
    options.command_line = {"spritebench-sweep", "--runs", "4"};

    SweepContext context = test_sweep({}).context;
    static_cast<SweepSettings &>(context) = options;
    SweepContext read = summary_from_text("s.json", written(context)).context;
    int settings = 0;
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                if (!member.in_settings)
                    return;
                ++settings;
                EXPECT_EQ(member.in_context(read), *member.in_settings(options)) << field.key;
            },
            field.member);
    EXPECT_GT(settings, 0);
}

} // namespace
