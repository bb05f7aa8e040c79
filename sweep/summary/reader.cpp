// Reading a sweep's summary.json back, strictly, into the model of the
// sweep (SweepSummary): for compare and anything that redraws from a
// summary.
#include "sweep/summary/reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"
#include "sweep/summary/schema.h"
#include "sweep/text.h"

namespace sweep {

namespace {

/*
 * Strict reading: every key read must be there with its type, whole numbers
 * in range, words among the known ones. A fault throws Malformed with the
 * key's path ("cells[3].width"); read_summary adds the file's name.
 */
struct Malformed {
    // The key's path and the fault, without the file; summary_from_text catches it and puts the
    // file's path in front.
    std::string text;
};

// Shows a faulty value in a message. It is escaped before it is cut, and cut to 40 bytes plus
// "...", so that a whole array in the place of a number does not fill the message.
std::string value_text_of(const nlohmann::json &value)
{
    std::string text = escape_unprintable(value.dump());
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// An empty where stands for the document itself, so its members are named "cells" and not
// ".cells"; below it, "cells[3]" and "width" give "cells[3].width".
std::string at(const std::string &where, const std::string &key)
{
    return where.empty() ? key : where + "." + key;
}

std::string at(const std::string &where, const SummaryKey &key)
{
    return at(where, std::string(key.name));
}

// Can be nested for arrays in arrays: the first number of the third point of a list is
// item(item(list, 2), 0), or "list[2][0]".
std::string item(const std::string &where, size_t index)
{
    return fmt::format("{}[{}]", where, index);
}

// Keys a summary of this version must hold; keys only later versions
// always wrote may be missing from earlier ones.
class Reader {
public:
    // The version settles which keys may be missing. The static readers further down judge one
    // value already found, while find, get and the readers ending in _at also need the version, to
    // tell an old summary from a faulty one.
    explicit Reader(int version) : version_(version) {}
    int version() const { return version_; }

    // The member, or nullptr when it is missing and `since` is a later
    // version than the summary's.
    const nlohmann::json *find(const nlohmann::json &object, const std::string &where, const char *key,
                               int since = 1) const
    {
        // The caller should have passed object through Reader::object. On another type the lookup
        // finds nothing, and the message would call the key missing instead of naming the wrong
        // type.
        auto found = object.find(key);
        if (found != object.end())
            return &*found;
        // For a key with since 3, a summary of version 2 gets nullptr and one of version 3 or
        // later gets the fault. A since of INT_MAX is later than any version here and so makes a
        // key optional.
        if (version_ < since)
            return nullptr;
        throw Malformed{at(where, key) + " is missing"};
    }

    const nlohmann::json &get(const nlohmann::json &object, const std::string &where, const char *key) const
    {
        // since is 1 here, so for a version from 1 up find returns a member or throws, and the
        // pointer can be followed without a test.
        return *find(object, where, key);
    }

    static long long whole(const nlohmann::json &value, const std::string &where, long long low, long long high)
    {
        // The JSON library keeps signed and unsigned integers apart, hence the two halves. A
        // number written with a point, such as 3.0, is neither and is refused although its value
        // is whole.
        bool in_range = (value.is_number_integer() && value.get<long long>() >= low &&
                         value.get<long long>() <= high) ||
                        (value.is_number_unsigned() &&
                         value.get<unsigned long long>() <= static_cast<unsigned long long>(high));
        if (!in_range)
            throw Malformed{
                fmt::format("{}: {} is not a whole number from {} to {}", where, value_text_of(value), low, high)};
        return value.get<long long>();
    }

    static std::uint64_t unsigned_whole(const nlohmann::json &value, const std::string &where)
    {
        // Keeps the full 64 bits, which a trip through long long would not: counts above its
        // maximum are stored as unsigned by the JSON library and returned unchanged.
        if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<long long>() >= 0))
            throw Malformed{
                fmt::format("{}: {} is not a whole number from 0 to {}", where, value_text_of(value), UINT64_MAX)};
        return value.get<std::uint64_t>();
    }

    static double number(const nlohmann::json &value, const std::string &where, double low = -HUGE_VAL)
    {
        // The type is tested first because get<double> throws the library's own exception on, say,
        // a string. low itself is allowed, so a bound of 0.0 accepts 0; the default of minus
        // infinity means no bound, and the message then names none.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < low)
            throw Malformed{fmt::format("{}: {} is not a number{}", where, value_text_of(value),
                                        low > -HUGE_VAL ? fmt::format(" of {} or more", low) : "")};
        return value.get<double>();
    }

    static std::string text(const nlohmann::json &value, const std::string &where)
    {
        if (!value.is_string())
            throw Malformed{fmt::format("{}: {} is not a string", where, value_text_of(value))};
        return value.get<std::string>();
    }

    static bool boolean(const nlohmann::json &value, const std::string &where)
    {
        if (!value.is_boolean())
            throw Malformed{fmt::format("{}: {} is not true or false", where, value_text_of(value))};
        return value.get<bool>();
    }

    static const nlohmann::json &array(const nlohmann::json &value, const std::string &where)
    {
        if (!value.is_array())
            throw Malformed{where + " is not an array"};
        return value;
    }

    static const nlohmann::json &object(const nlohmann::json &value, const std::string &where)
    {
        if (!value.is_object())
            throw Malformed{where + " is not an object"};
        return value;
    }

    static std::string word(const nlohmann::json &value, const std::string &where,
                            const std::vector<std::string> &known)
    {
        std::string given = text(value, where);
        if (std::find(known.begin(), known.end(), given) == known.end()) {
            std::string words;
            // Joins the words as a sentence would: three become "a, b or c" and two "video or
            // system". The first word is tested before the last, so a list of one gets no "or".
            for (size_t i = 0; i < known.size(); ++i)
                words += (i == 0 ? "" : i + 1 == known.size() ? " or " : ", ") + known[i];
            throw Malformed{fmt::format("{}: \"{}\" is not {}", where, escape_unprintable(given), words)};
        }
        return given;
    }

