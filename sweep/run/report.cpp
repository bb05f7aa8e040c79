// Parsing of the report lines that the benchmark writes into stdout.txt.
#include "sweep/run/report.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sweep {

// sscanf's return value says nothing about the literal text after the last
// conversion: %n at the end shows that the whole line was matched.
template <typename T> static bool whole_line_matches(const std::string &line, const char *format, T *value)
{
    int consumed = -1;
    return std::sscanf(line.c_str(), format, value, &consumed) == 1 && consumed == static_cast<int>(line.size());
}

BenchmarkReport parse_report(const std::string &text)
{
    BenchmarkReport report;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int depth = 0;
        double rate = 0.0;
        if (whole_line_matches(line, "Screen is at %d bits per pixel%n", &depth)) {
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
        } else if (whole_line_matches(line, "%lf frames per second%n", &rate)) {
            report.has_frame_rate = true;
            report.frame_rate = rate;
        }
    }
    return report;
}

bool operator==(const SurfaceReport &a, const SurfaceReport &b)
{
    return a.screen_depth == b.screen_depth && a.screen_in_video_memory == b.screen_in_video_memory &&
           a.double_buffered == b.double_buffered && a.sprite_in_video_memory == b.sprite_in_video_memory &&
           a.hardware_blit == b.hardware_blit && a.rle_blit == b.rle_blit;
}

std::string describe_surface(const SurfaceReport &surface)
{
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
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace sweep
