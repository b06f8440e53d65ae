// Figures of a computed capability: the one entry the desktop calls.
//
// plan_figures re-solves a SOLVED capability at sample points around the
// user's inputs, within a budget of solves, work units and 250 ms of wall
// clock, chooses which figures the capability gets and returns at most four
// finished 520 x 340 SVG pages. It never fails as a call; the worst case is
// an empty list. Everything it builds lives for the call only.
//
// Contents:
//   Figure                       - one finished figure: slug, title, svg, caption
//   MonoInstant, FigureClock     - the monotonic clock the 250 ms window reads
//   PriorSolve                   - the answer the caller already has, with its cost
//   plan_figures, drop_figures   - planning and releasing the figures
//   figure_cache_key             - the key that ties a request to its cached answer
//
// The planner lives in figures_plan.hpp, the page in figures_svg.hpp, the
// text helpers in figures_text.hpp and the figure-makers in figures_plots.hpp.
#pragma once

#include "json.hpp"
#include "lib.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Model;
struct SolveAnswer;

// One planned figure; as JSON its keys stand in this order.
struct Figure {
    std::string slug;     // "{stem}-live-{k}"
    std::string title;    // unescaped
    std::string svg;      // the whole page
    std::string caption;  // unescaped, ends with the inputs sentence
};

// A reading of a monotonic clock.
struct MonoInstant {
    uint64_t seconds = 0;
    uint32_t nanoseconds = 0;
};

// The clock of a plan. Empty means the steady clock; tests pass a frozen or
// stepping one so that figures never depend on the machine's speed.
using FigureClock = std::function<MonoInstant()>;

// The steady clock as a MonoInstant.
MonoInstant steady_now();

// An earlier solve of the same request and the work units it cost. The
// answer is borrowed for the call.
struct PriorSolve {
    const SolveAnswer* answer = nullptr;
    uint64_t cost = 0;
};

// The figures of capability `key` at the user's `inputs`: at most four, in
// the order they were made. `budget` caps the solves (0 counts as 1, above
// 400 as 400); `ms`, given only when positive and finite, scales the work
// allowance; `prior`, when SOLVED, is reused as the answer at the user's
// point. Runs on the calling thread and uses only that thread's work
// counter; the thread's work limit is restored even when a solve throws.
std::vector<Figure> plan_figures(const Model& model, std::string_view key, std::span<const InputEntry> inputs,
                                 const std::optional<std::string>& target, std::optional<uint64_t> budget,
                                 std::optional<double> ms, std::optional<PriorSolve> prior,
                                 const FigureClock& clock = {});

// Releases a list plan_figures returned (its texts and the list).
void drop_figures(std::vector<Figure>& figures);

// The compact JSON text of [request "key", request "inputs", request
// "target"], each member as written in the request object (null when
// missing): ["pe_buck_ccm",{"Vin":"24 V","Io":"3 A"},null]. Members are not
// normalised, so 24 and 24.0 give different keys.
std::string figure_cache_key(const JsonValue& request);

}  // namespace qv
