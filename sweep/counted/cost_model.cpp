// Fitting a cost model to timed cells and predicting cells it left out.
#include "sweep/counted/cost_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "sweep/error.h"
#include "sweep/model/measures.h"

namespace sweep {

namespace {

using Matrix = std::vector<std::vector<double>>;

/*
 * The least-squares solution over the given columns only, by the normal
 * equations and Gaussian elimination with partial pivoting; false when
 * they are singular.
 */
bool least_squares_on(const Matrix &rows, const std::vector<double> &b, const std::vector<std::size_t> &columns,
                      std::vector<double> *solution)
{
    std::size_t k = columns.size();
    // The last column holds the right-hand side, so row swaps and elimination carry it along with
    // the coefficients. With no columns at all the matrix is empty and the function returns true
    // with an empty solution, which the caller relies on when every column has been dropped.
    Matrix normal(k, std::vector<double>(k + 1, 0.0));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < k; ++i) {
            for (std::size_t j = 0; j < k; ++j)
                normal[i][j] += rows[r][columns[i]] * rows[r][columns[j]];
            normal[i][k] += rows[r][columns[i]] * b[r];
        }
    }
    for (std::size_t c = 0; c < k; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < k; ++r)
            if (std::fabs(normal[r][c]) > std::fabs(normal[pivot][c]))
                pivot = r;
        std::swap(normal[c], normal[pivot]);
        // The limit is absolute, not relative to the size of the entries, so what counts as
        // singular depends on how the caller scales its columns.
        if (std::fabs(normal[c][c]) < 1e-12)
            return false;
        // Rows above the pivot are cleared as well as those below, which leaves a diagonal matrix:
        // no back substitution follows, and each unknown is one division at the end.
        for (std::size_t r = 0; r < k; ++r) {
            if (r == c)
                continue;
            double factor = normal[r][c] / normal[c][c];
            // Starting at c is enough, because the pivot row is already 0 to the left of it;
            // running up to and including k updates the right-hand side too.
            for (std::size_t j = c; j <= k; ++j)
                normal[r][j] -= factor * normal[c][j];
        }
    }
    solution->assign(k, 0.0);
    for (std::size_t c = 0; c < k; ++c)
        (*solution)[c] = normal[c][k] / normal[c][c];
    return true;
}

// For each column, its dot product with the residual b - A x. This is the downhill direction of
// the squared error: a positive entry means that raising that weight from where it stands lowers
// the error.
std::vector<double> residual_gradient(const Matrix &rows, const std::vector<double> &b,
                                      const std::vector<double> &x)
{
    std::vector<double> gradient(x.size(), 0.0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double residual = b[r];
        for (std::size_t j = 0; j < x.size(); ++j)
            residual -= rows[r][j] * x[j];
        for (std::size_t j = 0; j < x.size(); ++j)
            gradient[j] += rows[r][j] * residual;
    }
    return gradient;
}

// The estimated cycles of the cell's libraries that the model names none of.
double other_libraries(const CostModel &model, const CountedCell &cell)
{
    double sum = 0.0;
    for (const LibraryCost &library : cell.libraries) {
        std::string term = library_term_prefix + library.library;
        if (std::find(model.terms.begin(), model.terms.end(), term) == model.terms.end())
            sum += library.self;
    }
    return sum;
}

// "TERM@8bpp" is TERM and 8; a term without the suffix has depth 0.
std::pair<std::string, int> split_depth(const std::string &term)
{
    std::size_t at = term.rfind('@');
    // The shortest suffix is five characters, an "@", one digit and "bpp".
    if (at == std::string::npos || term.size() < at + 5 || term.compare(term.size() - 3, 3, "bpp") != 0)
        return {term, 0};
    // For "TERM@8bpp" the size is 9 and the "@" is at 4, so this takes 9 - 4 - 4 = 1 character
    // from position 5, the "8".
    std::string digits = term.substr(at + 1, term.size() - at - 4);
    // Two digits at most also keep std::stoi within range. A suffix that fails the test is left as
    // part of the name, with depth 0.
    if (digits.empty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {term, 0};
    return {term.substr(0, at), std::stoi(digits)};
}

// The inverse of split_depth for depths of one or two digits; the two must agree on the suffix,
// since call_terms writes it and term_value reads it back.
std::string depth_term(const std::string &term, int depth)
{
    return term + "@" + std::to_string(depth) + "bpp";
}

} // namespace