    // Readers of a member by type; a member missing from a summary older
    // than `since` leaves *out as it is.
    void text_at(const nlohmann::json &object, const std::string &where, const char *key, std::string *out,
                 int since = 1) const
    {
        if (const nlohmann::json *value = find(object, where, key, since))
            *out = text(*value, at(where, key));
    }
    template <typename Int>
    void whole_at(const nlohmann::json &object, const std::string &where, const char *key, Int *out, long long low,
                  long long high, int since = 1) const
    {
        // The cast checks nothing, so a caller must pass bounds that fit Int. They are what keeps
        // the value from being cut.
        if (const nlohmann::json *value = find(object, where, key, since))
            *out = static_cast<Int>(whole(*value, at(where, key), low, high));
    }
    void number_at(const nlohmann::json &object, const std::string &where, const char *key, double *out,
                   int since = 1) const
    {
        if (const nlohmann::json *value = find(object, where, key, since))
            *out = number(*value, at(where, key));
    }
    void boolean_at(const nlohmann::json &object, const std::string &where, const char *key, bool *out,
                    int since = 1) const
    {
        if (const nlohmann::json *value = find(object, where, key, since))
            *out = boolean(*value, at(where, key));
    }
    // An array member, each element read by read_one(value, its path).
    template <typename T, typename ReadOne>
    void list_at(const nlohmann::json &object, const std::string &where, const char *key, std::vector<T> *out,
                 int since, ReadOne read_one) const
    {
        // A key missing from an older summary leaves *out alone, but an array that is there
        // replaces what *out held, even when the array is empty.
        const nlohmann::json *value = find(object, where, key, since);
        if (!value)
            return;
        const nlohmann::json &list = array(*value, at(where, key));
        out->clear();
        for (size_t i = 0; i < list.size(); ++i)
            out->push_back(read_one(list[i], item(at(where, key), i)));
    }
    void texts_at(const nlohmann::json &object, const std::string &where, const char *key,
                  std::vector<std::string> *out, int since = 1) const
    {
        list_at(object, where, key, out, since, text);
    }
    void numbers_at(const nlohmann::json &object, const std::string &where, const char *key,
                    std::vector<double> *out, int since = 1, double low = -HUGE_VAL) const
    {
        // number takes a third argument, the bound, that list_at does not know of, so it is
        // wrapped here; texts_at can pass text as it is.
        list_at(object, where, key, out, since,
                [low](const nlohmann::json &one, const std::string &one_at) { return number(one, one_at, low); });
    }

    // The same by a key of the schema, required from its version on.
    const nlohmann::json *find(const nlohmann::json &object, const std::string &where, const SummaryKey &key) const
    {
        return find(object, where, key.name, key.since);
    }
    const nlohmann::json &get(const nlohmann::json &object, const std::string &where, const SummaryKey &key) const
    {
        // Passes 1 instead of the key's own since: a key read with get must be there whatever the
        // summary's version. Where an older summary may lack the key, find has to be used and its
        // result tested.
        const nlohmann::json *found = find(object, where, key.name, 1);
        return *found;
    }
    void text_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key,
                 std::string *out) const
    {
        text_at(object, where, key.name, out, key.since);
    }
    template <typename Int>
    void whole_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key, Int *out,
                  long long low, long long high) const
    {
        whole_at(object, where, key.name, out, low, high, key.since);
    }
    void number_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key,
                   double *out) const
    {
        number_at(object, where, key.name, out, key.since);
    }
    void boolean_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key, bool *out) const
    {
        boolean_at(object, where, key.name, out, key.since);
    }
    void texts_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key,
                  std::vector<std::string> *out) const
    {
        texts_at(object, where, key.name, out, key.since);
    }
    void numbers_at(const nlohmann::json &object, const std::string &where, const SummaryKey &key,
                    std::vector<double> *out, double low = -HUGE_VAL) const
    {
        numbers_at(object, where, key.name, out, key.since, low);
    }

private:
    int version_;
};

// Each object of the array at list_at, with its own path ("runtimes[2]").
template <typename Read> void each_object(const nlohmann::json &list, const std::string &list_at, Read read)
{
    // Both the list and its elements are checked before read is called, so the callbacks can look
    // up members at once. They get the element's path to put before their own keys.
    Reader::array(list, list_at);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string one = item(list_at, i);
        read(Reader::object(list[i], one), one);
    }
}

// One field of the table by its type; whole numbers of the context are
// counts, from 0.
void read_field(const nlohmann::json &value, const std::string &where, std::string *out)
{
    *out = Reader::text(value, where);
}
void read_field(const nlohmann::json &value, const std::string &where, bool *out)
{
    *out = Reader::boolean(value, where);
}
void read_field(const nlohmann::json &value, const std::string &where, int *out)
{
    *out = static_cast<int>(Reader::whole(value, where, 0, INT_MAX));
}
// Kept to the range of int, since long has just 32 bits on some platforms.
void read_field(const nlohmann::json &value, const std::string &where, long *out)
{
    *out = static_cast<long>(Reader::whole(value, where, 0, INT_MAX));
}
void read_field(const nlohmann::json &value, const std::string &where, double *out)
{
    *out = Reader::number(value, where);
}
// A count of 64 bits goes through unsigned_whole, as the bounds of whole are long long.
void read_field(const nlohmann::json &value, const std::string &where, std::uint64_t *out)
{
    *out = Reader::unsigned_whole(value, where);
}
void read_field(const nlohmann::json &value, const std::string &where, std::vector<std::string> *out)
{
    // The list is checked before *out is cleared, so a value of the wrong type leaves *out as it
    // was. A fault in an element leaves it partly filled, but Malformed then ends the reading of
    // the summary.
    const nlohmann::json &list = Reader::array(value, where);
    out->clear();
    for (size_t i = 0; i < list.size(); ++i)
        out->push_back(Reader::text(list[i], item(where, i)));
}
void read_field(const nlohmann::json &value, const std::string &where, std::optional<std::uint32_t> *out)
{
    *out = static_cast<std::uint32_t>(Reader::whole(value, where, 0, UINT32_MAX));
}

// The context's plain fields through the schema's table: a field missing
// from a summary of its version or later is a fault, unless optional; one
// written as null when unset may be null.
void read_context_fields(const Reader &reader, const nlohmann::json &in, const std::string &where,
                         SweepContext *context)
{
    for (const ContextField &field : context_fields()) {
        // Giving INT_MAX for an optional field makes find return nullptr in place of throwing,
        // whatever the version. Other fields are missing without fault just in summaries older
        // than their since.
        const nlohmann::json *value = reader.find(in, where, field.key, field.optional ? INT_MAX : field.since);
        // A skipped field keeps the value SweepContext gave it. Null is accepted just for fields
        // the table marks so; elsewhere it goes on to read_field and is refused as the wrong type.
        if (!value || (field.unset == Unset::null && value->is_null()))
            continue;
        // The table's entry holds a typed member, and visiting it picks the read_field overload
        // for that type. A field of a new type therefore needs an overload above, or this does not
        // compile.
        std::visit(
            [&](const auto &member) { read_field(*value, at(where, field.key), &member.in_context(*context)); },
            field.member);
    }
}

