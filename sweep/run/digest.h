// SHA-256 of the benchmark executables, so that a summary names exactly the
// builds it measured.
#ifndef SPRITEBENCH_SWEEP_DIGEST_H
#define SPRITEBENCH_SWEEP_DIGEST_H

#include <string>

namespace sweep {

// Lower-case hexadecimal, 64 digits.
std::string sha256_hex(const std::string &bytes);

// The file's digest; throws Error when it cannot be read.
std::string sha256_of_file(const std::string &path);

} // namespace sweep

#endif