bool paced_by_the_clock(const std::string &function)
{
    static const char *const event_calls[] = {"SDL_PollEvent", "SDL_PumpEvents", "SDL_WaitEvent",
                                              "SDL_PeepEvents"};
    return std::any_of(std::begin(event_calls), std::end(event_calls),
                       [&](const char *name) { return function == name; });
}

double term_value(const CostModel &model, std::size_t i, const CountedCell &cell)
{
    auto [term, depth] = split_depth(model.terms.at(i));
    // Depth 0 means the term had no suffix and holds in cells of every depth.
    if (depth != 0 && depth != cell.depth)
        return 0.0;
    if (term.rfind(call_term_prefix, 0) == 0) {
        std::string call = term.substr(std::strlen(call_term_prefix));
        // The first colon after the prefix parts function from library:
        // "SDL_UpperBlit:libSDL-1.2.so.0" gives "SDL_UpperBlit" and "libSDL-1.2.so.0". Without a
        // colon no call matches and the value is 0.
        std::size_t colon = call.find(':');
        double sum = 0.0;
        for (const SdlCallCost &cost : cell.sdl_calls)
            if (colon != std::string::npos && cost.function == call.substr(0, colon) &&
                cost.library == call.substr(colon + 1))
                sum += cost.inclusive;
        return sum;
    }
    // This must be tested before the general library prefix, which "library:*" also starts with;
    // below, it would be looked up as a library called "*".
    if (term == other_libraries_term)
        return other_libraries(model, cell);
    if (term.rfind(library_term_prefix, 0) == 0) {
        std::string name = term.substr(std::strlen(library_term_prefix));
        for (const LibraryCost &library : cell.libraries)
            if (library.library == name)
                return library.self;
        // A library the cell never ran costs it nothing, so its absence is a plain 0 and not an
        // error, unlike an unknown measure below.
        return 0.0;
    }
    const Measure *row = find_measure(term);
    if (!row || !row->counted())
        throw Error("a cost model weighs \"" + term + "\", which is no counted measure and no library");
    // counted_field is a pointer to a member, applied here to the cell's median counts.
    return cell.median.*row->counted_field;
}

double modelled_cost(const CostModel &model, const CountedCell &cell)
{
    double cost = 0.0;
    for (std::size_t i = 0; i < model.terms.size() && i < model.weights.size(); ++i)
        cost += model.weights[i] * term_value(model, i, cell);
    return cost;
}

bool covers(const CostModel &model, const CountedCell &cell)
{
    // Weights are tested first, so a term weighed 0 is not evaluated.
    for (std::size_t i = 0; i < model.terms.size() && i < model.weights.size(); ++i)
        if (model.weights[i] > 0.0 && term_value(model, i, cell) > 0.0)
            return true;
    return false;
}

std::vector<std::string> library_terms(const std::vector<CountedCell> &cells)
{
    std::map<std::string, double> largest_share;
    for (const CountedCell &cell : cells) {
        double frame = cell.median.estimated_cycles;
        // A library needs to reach the threshold in just one cell: 5 of 1000 cycles in one and 50
        // of 1000 in another keeps it, with a largest share of 0.05. The test of the frame also
        // keeps the division from a zero count.
        for (const LibraryCost &library : cell.libraries)
            if (frame > 0.0 && library.self >= library_term_percent / 100.0 * frame)
                largest_share[library.library] = std::max(largest_share[library.library], library.self / frame);
    }
    std::vector<std::pair<std::string, double>> kept(largest_share.begin(), largest_share.end());
    // The map hands the libraries over in name order and the sort is stable, so equal shares stay
    // in name order and the same cells give the same list of terms.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<std::string> terms;
    for (const auto &[library, share] : kept)
        terms.push_back(library_term_prefix + library);
    terms.push_back(other_libraries_term);
    return terms;
}

