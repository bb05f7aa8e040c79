// Parsing callgrind's output format: header lines, compressed names, cost
// lines and the call lines whose following cost line is inclusive, the
// call's cost.
#include "sweep/counted/callgrind_file.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// Gives the place as name:line. Being noreturn, it lets callers carry on after the check without a
// return of their own.
[[noreturn]] void malformed(const std::string &name, int line, const std::string &what)
{
    throw Error(name + ":" + std::to_string(line) + ": not a callgrind output file (" + what + ")");
}

bool starts_with(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

/*
 * Names may be compressed: "(12) name" defines number 12, "(12)" alone
 * refers to it later. Objects, files and functions have a table each.
 */
class NameTable {
public:
    // Text without an opening parenthesis is returned as it is and not recorded. "(12) main"
    // stores and returns main; a later "(12)", even with spaces after it, returns main again.
    // Defining a number a second time replaces its name.
    std::string resolve(const std::string &text, const std::string &name, int line)
    {
        if (text.empty() || text[0] != '(')
            return text;
        std::size_t close = text.find(')');
        if (close == std::string::npos)
            malformed(name, line, "a compressed name without ')'");
        std::string id = text.substr(1, close - 1);
        std::size_t rest = text.find_first_not_of(' ', close + 1);
        if (rest == std::string::npos) {
            auto found = names_.find(id);
            if (found == names_.end())
                malformed(name, line, "the compressed name (" + id + ") is used before it is defined");
            return found->second;
        }
        names_[id] = text.substr(rest);
        return names_[id];
    }

private:
    // Keyed by the text between the parentheses, which is never converted to a number.
    std::map<std::string, std::string> names_;
};

// Splits a line of numbers; false when a field is not a number.
bool numbers_of(const std::string &text, std::vector<std::uint64_t> *values)
{
    std::istringstream in(text);
    std::string field;
    values->clear();
    while (in >> field) {
        char *end = nullptr;
        // Base 0 lets hexadecimal fields through, so 0x1f reads as 31. The minus sign is refused
        // separately because strtoull accepts it and wraps the value round to a huge one.
        unsigned long long value = std::strtoull(field.c_str(), &end, 0);
        if (*end != '\0' || field[0] == '-')
            return false;
        values->push_back(value);
    }
    return true;
}

// Besides digits, a position may be written relative to the previous line's: +3, -2, or * for the
// same one. The line must not be empty.
bool is_cost_line(const std::string &line)
{
    char c = line[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*';
}

// The costs of a cost line: the fields after the position columns.
std::vector<std::uint64_t> costs_of(const std::string &line, std::size_t positions, std::size_t events,
                                    const std::string &name, int number)
{
    std::istringstream in(line);
    std::string field;
    // The position columns are skipped unread, since +3 or * would not pass as plain numbers.
    for (std::size_t i = 0; i < positions; ++i)
        in >> field;
    std::string rest;
    std::getline(in, rest);
    std::vector<std::uint64_t> costs;
    if (!numbers_of(rest, &costs) || costs.size() > events)
        malformed(name, number, "a cost line that is not numbers, one per event");
    // Trailing costs may be left out and count as zero: with one position column and three events,
    // "16 20 5" gives 20, 5, 0.
    costs.resize(events, 0);
    return costs;
}

void add(std::vector<std::uint64_t> *sum, const std::vector<std::uint64_t> &costs)
{
    // Lets a sum start out empty, as a new call's does, and take its length from the first costs
    // added.
    sum->resize(costs.size(), 0);
    for (std::size_t i = 0; i < costs.size(); ++i)
        (*sum)[i] += costs[i];
}

} // namespace

// Works as a state machine over the lines: fn= selects the function that costs go to, cob= and
// cfn= name a call's target, and calls= makes the next cost line that call's. Names resolve
// through tables that fill as the text is read, so lines must be taken in order.
CallgrindFile parse_callgrind_file(const std::string &text, const std::string &name)
{
    CallgrindFile file;
    NameTable objects, files, functions;
    // Both indexes map to places in the result's vectors. The object is part of each key, so
    // functions of one name in two objects stay apart.
    std::map<std::pair<std::string, std::string>, std::size_t> function_index;
    std::map<std::tuple<std::size_t, std::string, std::string>, std::size_t> call_index;
    // One column holds until a positions line says otherwise; "positions: instr line" makes it
    // two.
    std::size_t positions = 1;
    std::string object;
    // The next call's target: its object (the caller's unless cob= names
    // one), its function and how many times it was called.
    std::string called_object, called_function;
    std::uint64_t call_count = 0;
    std::size_t current = SIZE_MAX; // the function cost lines belong to
    bool call_pending = false, jump_pending = false, seen_events = false, seen_format = false;
    bool seen_summary = false;

    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Done before the empty check, so a line holding just a carriage return counts as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] == '#') {
            seen_format = seen_format || starts_with(line, "# callgrind format");
            continue;
        }
        if (is_cost_line(line)) {
            if (!seen_events)
                malformed(name, number, "a cost line before the events line");
            std::vector<std::uint64_t> costs = costs_of(line, positions, file.events.size(), name, number);
            // The line after a jump gives its source position, not a cost, so it is consumed
            // without touching any function.
            if (jump_pending) {
                jump_pending = false;
                continue;
            }
            if (current == SIZE_MAX)
                malformed(name, number, "a cost line outside any function");
            FunctionCosts &function = file.functions[current];
            // A call's cost goes to the caller's inclusive sum but not to self. An own line of 100
            // and a call of 400 leave self at 100 and inclusive at 500.
            if (!call_pending)
                add(&function.self, costs);
            add(&function.inclusive, costs);
            if (call_pending && !called_function.empty()) {
                std::string target_object = called_object.empty() ? object : called_object;
                // The insert fails when this caller already has an entry for the target and then
                // yields the old index. Calls from two places, 3 times and 2 times, thus become
                // one entry of 5 calls with their costs summed.
                auto inserted = call_index.insert({{current, target_object, called_function}, file.calls.size()});
                if (inserted.second)
                    file.calls.push_back({current, called_function, target_object, 0, {}});
                CallCosts &call = file.calls[inserted.first->second];
                call.calls += call_count;
                add(&call.inclusive, costs);
            }
            // The target is dropped once used; otherwise a cob= would carry over to a later call
            // that leaves its object out.
            if (call_pending) {
                called_object.clear();
                called_function.clear();
            }
            call_pending = false;
            continue;
        }
        std::size_t equals = line.find('=');
        std::size_t colon = line.find(':');
        // Whichever sign comes first decides the kind of line. "fn=(3) ns::run" is a name line
        // despite its colons, and "cmd: ./x --a=b" is a header despite its equals sign.
        if (equals != std::string::npos && (colon == std::string::npos || equals < colon)) {
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            if (key == "ob") {
                object = objects.resolve(value, name, number);
            } else if (key == "cob") {
                called_object = objects.resolve(value, name, number);
            } else if (key == "fl" || key == "fi" || key == "fe" || key == "cfi" || key == "cfl") {
                // The file name itself is not kept; resolving it still refuses a malformed or
                // undefined one.
                files.resolve(value, name, number);
            } else if (key == "fn") {
                std::string function = functions.resolve(value, name, number);
                // A function's costs may be spread over several fn= blocks; a repeated one finds
                // its first entry and adds to it.
                auto inserted = function_index.insert({{object, function}, file.functions.size()});
                if (inserted.second) {
                    FunctionCosts costs;
                    costs.function = function;
                    costs.object = object;
                    costs.self.assign(file.events.size(), 0);
                    costs.inclusive.assign(file.events.size(), 0);
                    file.functions.push_back(costs);
                }
                current = inserted.first->second;
                called_object.clear();
                called_function.clear();
            } else if (key == "cfn") {
                called_function = functions.resolve(value, name, number);
            } else if (key == "calls") {
                call_pending = true;
                // The value also holds the target's position, as in "5 120"; reading stops at the
                // space and gives 5.
                call_count = std::strtoull(value.c_str(), nullptr, 10);
            } else if (key == "jump" || key == "jcnd") {
                jump_pending = true;
            }
            continue;
        }
        if (colon == std::string::npos)
            malformed(name, number, "a line that is neither a header, a name nor costs");
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        // A value that is empty or all spaces becomes empty here, because npos as the length
        // erases everything.
        value.erase(0, value.find_first_not_of(' '));
        if (key == "events") {
            std::istringstream events(value);
            std::string event;
            while (events >> event)
                file.events.push_back(event);
            if (file.events.empty())
                malformed(name, number, "no events");
            seen_events = true;
        } else if (key == "positions") {
            std::istringstream columns(value);
            std::string column;
            positions = 0;
            while (columns >> column)
                ++positions;
        } else if (key == "summary" || (key == "totals" && !seen_summary)) {
            // callgrind's own total of the counted events; the totals line
            // adds what the dump request itself cost.
            if (!numbers_of(value, &file.totals))
                malformed(name, number, "totals that are not numbers");
            seen_summary = seen_summary || key == "summary";
        } else if (key == "cmd") {
            file.command = value;
        } else if (key == "thread") {
            char *end = nullptr;
            long thread = std::strtol(value.c_str(), &end, 10);
            // Comparing end with the start catches an empty value, which strtol reads as 0 without
            // complaint. The upper bound keeps the cast to int in range.
            if (end == value.c_str() || *end != '\0' || thread < 1 || thread > 100000)
                malformed(name, number, "a thread that is not a number from 1");
            file.thread = static_cast<int>(thread);
        } else if (key == "desc") {
            if (starts_with(value, "Trigger: "))
                file.trigger = value.substr(9);
            else if (value.find(" cache: ") != std::string::npos)
                file.cache_descriptions.push_back(value);
        }
    }
    // A file with an events line is accepted even without the format line; this test just picks
    // the clearer message when both are absent.
    if (!seen_format && !seen_events)
        malformed(name, number, "no \"# callgrind format\" line and no events");
    if (!seen_events)
        malformed(name, number, "no events line");
    // Makes totals match the events one for one, with zeros where the file gave no number.
    file.totals.resize(file.events.size(), 0);
    return file;
}