// Everything the context held in every version is read as it came: the
// context of version 3 must hold all it writes.
SweepContext read_context(const Reader &reader, const nlohmann::json &document)
{
    SweepContext context;
    const nlohmann::json *found = reader.find(document, "", keys::document::context);
    // A summary from before the context's own version gives the default context; from that version
    // on, find throws when it is missing.
    if (!found)
        return context;
    const std::string where = keys::document::context.name;
    const nlohmann::json &in = Reader::object(*found, where);
    read_context_fields(reader, in, where, &context);
    // Optional in every version: written where --until added rounds.
    if (const nlohmann::json *until = reader.find(in, where, keys::until::in_context)) {
        const std::string until_at = at(where, keys::until::in_context);
        const nlohmann::json &facts = Reader::object(*until, until_at);
        UntilFacts read;
        // These keys are optional as a group but not one by one: once the block is there, each
        // member is looked up with its own since. The facts go into the context after the last
        // check has passed.
        reader.number_at(facts, until_at, keys::until::percent, &read.percent);
        reader.whole_at(facts, until_at, keys::until::looks, &read.looks, 1, INT_MAX);
        reader.whole_at(facts, until_at, keys::until::rounds, &read.rounds, 1, INT_MAX);
        reader.number_at(facts, until_at, keys::until::confidence, &read.confidence);
        // The confidence is a fraction, not a percentage: 0.95 and 0.99 pass, while 1.0 and 95 are
        // refused.
        if (!(read.confidence >= 0.95 && read.confidence < 1.0))
            throw Malformed{at(until_at, keys::until::confidence) + ": not a confidence from 0.95 to below 1"};
        context.until = read;
    }
    // Optional in every version: written where --env gave variables.
    if (const nlohmann::json *environment = reader.find(in, where, keys::environment)) {
        const std::string environment_at = at(where, keys::environment);
        // The variables' names are the object's keys, so they cannot come from the schema and are
        // walked as they are. The JSON library keeps an object sorted by key, so the variables
        // arrive in order of name, not in the order of the file.
        for (const auto &[name, value] : Reader::object(*environment, environment_at).items())
            context.environment.push_back({name, Reader::text(value, at(environment_at, name))});
    }

    if (const nlohmann::json *list = reader.find(in, where, keys::runtime::in_context))
        each_object(*list, at(where, keys::runtime::in_context),
                    [&](const nlohmann::json &entry, const std::string &one) {
                        RuntimeFacts runtime;
                        reader.text_at(entry, one, keys::runtime::name, &runtime.name);
                        reader.text_at(entry, one, keys::runtime::dir, &runtime.dir);
                        reader.text_at(entry, one, keys::runtime::library, &runtime.library);
                        reader.text_at(entry, one, keys::runtime::version, &runtime.version);
                        context.runtimes.push_back(runtime);
                    });
    if (const nlohmann::json *list = reader.find(in, where, keys::driver::in_context))
        each_object(*list, at(where, keys::driver::in_context),
                    [&](const nlohmann::json &entry, const std::string &one) {
                        DriverFacts driver;
                        // The name is checked against the known drivers before anything depends on
                        // it. Below, it decides whether a screen is read at all: for a driver
                        // other than xvfb, such a member is neither required nor looked at.
                        driver.name = Reader::word(reader.get(entry, one, keys::driver::name),
                                                   at(one, keys::driver::name), video_driver_names());
                        reader.text_at(entry, one, keys::driver::sdl_driver, &driver.sdl_driver);
                        reader.text_at(entry, one, keys::driver::display, &driver.display);
                        if (driver.name == "xvfb")
                            reader.text_at(entry, one, keys::driver::xvfb_screen, &driver.xvfb_screen);
                        context.video_drivers.push_back(driver);
                    });
    for (const Axis &row : axes()) {
        if (!row.context_key)
            continue;
        // Every context lists the axes' values from version 3 on; an axis added
        // later, from its own version.
        const nlohmann::json *list = reader.find(in, where, row.context_key, std::max(3, row.since_version));
        if (!list)
            continue;
        const std::string list_at = at(where, row.context_key);
        Reader::array(*list, list_at);
        std::vector<std::string> values;
        for (size_t i = 0; i < list->size(); ++i) {
            // The axis's parser takes text, so a whole number is turned back into text for it. The
            // type is still checked first: a string in a numeric axis's list is refused even if it
            // spells a number.
            std::string value = row.numeric
                                    ? std::to_string(Reader::whole((*list)[i], item(list_at, i), INT_MIN, INT_MAX))
                                    : Reader::text((*list)[i], item(list_at, i));
            // A fresh cell for each value, so that nothing an earlier value set can show in the
            // text of the next one.
            Cell scratch{};
            try {
                row.set(&scratch, value);
            } catch (const Error &error) {
                // The parser's Error knows nothing of the summary, so its words are wrapped with
                // the path of the element that caused it.
                throw Malformed{item(list_at, i) + ": " + error.what()};
            }
            // Stores the axis's own text for the parsed value instead of the text that was read,
            // so that the lists hold the spelling the axis gives its values.
            values.push_back(row.text(scratch));
        }
        context.axis_values.push_back({row.context_key, values});
    }
    // Counting and shards are optional in every version: older sweeps did
    // not write them.
    if (const nlohmann::json *shard = reader.find(in, where, keys::shard::in_context)) {
        const std::string shard_at = at(where, keys::shard::in_context);
        const nlohmann::json &shard_in = Reader::object(*shard, shard_at);
        // The count comes first because it is the upper bound of the index: with a count of 4, an
        // index of 5 is refused.
        context.shard_count = static_cast<int>(Reader::whole(reader.get(shard_in, shard_at, keys::shard::count),
                                                             at(shard_at, keys::shard::count), 1, 100000));
        context.shard_index = static_cast<int>(Reader::whole(reader.get(shard_in, shard_at, keys::shard::index),
                                                             at(shard_at, keys::shard::index), 1,
                                                             context.shard_count));
    }
    // A null counts as no counting, the same as a missing key. In both cases context.counted stays
    // unset, which is how a timed sweep shows.
    if (const nlohmann::json *counted = reader.find(in, where, keys::counting::in_context);
        counted && !counted->is_null()) {
        const std::string counted_at = at(where, keys::counting::in_context);
        const nlohmann::json &counted_in = Reader::object(*counted, counted_at);
        CountedFacts facts;
        // The members read with get are required of a block that is there, whatever its version.
        // Those looked up with find further down came later; when they are missing, facts keeps
        // its defaults.
        facts.warmup_frames = Reader::unsigned_whole(reader.get(counted_in, counted_at,
                                                                keys::counting::warmup_frames),
                                                     at(counted_at, keys::counting::warmup_frames));
        facts.frames = Reader::unsigned_whole(reader.get(counted_in, counted_at, keys::counting::frames),
                                              at(counted_at, keys::counting::frames));
        facts.jobs = static_cast<int>(Reader::whole(reader.get(counted_in, counted_at, keys::counting::jobs),
                                                    at(counted_at, keys::counting::jobs), 1, 1024));
        const std::string cache_at = at(counted_at, keys::counting::cache);
        const nlohmann::json &cache = Reader::object(reader.get(counted_in, counted_at, keys::counting::cache),
                                                     cache_at);
        reader.text_at(cache, cache_at, keys::counting::i1, &facts.i1);
        reader.text_at(cache, cache_at, keys::counting::d1, &facts.d1);
        reader.text_at(cache, cache_at, keys::counting::ll, &facts.ll);
        // Counted sweeps before the virtual clock did not write it.
        if (const nlohmann::json *fps = reader.find(counted_in, counted_at, keys::counting::virtual_fps);
            fps && !fps->is_null())
            facts.virtual_fps = static_cast<int>(
                Reader::whole(*fps, at(counted_at, keys::counting::virtual_fps), 1, 1000000));
        // Nor, before it started from a fixed moment and counted the main
        // thread apart, these two: their runs started from the real time and
        // counted every thread together.
        if (const nlohmann::json *start = reader.find(counted_in, counted_at, keys::counting::clock_start);
            start && !start->is_null())
            facts.clock_start = Reader::whole(*start, at(counted_at, keys::counting::clock_start), 1,
                                              16725225600LL);
        // A missing key leaves the default of CountedFacts, while a present one must be one of the
        // two words, so later code can compare against them without a third case.
        if (const nlohmann::json *threads = reader.find(counted_in, counted_at, keys::counting::threads)) {
            facts.threads = Reader::text(*threads, at(counted_at, keys::counting::threads));
            if (facts.threads != "main" && facts.threads != "all")
                throw Malformed{at(counted_at, keys::counting::threads) + ": \"" + facts.threads +
                                "\" is neither main nor all"};
        }
        // Only a sweep given a calibration (--cost-model) has one.
        namespace k = keys::cost_model;
        if (const nlohmann::json *model = reader.find(counted_in, counted_at, k::in_counting)) {
            const std::string model_at = at(counted_at, k::in_counting.name);
            const nlohmann::json &model_in = Reader::object(*model, model_at);
            CostModelFacts cost;
            reader.text_at(model_in, model_at, k::name, &cost.name);
            reader.text_at(model_in, model_at, k::file, &cost.file);
            reader.text_at(model_in, model_at, k::fitted, &cost.fitted);
            reader.text_at(model_in, model_at, k::machine, &cost.machine);
            reader.texts_at(model_in, model_at, k::terms, &cost.terms);
            // Goes by the key's name to pass a since of 1, so a model without weights is a fault
            // in any version. A weight below 0 is refused as well.
            reader.numbers_at(model_in, model_at, k::weights.name, &cost.weights, 1, 0.0);
            // Terms and weights are two lists matched by position, so three terms with two weights
            // would leave a term without its weight. The test has to follow both reads.
            if (cost.terms.size() != cost.weights.size())
                throw Malformed{at(model_at, k::weights.name) + " has " + std::to_string(cost.weights.size()) +
                                " values for " + std::to_string(cost.terms.size()) + " terms"};
            // Reads one pair of figures, the rms and the worst error in percent, from the object
            // at key. The model holds two such objects of the same shape, both required and
            // neither figure below 0.
            auto error_of = [&](const SummaryKey &key, double *rms, double *worst) {
                const std::string error_at = at(model_at, key.name);
                const nlohmann::json &error_in = Reader::object(reader.get(model_in, model_at, key), error_at);
                *rms = Reader::number(reader.get(error_in, error_at, k::rms_percent),
                                      at(error_at, k::rms_percent.name), 0.0);
                *worst = Reader::number(reader.get(error_in, error_at, k::worst_percent),
                                        at(error_at, k::worst_percent.name), 0.0);
            };
            error_of(k::error, &cost.rms_percent, &cost.worst_percent);
            error_of(k::fixed_error, &cost.fixed_rms_percent, &cost.fixed_worst_percent);
            facts.cost_model = cost;
        }
        // Stored once the whole block has been read, so the context never holds half of one.
        context.counted = facts;
    }
    // Optional in every version: a sweep stopped before its runs has none.
    if (const nlohmann::json *found_cpus = reader.find(in, where, keys::cpus::in_context)) {
        const std::string cpus_at = at(where, keys::cpus::in_context);
        const nlohmann::json &cpus_in = Reader::object(*found_cpus, cpus_at);
        CpuFacts cpus;
        // The key must be there but may be null, which leaves requested unset. That keeps "nothing
        // was asked for" apart from a summary that lost the key.
        const nlohmann::json &requested = reader.get(cpus_in, cpus_at, keys::cpus::requested);
        if (!requested.is_null())
            cpus.requested = Reader::text(requested, at(cpus_at, keys::cpus::requested));
        reader.boolean_at(cpus_in, cpus_at, keys::cpus::pinned, &cpus.pinned);
        reader.text_at(cpus_in, cpus_at, keys::cpus::used, &cpus.used);
        const std::string interrupts_at = at(cpus_at, keys::cpus::device_interrupts);
        // The cores are the keys of this object and stay text. The count's path ends in the core's
        // name, so a fault shows which core it belongs to.
        for (const auto &[core, count] :
             Reader::object(reader.get(cpus_in, cpus_at, keys::cpus::device_interrupts), interrupts_at).items())
            cpus.device_interrupts[core] = Reader::unsigned_whole(count, at(interrupts_at, core));
        reader.numbers_at(cpus_in, cpus_at, keys::cpus::load_before, &cpus.load_before);
        reader.numbers_at(cpus_in, cpus_at, keys::cpus::load_after, &cpus.load_after);
        const std::string governors_at = at(cpus_at, keys::cpus::governors);
        // Built like the interrupts above, with a string for each core; an empty object is
        // accepted and leaves the map empty.
        for (const auto &[core, governor] :
             Reader::object(reader.get(cpus_in, cpus_at, keys::cpus::governors), governors_at).items())
            cpus.governors[core] = Reader::text(governor, at(governors_at, core));
        context.cpus = cpus;
    }
    return context;
}