std::vector<std::string> call_terms(const std::vector<CountedCell> &cells)
{
    // By depth, each term's largest share of a cell's frame.
    std::map<int, std::map<std::string, double>> largest_share;
    for (const CountedCell &cell : cells) {
        double frame = cell.median.estimated_cycles;
        if (!(frame > 0.0))
            continue;
        // This creates the depth's entry even when none of its calls passes the threshold below,
        // so the program's own term is still added for that depth.
        std::map<std::string, double> &shares = largest_share[cell.depth];
        for (const SdlCallCost &call : cell.sdl_calls) {
            std::string term = call_term_prefix + call.function + ":" + call.library;
            if (!paced_by_the_clock(call.function) && call.inclusive >= library_term_percent / 100.0 * frame)
                shares[term] = std::max(shares[term], call.inclusive / frame);
        }
    }
    std::vector<std::string> terms;
    // Depths come in ascending order, and shares are ranked within a depth, not across depths.
    for (const auto &[depth, shares] : largest_share) {
        std::vector<std::pair<std::string, double>> kept(shares.begin(), shares.end());
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        for (const auto &[term, share] : kept)
            terms.push_back(depth_term(term, depth));
        // The program's own code, however small its count: natively it can
        // take a sixth of the frame.
        std::set<std::string> programs;
        for (const CountedCell &cell : cells)
            if (cell.depth == depth && !cell.program.empty())
                programs.insert(cell.program);
        for (const std::string &program : programs)
            terms.push_back(depth_term(library_term_prefix + program, depth));
    }
    return terms;
}

std::vector<double> non_negative_least_squares(const Matrix &rows, const std::vector<double> &b)
{
    if (rows.size() != b.size())
        throw Error("least squares of " + std::to_string(rows.size()) + " rows against " +
                    std::to_string(b.size()) + " values");
    std::size_t n = rows.empty() ? 0 : rows.front().size();
    for (const std::vector<double> &row : rows)
        if (row.size() != n)
            throw Error("least squares of rows of unequal length");
    // x starts at 0, which satisfies the constraint. Columns marked passive are free to take a
    // weight above 0; the others are held at 0.
    std::vector<double> x(n, 0.0);
    std::vector<bool> passive(n, false);
    // Each pass frees one column; n passes, with room for the inner steps.
    for (std::size_t pass = 0; pass < 3 * n + 3; ++pass) {
        std::vector<double> gradient = residual_gradient(rows, b, x);
        std::size_t best = n;
        for (std::size_t j = 0; j < n; ++j)
            if (!passive[j] && gradient[j] > 1e-12 && (best == n || gradient[j] > gradient[best]))
                best = j;
        // No column held at 0 would lower the error by more than the tolerance if raised, so x is
        // the minimum under the constraint. With no columns this ends the first pass.
        if (best == n)
            break;
        passive[best] = true;
        for (;;) {
            std::vector<std::size_t> columns;
            for (std::size_t j = 0; j < n; ++j)
                if (passive[j])
                    columns.push_back(j);
            std::vector<double> z;
            if (!least_squares_on(rows, b, columns, &z)) {
                // A column that depends on the others adds nothing.
                passive[best] = false;
                x[best] = 0.0;
                break;
            }
            bool feasible = std::all_of(z.begin(), z.end(), [](double v) { return v > 0.0; });
            if (feasible) {
                // Clearing everything first puts the columns outside the passive set at 0, as z
                // has entries only for the passive ones.
                std::fill(x.begin(), x.end(), 0.0);
                for (std::size_t i = 0; i < columns.size(); ++i)
                    x[columns[i]] = z[i];
                break;
            }
            // Step towards z as far as every weight stays at 0 or more, and
            // drop the columns that reach 0.
            double step = 1.0;
            // The smallest ratio decides, as that weight reaches 0 first. A weight of 2 heading
            // for -2 gives 2 / (2 + 2) = 0.5, and half the step of -4 lands it on 0.
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (z[i] <= 0.0)
                    step = std::min(step, x[columns[i]] / (x[columns[i]] - z[i]));
            for (std::size_t i = 0; i < columns.size(); ++i) {
                x[columns[i]] += step * (z[i] - x[columns[i]]);
                // The small margin catches a weight that rounding left just above 0. A column
                // dropped here can be chosen again in a later pass.
                if (x[columns[i]] <= 1e-15) {
                    x[columns[i]] = 0.0;
                    passive[columns[i]] = false;
                }
            }
        }
    }
    return x;
}

