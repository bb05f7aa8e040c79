// Writing a frame-time file as CSV.
#include "sweep/outputs/frame_csv.h"

#include <ostream>

#include <fmt/format.h>

#include "sweep/files.h"

namespace sweep {

// Turns a frame log's intervals into CSV text and sends it to a file or stream, summing whole
// nanoseconds so that rounding to milliseconds does not build up.
std::string frame_times_csv(const FrameLog &log)
{
    std::string csv = "frame,end_ms,interval_ms,counted\n";
    std::uint64_t end_ns = 0;
    for (size_t i = 0; i < log.intervals_ns.size(); ++i) {
        end_ns += log.intervals_ns[i];
        // Intervals of 20000000 and 16000000 ns give "2,20.000000,20.000000,0" and
        // "3,36.000000,16.000000,1".
        csv += fmt::format("{},{:.6f},{:.6f},{}\n", i + 2, static_cast<double>(end_ns) / 1e6,
                           log.intervals_ns[i] / 1e6, i == 0 ? 0 : 1);
    }
    return csv;
}

int run_frames(const FramesOptions &options, std::ostream &out)
{
    // Compared before the log is read and before anything is written.
    if (!options.output.empty())
        check_outputs_apart("frames", {{"the frame-time file", options.file}}, {{"-o", options.output}});
    std::string csv = frame_times_csv(read_frame_log(options.file));
    if (options.output.empty())
        out << csv;
    else
        write_file_atomically(options.output, csv);
    return 0;
}

} // namespace sweep