// The cell's axes through the table: each read by its type and checked by
// the axis's own parser, as its option would be. Before version 3 a
// summary has no image and need not name the benchmark: one of each.
Cell read_axes(const Reader &reader, const nlohmann::json &entry, const std::string &where)
{
    Cell cell{};
    for (const Axis &row : axes()) {
        std::vector<std::string> parts;
        bool absent = false;
        for (const SummaryField &field : row.fields) {
            // Presence is judged by the axis's version, not the key's: the fields of one axis came
            // together. In a summary of that version or later, a missing one throws in find.
            const nlohmann::json *value = reader.find(entry, where, field.key, row.since_version);
            if (!value) {
                absent = true;
                break;
            }
            // Numbers become text again because the axis parses text. The parts stay in the order
            // of row.fields, which joined_fields relies on to build what the parser expects.
            parts.push_back(field.whole_number
                                ? std::to_string(Reader::whole(*value, at(where, field.key), INT_MIN, INT_MAX))
                                : Reader::text(*value, at(where, field.key)));
        }
        // The axis keeps the value it has in an empty Cell, and the remaining axes are still read.
        if (absent)
            continue;
        try {
            row.set(&cell, joined_fields(row, parts));
        } catch (const Error &error) {
            // The parser judges the joined text and does not tell which part was wrong, so the
            // fault is reported at the axis's first key.
            throw Malformed{at(where, row.fields.front().key) + ": " + error.what()};
        }
        // An empty value passes the parser of some axes but would leave the cell without a name
        // for its setting. Axes that are named just when a sweep has several may be empty.
        if (row.text(cell).empty() && !row.named_when_several)
            throw Malformed{at(where, row.fields.front().key) + " is empty"};
    }
    return cell;
}

