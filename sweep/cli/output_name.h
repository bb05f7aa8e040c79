// The default name of a sweep's or a validation's output directory.
#ifndef SPRITEBENCH_SWEEP_OUTPUT_NAME_H
#define SPRITEBENCH_SWEEP_OUTPUT_NAME_H

#include <string>

namespace sweep {

// "sweep-DATE-TIME" for kind "sweep", in local time.
std::string default_output_dir(const char *kind);

} // namespace sweep

#endif
