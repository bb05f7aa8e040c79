// Writing a validation's comparisons as a table and as JSON.
#include "sweep/validate/validation_output.h"

#include <fmt/format.h>

namespace sweep {

namespace {

// Both ends are inclusive, so a single differing pixel at (5,7) reads "x 5..5, y 7..7". A negative
// left stands for no rectangle, which is the case for equal images and also for images of
// different sizes, where compare_images sets none.
std::string region(const ImageDifference &difference)
{
    if (difference.left < 0)
        return "–";
    return fmt::format("x {}..{}, y {}..{}", difference.left, difference.right, difference.top, difference.bottom);
}

} // namespace

// Builds one Markdown row per comparison, in the order they were recorded. With no comparisons
// only the two header lines are returned.
std::string validation_table(const ValidationResults &results)
{
    std::string table = "| Configuration | Frame | Runtime | Against | Result | Differing pixels | Share % | "
                        "Largest difference | Where |\n"
                        "| --- | ---: | --- | --- | --- | ---: | ---: | ---: | --- |\n";
    for (const CaptureComparison &row : results.comparisons) {
        const ImageDifference &difference = row.difference;
        // figures fills the last four of the nine columns, including the separators between them.
        // A missing capture has no measurements, so it shows three dashes and puts its note under
        // Where; both branches must keep four cells or the row would shift.
        std::string figures = row.verdict == CaptureVerdict::missing
                                  ? "– | – | – | " + row.note
                                  : fmt::format("{} | {:.3f} | {} | {}", difference.differing_pixels,
                                                difference.pixels
                                                    ? 100.0 * static_cast<double>(difference.differing_pixels) /
                                                          static_cast<double>(difference.pixels)
                                                    : 0.0,
                                                difference.largest_difference, region(difference));
        table += fmt::format("| {} | {} | {} | {} | {} | {} |\n", row.configuration, row.frame, row.runtime,
                             row.reference, verdict_name(row.verdict), figures);
    }
    return table;
}

// Puts the settings and an explanation in front of the same table that run_validation prints to
// the terminal, so the file can be read by itself.
std::string validation_document(const ValidationResults &results)
{
    std::string frames;
    // The separator goes in front of every entry but the first, which is recognised by the string
    // still being empty: frames 1 and 60 give "1, 60". The runtimes below are joined in the same
    // way.
    for (std::uint64_t frame : results.frames)
        frames += (frames.empty() ? "" : ", ") + std::to_string(frame);
    std::string runtimes;
    for (const std::string &runtime : results.runtimes)
        runtimes += (runtimes.empty() ? "" : ", ") + runtime;
    return fmt::format("# spritebench validation\n\n"
                       "- Runtimes: {} (each compared with the first)\n"
                       "- Frames captured: {}\n"
                       "- Placement seed: {}\n\n"
                       "A pixel differs when any of its red, green and blue values differs; the largest "
                       "difference is over the three channels (0 to 255). Each configuration's directory holds "
                       "every runtime's captures and, where they differ, a difference image with the differing "
                       "pixels in red.\n\n",
                       runtimes, frames, results.placement_seed) +
           validation_table(results);
}

// Carries the same comparisons as the table, with numbers left as numbers and the share left out,
// since it follows from differing_pixels and pixels.
nlohmann::json validation_json(const ValidationResults &results)
{
    // Made an array explicitly: a default json value is null, and without comparisons the output
    // would then hold null instead of an empty list.
    nlohmann::json comparisons = nlohmann::json::array();
    for (const CaptureComparison &row : results.comparisons) {
        const ImageDifference &difference = row.difference;
        // These keys are in every entry. The note is included whatever the verdict, so a differing
        // row names its difference image here, which the table does not show.
        nlohmann::json entry = {
            {"configuration", row.configuration},
            {"directory", row.directory},
            {"frame", row.frame},
            {"reference", row.reference},
            {"runtime", row.runtime},
            {"result", verdict_name(row.verdict)},
            {"note", row.note},
        };
        // A missing capture was never measured, and its default zeros would read as a perfect
        // match. The four keys are therefore left out, and a reader has to look at result first.
        if (row.verdict != CaptureVerdict::missing) {
            entry["differing_pixels"] = difference.differing_pixels;
            entry["pixels"] = difference.pixels;
            entry["largest_difference"] = difference.largest_difference;
            // region is null when there is no rectangle, so the key is present in every measured
            // entry. Otherwise its four values are inclusive pixel coordinates, as in the table.
            entry["region"] = difference.left < 0 ? nlohmann::json()
                                                  : nlohmann::json{{"left", difference.left},
                                                                   {"top", difference.top},
                                                                   {"right", difference.right},
                                                                   {"bottom", difference.bottom}};
        }
        comparisons.push_back(entry);
    }
    // Each inner pair starts with a string, so the JSON library builds an object from this list
    // and not an array. The vectors of frames and runtimes become arrays in their own order, with
    // the reference runtime first.
    return {
        {"schema", "spritebench-sweep-validation"},
        {"schema_version", 1},
        {"placement_seed", results.placement_seed},
        {"frames", results.frames},
        {"runtimes", results.runtimes},
        {"comparisons", comparisons},
    };
}

} // namespace sweep
