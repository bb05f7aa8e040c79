// Writing a validation's comparisons as a table and as JSON.
#include "sweep/validate/validation_output.h"

#include <fmt/format.h>

#include "sweep/model/context.h"

namespace sweep {

namespace {

// Formats the box around the differing pixels from its four stored bounds: left 3, right 10, top 0
// and bottom 4 give "x 3..10, y 0..4". A negative left stands for "no box" and gives a dash; the
// other three bounds are not tested.
std::string region(const ImageDifference &difference)
{
    if (difference.left < 0)
        return "–";
    return fmt::format("x {}..{}, y {}..{}", difference.left, difference.right, difference.top, difference.bottom);
}

} // namespace

// The header names ten columns and every row has to fill them: the outer format writes five cells,
// and the string in figures brings the other five with their separators. A column added to the
// header therefore needs a cell in both forms of figures.
std::string validation_table(const ValidationResults &results)
{
    std::string table =
        fmt::format("| Configuration | Frame | Runtime | Against | Result | Differing pixels | Share % | "
                    "Of them by at most {} | Largest difference | Where |\n"
                    "| --- | ---: | --- | --- | --- | ---: | ---: | ---: | ---: | --- |\n",
                    slight_difference);
    for (const CaptureComparison &row : results.comparisons) {
        const ImageDifference &difference = row.difference;
        // A missing capture has nothing measured, so four dashes stand in for the numbers and the
        // reason takes the last column, where a compared row has its region. The conditional also
        // keeps differing_percent from being called on a difference that was never filled in.
        std::string figures = row.verdict == CaptureVerdict::missing
                                  ? "– | – | – | – | " + row.note
                                  : fmt::format("{} | {:.3f} | {} | {} | {}", difference.differing_pixels,
                                                differing_percent(difference), difference.slight_pixels,
                                                difference.largest_difference, region(difference));
        table += fmt::format("| {} | {} | {} | {} | {} | {} |\n", row.configuration, row.frame, row.runtime,
                             row.reference, verdict_name(row.verdict), figures);
    }
    return table;
}

std::string verdict_table(const ValidationResults &results)
{
    std::string table = "| Configuration | Runtime | Against | Verdict | First differing frame | Share % | "
                        "Difference image |\n"
                        "| --- | --- | --- | --- | ---: | ---: | --- |\n";
    for (const RuntimeVerdict &verdict : results.verdicts) {
        // The dashes are what an identical verdict shows; the two branches below replace them for
        // the other results.
        std::string figures = "– | – | –";
        // The comparison's note has two meanings. For a differing frame it is the difference
        // image's name, which becomes a path relative to the output once the directory is put
        // before it; for a missing one it is the reason, printed in the same column without a
        // directory.
        if (verdict.result == RuntimeResult::differs)
            figures = fmt::format("{} | {:.3f} | {}/{}", verdict.first_frame,
                                  differing_percent(verdict.first.difference), verdict.directory,
                                  verdict.first.note);
        else if (verdict.result == RuntimeResult::missing)
            figures = fmt::format("no capture of frame {} | – | {}", verdict.first_frame, verdict.first.note);
        table += fmt::format("| {} | {} | {} | {} | {} |\n", verdict.configuration, verdict.runtime,
                             verdict.reference, result_name(verdict.result), figures);
    }
    return table;
}

// Each verdict adds one sentence ending in its own newline, so the result can be printed as it
// stands and is empty when there are no verdicts.
std::string verdict_lines(const ValidationResults &results)
{
    std::string lines;
    for (const RuntimeVerdict &verdict : results.verdicts) {
        // Bound for every verdict but read only in the differing case, since only there does the
        // first comparison hold measured figures.
        const ImageDifference &difference = verdict.first.difference;
        switch (verdict.result) {
        case RuntimeResult::identical:
            lines += fmt::format("{}: {} drew the same pixels as {} in all {} frames compared\n",
                                 verdict.configuration, verdict.runtime, verdict.reference,
                                 verdict.frames_compared);
            break;
        case RuntimeResult::differs:
            // The share and the two counts behind it are printed together: 12 differing pixels of
            // 4800 read "0.250 % of its pixels (12 of 4800)". The limit for a slight difference
            // comes from slight_difference, so the text follows that constant.
            lines +=
                fmt::format("{}: {} first differs from {} at frame {}: {:.3f} % of its pixels ({} of {}), {} "
                            "of them slightly (by at most {} of 255 in every channel); difference image {}/{}\n",
                            verdict.configuration, verdict.runtime, verdict.reference, verdict.first_frame,
                            differing_percent(difference), difference.differing_pixels, difference.pixels,
                            difference.slight_pixels, slight_difference, verdict.directory, verdict.first.note);
            break;
        case RuntimeResult::missing:
            lines += fmt::format("{}: {} against {}: no verdict from frame {} on: {}\n", verdict.configuration,
                                 verdict.runtime, verdict.reference, verdict.first_frame, verdict.first.note);
            break;
        }
    }
    return lines;
}

// A frame rate of 0 marks a validation without programs and gives an empty string, which
// validation_document uses to leave the line out. Otherwise the two clock fields are copied into a
// CountedFacts, whose other fields keep their defaults, because clock_text takes its facts in that
// form.
std::string program_clock(const ValidationResults &results)
{
    if (results.virtual_fps == 0)
        return "";
    CountedFacts clock;
    clock.virtual_fps = results.virtual_fps;
    clock.clock_start = results.clock_start;
    return clock_text(clock);
}

std::string validation_document(const ValidationResults &results)
{
    std::string frames;
    // The separator goes before each number, and the still empty string tells the first one apart:
    // frames 1 and 20 become "1, 20" with no trailing comma.
    for (std::uint64_t frame : results.frames)
        frames += (frames.empty() ? "" : ", ") + std::to_string(frame);
    std::string runtimes;
    for (const std::string &runtime : results.runtimes)
        runtimes += (runtimes.empty() ? "" : ", ") + runtime;
    // The two adjacent placeholders after the seed are optional list lines. Each brings its own
    // newline or is empty, so a missing input or clock leaves no blank line inside the Markdown
    // list. The tables are appended after formatting, verdicts before the full list.
    return fmt::format("# spritebench validation\n\n"
                       "- Runtimes: {} (each compared with the first)\n"
                       "- Frames captured: {}\n"
                       "- Placement seed: {}\n{}{}\n"
                       "A pixel differs when any of its red, green and blue values differs; the largest "
                       "difference is over the three channels (0 to 255). Each configuration's directory holds "
                       "every runtime's captures and, where they differ, a difference image with the differing "
                       "pixels in red.\n\n"
                       "## Verdicts\n\n"
                       "Per configuration and runtime: identical in every frame compared, or the first frame "
                       "that differs.\n\n",
                       runtimes, frames, results.placement_seed,
                       results.input.empty() ? "" : "- Input: `" + results.input + "`\n",
                       program_clock(results).empty() ? ""
                                                      : "- Programs' clock: " + program_clock(results) + "\n") +
           verdict_table(results) + "\n## Every frame compared\n\n" + validation_table(results);
}

// The two arrays treat absent values differently: a comparison without a capture lacks the figure
// keys altogether, while a verdict has the same keys every time and sets those that do not apply
// to null. Readers have to allow for both.
nlohmann::json validation_json(const ValidationResults &results)
{
    nlohmann::json comparisons = nlohmann::json::array();
    for (const CaptureComparison &row : results.comparisons) {
        const ImageDifference &difference = row.difference;
        // A brace list whose elements are all pairs starting with a string becomes a JSON object,
        // so every element here has to keep that shape; otherwise the library would build an
        // array.
        nlohmann::json entry = {
            {"configuration", row.configuration},
            {"directory", row.directory},
            {"frame", row.frame},
            {"reference", row.reference},
            {"runtime", row.runtime},
            {"result", verdict_name(row.verdict)},
            {"note", row.note},
        };
        // No percentage is stored here; a reader gets it from differing_pixels and pixels.
        if (row.verdict != CaptureVerdict::missing) {
            entry["differing_pixels"] = difference.differing_pixels;
            entry["slight_pixels"] = difference.slight_pixels;
            entry["pixels"] = difference.pixels;
            entry["largest_difference"] = difference.largest_difference;
            // A default-constructed json value is null, which here says that no pixels differ
            // enough to have a box, matching the dash of region().
            entry["region"] = difference.left < 0 ? nlohmann::json()
                                                  : nlohmann::json{{"left", difference.left},
                                                                   {"top", difference.top},
                                                                   {"right", difference.right},
                                                                   {"bottom", difference.bottom}};
        }
        comparisons.push_back(entry);
    }
    nlohmann::json verdicts = nlohmann::json::array();
    for (const RuntimeVerdict &verdict : results.verdicts) {
        bool differs = verdict.result == RuntimeResult::differs;
        const ImageDifference &difference = verdict.first.difference;
        // A first_frame of 0 means "none" and is written as null. A missing verdict keeps its
        // frame number but has null figures, and its reason goes into note. difference_image is
        // the bare file name, to be combined with directory.
        verdicts.push_back({
            {"configuration", verdict.configuration},
            {"directory", verdict.directory},
            {"reference", verdict.reference},
            {"runtime", verdict.runtime},
            {"result", result_name(verdict.result)},
            {"frames_compared", verdict.frames_compared},
            {"first_frame", verdict.first_frame ? nlohmann::json(verdict.first_frame) : nlohmann::json()},
            {"differing_pixels", differs ? nlohmann::json(difference.differing_pixels) : nlohmann::json()},
            {"pixels", differs ? nlohmann::json(difference.pixels) : nlohmann::json()},
            {"differing_percent", differs ? nlohmann::json(differing_percent(difference)) : nlohmann::json()},
            {"slight_pixels", differs ? nlohmann::json(difference.slight_pixels) : nlohmann::json()},
            {"difference_image", differs ? nlohmann::json(verdict.first.note) : nlohmann::json()},
            {"note", verdict.result == RuntimeResult::missing ? verdict.first.note : ""},
        });
    }
    // Input and clock are null rather than empty when the validation had none, so a reader can
    // test for them without knowing the sentinel values "" and 0.
    return {
        {"schema", "spritebench-sweep-validation"},
        {"schema_version", 2},
        {"placement_seed", results.placement_seed},
        {"frames", results.frames},
        {"runtimes", results.runtimes},
        {"input", results.input.empty() ? nlohmann::json() : nlohmann::json(results.input)},
        {"clock", results.virtual_fps > 0
                      ? nlohmann::json{{"virtual_fps", results.virtual_fps}, {"start", results.clock_start}}
                      : nlohmann::json()},
        {"verdicts", verdicts},
        {"comparisons", comparisons},
    };
}

} // namespace sweep