SurfaceReport read_surface(const Reader &reader, const nlohmann::json &in, const std::string &where)
{
    SurfaceReport surface;
    Reader::object(in, where);
    reader.whole_at(in, where, keys::surface::screen_depth, &surface.screen_depth, 0, 255);
    const std::vector<std::string> memories = {"video", "system"};
    // word has already refused anything but the two words, so a result other than "video" can only
    // be "system" and the comparison loses nothing.
    surface.screen_in_video_memory = Reader::word(reader.get(in, where, keys::surface::screen_memory),
                                                  at(where, keys::surface::screen_memory), memories) == "video";
    surface.sprite_in_video_memory = Reader::word(reader.get(in, where, keys::surface::sprite_memory),
                                                  at(where, keys::surface::sprite_memory), memories) == "video";
    reader.boolean_at(in, where, keys::surface::double_buffered, &surface.double_buffered);
    reader.boolean_at(in, where, keys::surface::hardware_blit, &surface.hardware_blit);
    reader.boolean_at(in, where, keys::surface::rle_blit, &surface.rle_blit);
    return surface;
}

RunFailure read_failure(const Reader &reader, const nlohmann::json &in, const std::string &where)
{
    RunFailure failure;
    Reader::object(in, where);
    reader.text_at(in, where, keys::failure::reason, &failure.reason);
    // Null leaves exit_status at its default, for a failure that has no status to give. A number
    // must fit the one byte that a process can exit with, so 256 is refused.
    if (const nlohmann::json *status = reader.find(in, where, keys::failure::exit_status);
        status && !status->is_null())
        failure.exit_status = static_cast<int>(
            Reader::whole(*status, at(where, keys::failure::exit_status), 0, 255));
    reader.whole_at(in, where, keys::failure::signal, &failure.signal, 0, 128);
    reader.boolean_at(in, where, keys::failure::timed_out, &failure.timed_out);
    reader.text_at(in, where, keys::failure::stderr_line, &failure.stderr_line);
    return failure;
}

void read_frame_times(const Reader &reader, const nlohmann::json &entry, const std::string &where,
                      CellOutcome *outcome)
{
    // Looked up in entry directly, not through reader.find, because frame times are optional in
    // every version. Without them the function returns here, and the trace and the curve, which
    // are required beside them, are not asked for.
    const nlohmann::json *times = entry.find(keys::cell::frame_times.name) == entry.end()
                                      ? nullptr
                                      : &entry.at(keys::cell::frame_times.name);
    if (!times)
        return;
    const std::string times_at = at(where, keys::cell::frame_times);
    Reader::object(*times, times_at);
    outcome->has_frame_times = true;
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        // A measure newer than the summary is skipped and its field in frame_times keeps the
        // default; into_frames puts a value into the field that belongs to the measure.
        if (const nlohmann::json *value = reader.find(*times, times_at, measure->name, measure->since_version))
            measure->into_frames(&outcome->frame_times, Reader::number(*value, at(times_at, measure->name), 0.0));
    }
    // Each run's frame-time figures, written from this version on; older
    // summaries have only the pooled ones, which compare --measure says.
    if (auto per_run = entry.find(keys::cell::frame_times_runs.name); per_run != entry.end()) {
        const std::string runs_at = at(where, keys::cell::frame_times_runs);
        Reader::object(*per_run, runs_at);
        for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
            std::vector<double> runs;
            reader.numbers_at(*per_run, runs_at, measure->name, &runs, measure->since_version, 0.0);
            // A run has one value of each measure, so the list must be as long as the frame rates.
            // These have to be in outcome already, which is why read_cell reads them before it
            // calls this.
            if (!runs.empty() && runs.size() != frame_rates(*outcome).size())
                throw Malformed{fmt::format("{}.{} has {} values for {} runs", runs_at, measure->name, runs.size(),
                                            frame_rates(*outcome).size())};
            // An empty list is not stored, so a measure found in outcome->measures by this path
            // has a value for each run.
            if (!runs.empty())
                outcome->measures[measure->name] = runs;
        }
    }
    const std::string trace_at = at(where, keys::cell::frame_time_trace);
    const nlohmann::json &trace = Reader::object(reader.get(entry, where, keys::cell::frame_time_trace), trace_at);
    const nlohmann::json &run = reader.get(trace, trace_at, keys::trace::run);
    // Version 2 counted the run from 0, and always had one.
    if (!run.is_null())
        outcome->trace_run = static_cast<int>(Reader::whole(run, at(trace_at, keys::trace::run), 0, INT_MAX)) +
                             (reader.version() < 3 ? 1 : 0);
    reader.text_at(trace, trace_at, keys::trace::chosen, &outcome->trace_chosen);
    const char *rate_key = frame_rate_measure().name;
    // Required from version 3 on; an older summary leaves trace_rate at its default.
    if (const nlohmann::json *rate = reader.find(trace, trace_at, rate_key, 3))
        outcome->trace_rate = Reader::number(*rate, at(trace_at, rate_key), 0.0);
    reader.numbers_at(trace, trace_at, keys::trace::ms, &outcome->frame_time_trace, 0.0);
    const std::string curve_at = at(where, keys::cell::frame_time_curve);
    const nlohmann::json &curve = Reader::array(reader.get(entry, where, keys::cell::frame_time_curve), curve_at);
    for (size_t i = 0; i < curve.size(); ++i) {
        const nlohmann::json &point = Reader::array(curve[i], item(curve_at, i));
        // The size is tested before the two elements are used. The points are kept in the order of
        // the file, and their order is not checked.
        if (point.size() != 2)
            throw Malformed{item(curve_at, i) + " is not [percent, milliseconds]"};
        outcome->frame_time_curve.push_back({Reader::number(point[0], item(item(curve_at, i), 0)),
                                             Reader::number(point[1], item(item(curve_at, i), 1))});
    }
}

void read_usage(const Reader &reader, const nlohmann::json &entry, const std::string &where, CellOutcome *outcome)
{
    const nlohmann::json *usage = reader.find(entry, where, keys::cell::usage);
    if (!usage)
        return;
    const std::string usage_at = at(where, keys::cell::usage);
    Reader::object(*usage, usage_at);
    // Unlike the frame times, a measure here is an object with its values under a key of its own,
    // so there is one more level in the path and one more check.
    for (const Measure *measure : measures_in(MeasureGroup::usage)) {
        const std::string one = at(usage_at, measure->name);
        const nlohmann::json *found = reader.find(*usage, usage_at, measure->name, measure->since_version);
        if (!found)
            continue;
        const nlohmann::json &values = Reader::object(*found, one);
        std::vector<double> runs;
        reader.numbers_at(values, one, keys::usage::runs, &runs, 0.0);
        // As with frame times, the length is compared with the frame rates, which read_cell has
        // read by now. An empty list passes: the measure was not taken in this cell.
        if (!runs.empty() && runs.size() != frame_rates(*outcome).size())
            throw Malformed{
                fmt::format("{}.runs has {} values for {} runs", one, runs.size(), frame_rates(*outcome).size())};
        if (!runs.empty())
            outcome->measures[measure->name] = runs;
    }
}

