// The output directory's default name, stamped with the local time.
#include "sweep/cli/output_name.h"

#include <time.h>

#include <ctime>

namespace sweep {

std::string default_output_dir(const char *kind)
{
    std::time_t now = std::time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &parts);
    return kind + std::string(stamp);
}

} // namespace sweep