CallgrindFile read_callgrind_file(const std::string &path)
{
    return parse_callgrind_file(read_file(path, largest_callgrind_bytes), path);
}

// Copies the text line by line, changing "calls=0 17" to "calls=1 17" and adding one note;
// everything else is kept byte for byte, line ends included.
std::string with_open_calls_counted(const std::string &text)
{
    std::string kept;
    kept.reserve(text.size() + 128);
    bool noted = false;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline gives npos, which is capped so that end becomes the text's
        // size. For "ab\ncd" the ends are 3 and then 5.
        std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        std::string_view line(text.data() + at, end - at);
        at = end;
        // After the opening comment lines, where KCachegrind looks for the format line.
        if (!noted && line[0] != '#') {
            kept += "# spritebench-sweep: the calls still open at the dump, calls=0 from callgrind, are written "
                    "calls=1\n";
            noted = true;
        }
        // The space is part of the match, so just a count of exactly zero is changed.
        if (line.substr(0, 8) == "calls=0 ") {
            kept += "calls=1 ";
            line.remove_prefix(8);
        }
        kept += line;
    }
    return kept;
}

// Looks the event up by name, since its column depends on the events line. An event that is not
// listed, or has no value at its place, gives 0, the same as a true count of zero.
std::uint64_t event_value(const std::vector<std::string> &events, const std::vector<std::uint64_t> &values,
                          const std::string &event)
{
    for (std::size_t i = 0; i < events.size() && i < values.size(); ++i)
        if (events[i] == event)
            return values[i];
    return 0;
}

} // namespace sweep