// A counted cell: its measures per run (also the table's per-run values),
// their median, spread and flag, its files, profile and libraries.
void read_counted(const Reader &reader, const nlohmann::json &entry, const std::string &where,
                  CellOutcome *outcome)
{
    const nlohmann::json *found = reader.find(entry, where, keys::cell::counted);
    if (!found)
        return;
    const std::string counted_at = at(where, keys::cell::counted);
    const nlohmann::json &in = Reader::object(*found, counted_at);
    CountedCell &counted = outcome->counted;
    outcome->has_counted = true;
    counted.frames = Reader::unsigned_whole(reader.get(in, counted_at, keys::counted::frames),
                                            at(counted_at, keys::counted::frames));
    const std::string runs_at = at(counted_at, keys::counted::runs);
    const nlohmann::json &runs = Reader::array(reader.get(in, counted_at, keys::counted::runs), runs_at);
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string one = item(runs_at, i);
        const nlohmann::json &run = Reader::object(runs[i], one);
        CountedMeasures measures;
        for (const Measure *row : measures_in(MeasureGroup::counted)) {
            // A measure the table marks optional may be missing in any version and then counts as
            // 0. The others are required, as the counted block itself is what came later.
            const nlohmann::json *value = reader.find(run, one, row->name, row->optional ? never_required : 1);
            // The table's row points at the field of CountedMeasures, so a measure added to the
            // table is read here without a change. The same row also gives the name under which
            // the value goes into outcome->measures.
            measures.*row->counted_field = value ? Reader::number(*value, at(one, row->name), 0.0) : 0.0;
            // Run by run, this builds lists in the same order as counted.each: element i of a
            // measure's list belongs to run i. The zero of a missing optional measure is added
            // too, as leaving it out would shift the later runs.
            outcome->measures[row->name].push_back(measures.*row->counted_field);
        }
        counted.each.push_back(measures);
    }
    // Taken from the list itself, so the count cannot disagree with the runs read.
    counted.runs = static_cast<int>(counted.each.size());
    for (const Measure *row : measures_in(MeasureGroup::counted)) {
        // The medians are read as written and not worked out again from the runs above, so a
        // difference between the two is not noticed here.
        const nlohmann::json *value = reader.find(in, counted_at, row->name, row->optional ? never_required : 1);
        counted.median.*row->counted_field = value ? Reader::number(*value, at(counted_at, row->name), 0.0) : 0.0;
    }
    counted.spread_percent = Reader::number(reader.get(in, counted_at, keys::counted::spread_percent),
                                            at(counted_at, keys::counted::spread_percent), 0.0);
    reader.boolean_at(in, counted_at, keys::counted::flagged, &counted.flagged);
    reader.texts_at(in, counted_at, keys::counted::files, &counted.files);
    // Counted sweeps before it did not name the program.
    if (const nlohmann::json *program = reader.find(in, counted_at, keys::counted::program);
        program && !program->is_null())
        counted.program = Reader::text(*program, at(counted_at, keys::counted::program));
    const std::string profile_at = at(where, keys::cell::profile);
    // The profile and the libraries stand in the cell, beside the counted block and not in it,
    // hence entry and where. A counted cell must have both, though either list may be empty.
    const nlohmann::json &profile = Reader::array(reader.get(entry, where, keys::cell::profile), profile_at);
    for (size_t i = 0; i < profile.size(); ++i) {
        const std::string one = item(profile_at, i);
        const nlohmann::json &function = Reader::object(profile[i], one);
        FunctionCost cost;
        reader.text_at(function, one, keys::cost::function, &cost.function);
        reader.text_at(function, one, keys::cost::library, &cost.library);
        // Costs may be 0 but not negative. Nothing here compares self with inclusive or adds the
        // functions up.
        cost.self = Reader::number(reader.get(function, one, keys::cost::self), at(one, keys::cost::self), 0.0);
        cost.inclusive = Reader::number(reader.get(function, one, keys::cost::inclusive),
                                        at(one, keys::cost::inclusive), 0.0);
        counted.profile.push_back(cost);
    }
    const std::string libraries_at = at(where, keys::cell::profile_libraries);
    const nlohmann::json &libraries = Reader::array(reader.get(entry, where, keys::cell::profile_libraries),
                                                    libraries_at);
    for (size_t i = 0; i < libraries.size(); ++i) {
        const std::string one = item(libraries_at, i);
        const nlohmann::json &library = Reader::object(libraries[i], one);
        LibraryCost cost;
        reader.text_at(library, one, keys::cost::library, &cost.library);
        cost.self = Reader::number(reader.get(library, one, keys::cost::self), at(one, keys::cost::self), 0.0);
        counted.libraries.push_back(cost);
    }
    // Counted sweeps before it did not list the SDL calls.
    const nlohmann::json *sdl_calls = reader.find(entry, where, keys::cell::sdl_calls);
    if (!sdl_calls)
        return;
    const std::string calls_at = at(where, keys::cell::sdl_calls);
    Reader::array(*sdl_calls, calls_at);
    for (size_t i = 0; i < sdl_calls->size(); ++i) {
        const std::string one = item(calls_at, i);
        const nlohmann::json &call = Reader::object((*sdl_calls)[i], one);
        SdlCallCost cost;
        reader.text_at(call, one, keys::cost::function, &cost.function);
        reader.text_at(call, one, keys::cost::library, &cost.library);
        cost.calls = Reader::number(reader.get(call, one, keys::cost::calls), at(one, keys::cost::calls), 0.0);
        cost.inclusive = Reader::number(reader.get(call, one, keys::cost::inclusive),
                                        at(one, keys::cost::inclusive), 0.0);
        counted.sdl_calls.push_back(cost);
    }
}

// Sweeps without --native-profile, and those before it, have none.
void read_native_profile(const Reader &reader, const nlohmann::json &entry, const std::string &where,
                         CellOutcome *outcome)
{
    namespace cost = keys::cost;
    namespace native = keys::native;
    // Read ahead of the profile, since the return below would otherwise skip it for a cell that
    // has none.
    reader.text_at(entry, where, keys::cell::native_profile_absent, &outcome->native_profile_absent);
    const nlohmann::json *found = reader.find(entry, where, keys::cell::native_profile);
    if (!found)
        return;
    const std::string profile_at = at(where, keys::cell::native_profile);
    const nlohmann::json &in = Reader::object(*found, profile_at);
    NativeProfile &profile = outcome->native_profile;
    outcome->has_native_profile = true;
    profile.samples = Reader::unsigned_whole(reader.get(in, profile_at, native::samples),
                                             at(profile_at, native::samples));
    profile.seconds = Reader::number(reader.get(in, profile_at, native::seconds), at(profile_at, native::seconds),
                                     0.0);
    // Shares are fractions of the whole, so 0 and 1 pass while 45, a percentage, is refused.
    // number checks the lower bound and the test below the upper one.
    auto share = [&](const nlohmann::json &object, const std::string &object_at, const SummaryKey &key) {
        double value = Reader::number(reader.get(object, object_at, key), at(object_at, key), 0.0);
        if (value > 1.0)
            throw Malformed{fmt::format("{}: {} is more than the whole (1)", at(object_at, key), value)};
        return value;
    };
    profile.whole_chains = share(in, profile_at, native::whole_chains);
    reader.text_at(in, profile_at, native::program, &profile.program);
    // Walks one required list of the profile. It repeats the work of each_object but finds the
    // list by its key first, so the four calls below say just what they do with an element.
    auto each = [&](const SummaryKey &key,
                    const std::function<void(const nlohmann::json &, const std::string &)> &read) {
        const std::string list_at = at(profile_at, key);
        const nlohmann::json &list = Reader::array(reader.get(in, profile_at, key), list_at);
        for (size_t i = 0; i < list.size(); ++i)
            read(Reader::object(list[i], item(list_at, i)), item(list_at, i));
    };
    each(native::libraries, [&](const nlohmann::json &one, const std::string &one_at) {
        NativeLibraryShare library;
        reader.text_at(one, one_at, cost::library, &library.library);
        library.self = share(one, one_at, cost::self);
        profile.libraries.push_back(library);
    });
    each(native::functions, [&](const nlohmann::json &one, const std::string &one_at) {
        NativeFunctionShare function;
        reader.text_at(one, one_at, cost::function, &function.function);
        reader.text_at(one, one_at, cost::library, &function.library);
        function.self = share(one, one_at, cost::self);
        function.inclusive = share(one, one_at, cost::inclusive);
        profile.functions.push_back(function);
    });
    // These entries reuse the function type, with their one share stored as self; inclusive is not
    // read and keeps its default.
    each(native::short_chains, [&](const nlohmann::json &one, const std::string &one_at) {
        NativeFunctionShare leaf;
        reader.text_at(one, one_at, cost::function, &leaf.function);
        reader.text_at(one, one_at, cost::library, &leaf.library);
        leaf.self = share(one, one_at, native::share);
        profile.short_chains.push_back(leaf);
    });
    each(native::sdl_calls, [&](const nlohmann::json &one, const std::string &one_at) {
        NativeSdlCall call;
        reader.text_at(one, one_at, cost::function, &call.function);
        reader.text_at(one, one_at, cost::library, &call.library);
        call.inclusive = share(one, one_at, cost::inclusive);
        profile.sdl_calls.push_back(call);
    });
}

