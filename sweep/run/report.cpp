// Parsing of the report lines that the benchmark writes into stdout.txt.
#include "sweep/run/report.h"

#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "sweep/text.h"

namespace sweep {

// sscanf's return value says nothing about the literal text after the last
// conversion: %n at the end shows that the whole line was matched.
template <typename T> static bool whole_line_matches(const std::string &line, const char *format, T *value)
{
    // The %n is not counted in sscanf's result, so a line cut short after the number still returns
    // 1. What gives it away is consumed, which then keeps its -1. The format needs exactly one
    // conversion before the %n.
    int consumed = -1;
    return std::sscanf(line.c_str(), format, value, &consumed) == 1 && consumed == static_cast<int>(line.size());
}

namespace {

const std::string rate_suffix = " frames per second";

// The number in front of " frames per second", or nothing when the line
// is not a frame-rate line.
std::optional<std::string> rate_text(const std::string &line)
{
    // A line of the suffix alone has no number, hence <= and not <.
    if (line.size() <= rate_suffix.size() ||
        line.compare(line.size() - rate_suffix.size(), rate_suffix.size(), rate_suffix) != 0)
        return std::nullopt;
    std::string number = line.substr(0, line.size() - rate_suffix.size());
    // When only spaces stand before the suffix this erases everything, which the empty test below
    // catches.
    number.erase(0, number.find_first_not_of(' '));
    char *end = nullptr;
    std::strtod(number.c_str(), &end);
    // The whole text must parse, so "12x" is no rate. But strtod accepts "nan" and "inf", which
    // therefore go on to check_frame_rates and are reported as bad rates, not as missing ones.
    if (number.empty() || *end != '\0')
        return std::nullopt;
    return number;
}

void check_frame_rates(const std::vector<std::string> &rates, BenchmarkReport *report)
{
    if (rates.empty()) {
        report->problem = "no frame rate in the report";
        return;
    }
    if (rates.size() > 1) {
        report->problem = fmt::format("{} frame-rate lines in the report, where there is one", rates.size());
        return;
    }
    double rate = std::strtod(rates[0].c_str(), nullptr);
    // A rate of 1e400 overflows to infinity in strtod. The isfinite test is also what stops nan,
    // since nan < 0.0 is false.
    if (!std::isfinite(rate) || rate < 0.0) {
        report->problem = "frame rate \"" + escape_unprintable(rates[0]) +
                          "\" is not a finite number of 0 or more";
        return;
    }
    report->has_frame_rate = true;
    report->frame_rate = rate;
}

} // namespace

BenchmarkReport parse_report(const std::string &text)
{
    BenchmarkReport report;
    std::vector<std::string> rates;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline takes off only the '\n', and a '\r' left behind would defeat the exact
        // comparisons below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int depth = 0;
        std::optional<std::string> rate = rate_text(line);
        if (whole_line_matches(line, "Screen is at %d bits per pixel%n", &depth)) {
            // Only the depth line sets has_surface. The other surface lines set their flags
            // without it.
            report.has_surface = true;
            report.surface.screen_depth = depth;
        } else if (line == "Screen is in video memory") {
            report.surface.screen_in_video_memory = true;
        } else if (line == "Screen has double-buffering enabled") {
            report.surface.double_buffered = true;
        } else if (line == "Sprite is in video memory") {
            report.surface.sprite_in_video_memory = true;
        } else if (line == "Sprite blit uses hardware acceleration") {
            report.surface.hardware_blit = true;
        } else if (line == "Sprite blit uses RLE acceleration") {
            report.surface.rle_blit = true;
        } else if (rate) {
            // Collected rather than taken at once, so that a second rate is noticed after the loop
            // instead of replacing the first.
            rates.push_back(*rate);
        }
    }
    check_frame_rates(rates, &report);
    return report;
}

bool operator==(const SurfaceReport &a, const SurfaceReport &b)
{
    // Compares every field of SurfaceReport. A field added there must be added here too, or
    // reports that differ in it would count as equal.
    return a.screen_depth == b.screen_depth && a.screen_in_video_memory == b.screen_in_video_memory &&
           a.double_buffered == b.double_buffered && a.sprite_in_video_memory == b.sprite_in_video_memory &&
           a.hardware_blit == b.hardware_blit && a.rle_blit == b.rle_blit;
}

std::string describe_surface(const SurfaceReport &surface)
{
    // A 16-bit double-buffered screen in video memory, with its sprite there and hardware blits,
    // gives "16 bpp video dblbuf, sprite video, HW blit".
    std::string text = std::to_string(surface.screen_depth) + " bpp " +
                       (surface.screen_in_video_memory ? "video" : "sys");
    if (surface.double_buffered)
        text += " dblbuf";
    text += surface.sprite_in_video_memory ? ", sprite video" : ", sprite sys";
    if (surface.hardware_blit)
        text += ", HW blit";
    if (surface.rle_blit)
        text += ", RLE";
    return text;
}

std::string first_line(const std::string &text)
{
    // Without a '\n', find returns npos and substr takes the whole text.
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace sweep
