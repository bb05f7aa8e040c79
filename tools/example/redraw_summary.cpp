// Writes a sweep's outputs again from its summary.json, with the code of
// this tree: how sweep/example/ is drawn from a recorded sweep
// (tools/example/make-example.sh). runs.csv is left out: a summary keeps only the
// measured runs.
//   redraw_summary SUMMARY.json DIR
#include <cstdio>
#include <exception>
#include <string>

#include "sweep/summary/reader.h"
#include "sweep/error.h"
#include "sweep/outputs/outputs.h"
#include "sweep/results/results.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SUMMARY.json DIR\n", argv[0]);
        return 2;
    }
    try {
        sweep::SummaryFile summary = sweep::read_summary(argv[1]);
        const sweep::SweepResults no_runs;
        for (const sweep::OutputEntry &entry : sweep::sweep_outputs()) {
            if (entry.files.size() == 1 && entry.files.front() == "runs.csv")
                continue;
            sweep::OutputWritten written = entry.write(argv[2], no_runs, summary);
            if (!written.note.empty())
                std::fprintf(stderr, "redraw_summary: no %s: %s\n", entry.name, written.note.c_str());
        }
    } catch (const sweep::Error &error) {
        std::fprintf(stderr, "redraw_summary: %s\n", error.what());
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "redraw_summary: %s\n", error.what());
        return 2;
    }
    return 0;
}