CellOutcome read_cell(const Reader &reader, const nlohmann::json &entry, const std::string &where)
{
    Reader::object(entry, where);
    CellOutcome outcome;
    // The parts are read in an order that later ones depend on: the frame rates come before the
    // frame times and usage, whose lists are measured against them, and the counted block before
    // the last check, which compares with it.
    outcome.cell = read_axes(reader, entry, where);
    const CellStatus statuses[] = {CellStatus::ok, CellStatus::failed, CellStatus::incomplete};
    std::vector<std::string> status_names;
    // The names are built in the order of statuses, so that a position in one list is a position
    // in the other. A new status has to be added to that array to be accepted.
    for (CellStatus status : statuses)
        status_names.push_back(status_name(status));
    std::string status = Reader::word(reader.get(entry, where, keys::cell::status), at(where, keys::cell::status),
                                      status_names);
    // word has made sure the name is in the list, so the search cannot end past it, and its
    // position picks the status.
    outcome.status = statuses[std::find(status_names.begin(), status_names.end(), status) - status_names.begin()];
    // From version 4 a counted cell's runs are its counted lead measure's,
    // and its virtual frame rates are apart.
    const std::string timed = frame_rate_measure().name, counted = lead_measure(true).name;
    // A summary that does not name a measure is from before counted cells had their own, and its
    // runs are frame rates.
    std::string measure = timed;
    if (const nlohmann::json *named = reader.find(entry, where, keys::cell::measure))
        measure = Reader::word(*named, at(where, keys::cell::measure), {timed, counted});
    bool counted_runs = measure != timed;
    std::vector<double> values;
    std::vector<double> &rates = outcome.measures[timed];
    // The same key holds different things: frame rates in a timed cell, and the counted measure in
    // a counted one. The latter go to values for the check at the end, and rates is filled from
    // the virtual frame rates instead, so that it holds frame rates either way.
    reader.numbers_at(entry, where, keys::cell::runs, counted_runs ? &values : &rates, 0.0);
    if (counted_runs)
        reader.numbers_at(entry, where, keys::cell::virtual_fps, &rates, 0.0);
    reader.whole_at(entry, where, keys::cell::planned_runs, &outcome.planned_runs, 0, INT_MAX);
    if (const nlohmann::json *rounds = reader.find(entry, where, keys::cell::rounds)) {
        const std::string rounds_at = at(where, keys::cell::rounds);
        Reader::array(*rounds, rounds_at);
        // Round i belongs to run i, so the lists must be equally long. When the key is missing
        // from an older summary, outcome.rounds stays empty.
        if (rounds->size() != rates.size())
            throw Malformed{fmt::format("{} has {} rounds for {} runs", rounds_at, rounds->size(), rates.size())};
        std::set<long long> seen;
        for (size_t i = 0; i < rounds->size(); ++i) {
            long long round = Reader::whole((*rounds)[i], item(rounds_at, i), 0, INT_MAX);
            // insert reports whether the number was new. A round gives a cell one run at most, so
            // 0, 1, 1 is refused at its third element; gaps such as 0, 2 are accepted.
            if (!seen.insert(round).second)
                throw Malformed{fmt::format("{}: round {} appears twice", item(rounds_at, i), round)};
            outcome.rounds.push_back(static_cast<int>(round));
        }
    }
    // Missing in an older summary and null both mean that there was no failure, and
    // outcome.failure keeps its default.
    if (const nlohmann::json *failure = reader.find(entry, where, keys::cell::failure);
        failure && !failure->is_null())
        outcome.failure = read_failure(reader, *failure, at(where, keys::cell::failure));
    if (const nlohmann::json *surface = reader.find(entry, where, keys::cell::surface);
        surface && !surface->is_null()) {
        // The flag tells a surface that was reported from a default one, as the fields alone would
        // not.
        outcome.has_surface = true;
        outcome.surface = read_surface(reader, *surface, at(where, keys::cell::surface));
    }
    reader.boolean_at(entry, where, keys::cell::surface_varied, &outcome.surface_varied);
    // Worked out from the runs and not taken from the file, so the figures always fit the rates
    // that were read. It must come after both ways of filling rates.
    outcome.summary = summarize_runs(rates);
    read_frame_times(reader, entry, where, &outcome);
    read_usage(reader, entry, where, &outcome);
    reader.texts_at(entry, where, keys::cell::native_events, &outcome.native_events);
    reader.text_at(entry, where, keys::cell::native_absent, &outcome.native_absent);
    read_counted(reader, entry, where, &outcome);
    // The counted block does not hold the depth; it is taken from the cell's axes. It has to
    // follow read_counted, so that the counted cell is complete here.
    outcome.counted.depth = outcome.cell.depth;
    read_native_profile(reader, entry, where, &outcome);
    // The runs of a counted cell stand in the file twice, as its runs and inside the counted
    // block. They are compared exactly, in number, order and value, so a file changed in just one
    // of the places is refused.
    if (counted_runs && values != counted_lead_runs(outcome.counted))
        throw Malformed{fmt::format("{}.runs are not the {} of its counted runs", where, measure)};
    return outcome;
}

