// Text from outside as one field of a CSV row.
#ifndef SPRITEBENCH_SWEEP_CSV_FIELD_H
#define SPRITEBENCH_SWEEP_CSV_FIELD_H

#include <string>

namespace sweep {

// A CSV field, quoted when it holds a comma, quote or line break; bytes
// that are not UTF-8 and control characters are escaped as \xHH first.
std::string csv_field(const std::string &text);

} // namespace sweep

#endif
