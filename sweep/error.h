// The sweep's one error convention: a stage that cannot go on throws
// sweep::Error with a one-line message and the exit status it calls for;
// the program's entry catches it once, prints it and exits with that status.
#ifndef SPRITEBENCH_SWEEP_ERROR_H
#define SPRITEBENCH_SWEEP_ERROR_H

#include <stdexcept>
#include <string>

namespace sweep {

// Exit status for bad input and for an output that cannot be written.
constexpr int bad_input_status = 2;

class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message, int status = bad_input_status)
        : std::runtime_error(message), status_(status)
    {
    }
    int status() const noexcept { return status_; }

private:
    int status_;
};

} // namespace sweep

#endif