std::vector<Benchmark> read_files(const Reader &reader, const nlohmann::json &document, const SummaryKey &key)
{
    std::vector<Benchmark> files;
    // A summary from before the list existed gives no files. settle_named_axis accepts that as
    // long as the cells do not name several.
    const nlohmann::json *list = reader.find(document, "", key);
    if (!list)
        return files;
    each_object(*list, key.name, [&](const nlohmann::json &entry, const std::string &where) {
        Benchmark file;
        reader.text_at(entry, where, keys::file::name, &file.name);
        reader.text_at(entry, where, keys::file::path, &file.path);
        reader.text_at(entry, where, keys::file::sha256, &file.sha256);
        // Programs' entries only, and only since they recorded how they ran.
        if (const nlohmann::json *program = reader.find(entry, where, keys::file::program)) {
            const std::string program_at = at(where, keys::file::program);
            const nlohmann::json &how = Reader::object(*program, program_at);
            // The mere presence of the key makes the entry a program, so an empty argument list is
            // still one. Its arguments are required, and its directory may be null but not
            // missing.
            file.program = true;
            // read_field's overload for lists does the checking, so an argument that is not a
            // string is reported with its position.
            read_field(reader.get(how, program_at, keys::file::arguments), at(program_at, keys::file::arguments),
                       &file.arguments);
            const nlohmann::json &directory = reader.get(how, program_at, keys::file::directory);
            if (!directory.is_null())
                file.directory = Reader::text(directory, at(program_at, keys::file::directory));
        }
        files.push_back(file);
    });
    return files;
}

/*
 * A file-given axis (benchmark, image) whose cells share one value was a
 * sweep of one: its cells leave it out of their keys. Where the cells name
 * several, each must be one the summary lists.
 */
void settle_named_axis(SummaryFile *summary, AxisId id, const std::vector<Benchmark> &listed, const char *list)
{
    const Axis &row = axis(id);
    // Collects the distinct values: cells naming a, a, a give one, and cells naming a, b, a give
    // two. No cells at all give none and fall under the same branch as one.
    std::set<std::string> values;
    for (const CellOutcome &cell : summary->cells)
        values.insert(row.text(cell.cell));
    if (values.size() < 2) {
        // Blanking the value lets such a sweep be matched with another whose single benchmark or
        // image has a different name, since cell_key then does not tell them apart.
        for (CellOutcome &cell : summary->cells)
            row.set(&cell.cell, "");
        return;
    }
    for (size_t i = 0; i < summary->cells.size(); ++i) {
        std::string value = row.text(summary->cells[i].cell);
        // Compared by name alone. The search stops the reading at the first cell whose file is not
        // listed, and the message gives that cell's index.
        bool known = std::any_of(listed.begin(), listed.end(),
                                 [&](const Benchmark &file) { return file.name == value; });
        if (!known)
            throw Malformed{fmt::format("cells[{}].{}: \"{}\" is not among the {} the summary lists", i,
                                        row.fields.front().key, escape_unprintable(value), list)};
    }
}

SummaryFile summary_from(const std::string &path, const nlohmann::json &document)
{
    // The version is needed to make the reader that judges all other keys, so it is fetched
    // through a temporary reader of version 1. This key is required in any summary.
    long long version = Reader::whole(Reader(1).get(document, "", keys::document::schema_version),
                                      keys::document::schema_version.name, INT_MIN, INT_MAX);
    // Tested before anything else is read: a newer summary could use the same keys with another
    // meaning, and its faults would be reported in a misleading way.
    if (version < summary_first_version || version > summary_schema_version)
        throw Malformed{fmt::format("schema version {} is not one read here ({} to {})", version,
                                    summary_first_version, summary_schema_version)};
    Reader reader(static_cast<int>(version));
    SummaryFile summary;
    summary.path = path;
    summary.schema_version = reader.version();
    reader.text_at(document, "", keys::document::version, &summary.version);
    summary.context = read_context(reader, document);
    summary.benchmarks = read_files(reader, document, keys::document::benchmarks);
    summary.images = read_files(reader, document, keys::document::images);
    const nlohmann::json &cells = Reader::array(reader.get(document, "", keys::document::cells),
                                                keys::document::cells.name);
    for (size_t i = 0; i < cells.size(); ++i)
        summary.cells.push_back(read_cell(reader, cells[i], item(keys::document::cells.name, i)));
    // Has to run once all cells are in, as it compares them with one another, and before the keys
    // below are built, as it changes what goes into them.
    settle_named_axis(&summary, AxisId::benchmark, summary.benchmarks, keys::document::benchmarks.name);
    settle_named_axis(&summary, AxisId::image, summary.images, keys::document::images.name);
    std::map<std::string, size_t> first_of;
    for (size_t i = 0; i < summary.cells.size(); ++i) {
        std::string key = cell_key(summary.cells[i].cell);
        // emplace does not replace an entry, so on a repeat it points at the earlier cell, whose
        // index goes into the message. Cells with equal keys could not be told apart when
        // summaries are compared.
        auto found = first_of.emplace(key, i);
        if (!found.second)
            throw Malformed{fmt::format("cells[{}] has the configuration of cells[{}] ({})", i,
                                        found.first->second, escape_unprintable(key))};
    }
    return summary;
}

// A summary nests five levels deep; the parser recurses once per level, so
// a hostile file must be stopped before it is parsed.
const int deepest_nesting = 64;

// Counts open brackets in one pass without recursion, so its own stack use does not grow with the
// input. It does not judge whether the text is JSON; the parser does that afterwards.
void check_nesting(const std::string &path, const std::string &text)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is passed over, so the quote in "a\"[" does not end
            // the string and the bracket behind it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Counted before the comparison: 64 open brackets pass and the 65th is refused.
            if (++depth > deepest_nesting)
                throw Error(path + ": not a spritebench-sweep summary (nested more than " +
                            std::to_string(deepest_nesting) + " levels deep)");
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the depth below 0. That does no harm, as the parser
            // stops with an error at that bracket.
            --depth;
        }
    }
}

} // namespace

SummaryFile summary_from_text(const std::string &path, const std::string &text)
{
    // Must come before the parse, which is where deep nesting would use up the stack.
    check_nesting(path, text);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &failure) {
        // Gives the position alone and leaves out the library's message, which may quote the text
        // of the file.
        throw Error(path + ": not JSON (error at byte " + std::to_string(failure.byte) + ")");
    }
    // find is called on an object alone; for other documents end() stands in. The test below asks
    // for the type again before it follows the iterator, and a schema that is not a string is
    // simply unequal.
    auto schema = document.is_object() ? document.find(keys::document::schema.name) : document.end();
    if (!document.is_object() || schema == document.end() || *schema != summary_schema)
        throw Error(path + ": not a spritebench-sweep summary");
    try {
        return summary_from(path, document);
    } catch (const Malformed &failure) {
        throw Error(path + ": malformed summary: " + failure.text);
    } catch (const nlohmann::json::exception &) {
        // Not reached while the checks above hold; never the library's text.
        throw Error(path + ": malformed summary");
    }
}

SummaryFile read_summary(const std::string &path)
{
    // The size limit goes to read_file, so it applies before the text is scanned or parsed. The
    // path is passed on for the messages and for SummaryFile's own path.
    return summary_from_text(path, read_file(path, largest_summary_bytes));
}

} // namespace sweep
