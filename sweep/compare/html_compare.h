// A comparison of sweeps as one self-contained HTML page (compare --html),
// built from the comparison's JSON.
#ifndef SPRITEBENCH_SWEEP_HTML_COMPARE_H
#define SPRITEBENCH_SWEEP_HTML_COMPARE_H

#include <string>

#include <nlohmann/json.hpp>

namespace sweep {

/*
 * The page: the files compared and how, the warnings, a forest plot of
 * each compared cell's ratio and confidence interval against the noise
 * band, and a table of every cell with its verdict in colour and in words,
 * including the cells that could not be compared and why. Every text from
 * the comparison is escaped; missing fields are left out.
 */
std::string comparison_page(const nlohmann::json &comparison);

} // namespace sweep

#endif