CostModel fit_cost_model(const std::string &name, const std::vector<std::string> &terms,
                         const std::vector<CountedCell> &cells, const std::vector<double> &seconds)
{
    if (cells.empty() || cells.size() != seconds.size())
        throw Error("a cost model is fitted to one time a cell or more");
    // The model is made before its weights are known because term_value needs its terms; it does
    // not read the weights.
    CostModel model{name, terms, std::vector<double>(terms.size(), 0.0)};
    Matrix values;
    for (const CountedCell &cell : cells) {
        std::vector<double> row;
        for (std::size_t j = 0; j < terms.size(); ++j)
            row.push_back(term_value(model, j, cell));
        values.push_back(row);
    }
    // Each column scaled to its largest value, so that the elimination
    // works on numbers of one size.
    std::vector<double> scale(terms.size(), 0.0);
    for (const std::vector<double> &row : values)
        for (std::size_t j = 0; j < terms.size(); ++j)
            scale[j] = std::max(scale[j], row[j]);
    Matrix rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Written as a negation so that a NaN is refused as well; the time is a divisor below.
        if (!(seconds[i] > 0.0))
            throw Error("a cost model is fitted to times above 0");
        std::vector<double> row;
        // Dividing each row by its cell's time makes the target 1 for every cell, so the squares
        // summed are of relative errors. A frame of 0.002 s modelled as 0.0022 s adds 0.1 squared,
        // the same as one of 0.02 s modelled as 0.022 s. A term that counts nothing in these cells
        // gives a zero column, which ends with weight 0.
        for (std::size_t j = 0; j < terms.size(); ++j)
            row.push_back(scale[j] > 0.0 ? values[i][j] / scale[j] / seconds[i] : 0.0);
        rows.push_back(row);
    }
    std::vector<double> x = non_negative_least_squares(rows, std::vector<double>(cells.size(), 1.0));
    // Undoes the column scaling to give seconds per unit: a solution of 0.002 for a term whose
    // largest value is 4,000,000 becomes 5e-10 seconds.
    for (std::size_t j = 0; j < terms.size(); ++j)
        model.weights[j] = scale[j] > 0.0 ? x[j] / scale[j] : 0.0;
    return model;
}

std::vector<double> leave_one_out(const std::vector<std::string> &terms, const std::vector<CountedCell> &cells,
                                  const std::vector<double> &seconds)
{
    std::vector<double> predicted;
    // The model is fitted anew for each cell, and the predictions keep the order of the cells. A
    // single cell leaves none to fit, so fit_cost_model throws. There must be a time for each
    // cell, since seconds is indexed here before that function compares the sizes.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::vector<CountedCell> other_cells;
        std::vector<double> other_seconds;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (j == i)
                continue;
            other_cells.push_back(cells[j]);
            other_seconds.push_back(seconds[j]);
        }
        predicted.push_back(modelled_cost(fit_cost_model("", terms, other_cells, other_seconds), cells[i]));
    }
    return predicted;
}

} // namespace sweep
