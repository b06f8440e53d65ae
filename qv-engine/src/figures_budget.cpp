// The figure budget, sample solving and the sample values of a varied input:
// see figures_plan.hpp.
#include "figures_plan.hpp"

#include "num.hpp"
#include "py_value.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// 250000 microseconds, a quarter second of wall time, measured from plan.start.
constexpr uint64_t kTimeWindowUs = 250000;

uint64_t sat_add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
// __builtin_mul_overflow (GCC and Clang) reports overflow, which saturates to kMax.
uint64_t sat_mul(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

// Truncation of a double to an unsigned 64-bit integer with saturation
// (negative or NaN gives 0).
uint64_t saturate_u64(double x) {
    if (!(x > 0.0)) return 0;
    // 18446744073709551616 is 2^64, the first double past the unsigned range.
    if (x >= 18446744073709551616.0) return kMax;
    return static_cast<uint64_t>(x);
}

// A double rounded half away from zero, as a signed 64-bit integer with
// saturation (NaN gives 0).
int64_t round_to_i64(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(r);
}

MonoInstant clock_now(const FigurePlan& plan) { return plan.clock ? plan.clock() : steady_now(); }

// The work allowance of the plan; only meaningful once the cost is known.
uint64_t work_allowance(const FigurePlan& plan) {
    const uint64_t c = plan.cost_per_solve.value_or(0);
    if (plan.ms) {
        const double factor = std::min(450.0 / *plan.ms, 400.0);
        return saturate_u64(static_cast<double>(c) * factor);
    }
    return sat_mul(sat_mul(c, plan.max_solves), 3) / 2;
}

// With a time target and a cost of at least 20000, the cap is 400 whatever budget was given.
uint64_t count_cap(const FigurePlan& plan) {
    if (plan.ms && plan.cost_per_solve && *plan.cost_per_solve >= 20000) return 400;
    return plan.max_solves;
}

// Puts the thread's work limit back to "no limit" when the solve ends,
// also when it ends by an exception.
struct WorkLimitGuard {
    WorkLimitGuard(const WorkLimitGuard&) = delete;
    WorkLimitGuard& operator=(const WorkLimitGuard&) = delete;
    // The limit is an absolute work_count value. Clearing the flag lets the caller read it as this
    // solve's alone.
    explicit WorkLimitGuard(uint64_t limit) {
        work_cells.work_limit = limit;
        work_cells.work_limit_hit = false;
    }
    ~WorkLimitGuard() { work_cells.work_limit = kMax; }
};

}  // namespace

MonoInstant steady_now() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // A negative count reads as 0 before the split into whole seconds and the remaining
    // nanoseconds.
    const uint64_t u = ns < 0 ? 0 : static_cast<uint64_t>(ns);
    return MonoInstant{u / 1000000000u, static_cast<uint32_t>(u % 1000000000u)};
}

// The budget is clamped to 1..400 solves, with 400 when absent. The plan keeps the addresses of
// model and target, so both must outlive it.
FigurePlan plan_start(const Model& model, std::string_view key, const std::optional<std::string>& target,
                      std::optional<uint64_t> budget, std::optional<double> ms, FigureClock clock) {
    FigurePlan plan;
    plan.clock = std::move(clock);
    plan.start = clock_now(plan);
    plan.max_solves = budget ? std::clamp<uint64_t>(*budget, 1, 400) : 400;
    plan.ms = ms;
    plan.model = &model;
    plan.key = key;
    plan.target = &target;
    return plan;
}

// A clock behind the start gives 0. Start 5.9 s and now 7.1 s give 2 s and -0.8e9 ns, which borrow
// to 1 s and 0.2e9 ns: 1,200,000 µs.
uint64_t plan_elapsed_us(const FigurePlan& plan) {
    const MonoInstant now = clock_now(plan);
    const MonoInstant s = plan.start;
    if (now.seconds < s.seconds || (now.seconds == s.seconds && now.nanoseconds < s.nanoseconds)) return 0;
    uint64_t secs = now.seconds - s.seconds;
    int64_t nanos = static_cast<int64_t>(now.nanoseconds) - static_cast<int64_t>(s.nanoseconds);
    if (nanos < 0) {
        secs -= 1;
        nanos += 1000000000;
    }
    return sat_add(sat_mul(secs, 1000000), static_cast<uint64_t>(nanos) / 1000);
}

// Stops at whichever comes first: the count cap, the work allowance (once a cost is measured) or
// the time window.
bool plan_budget_stop(const FigurePlan& plan) {
    if (plan.solves_done >= count_cap(plan)) return true;
    if (plan.cost_per_solve && work_allowance(plan) <= plan.work_spent) return true;
    return plan_elapsed_us(plan) >= kTimeWindowUs;
}

// The first solve runs with no work limit and measures the cost, at least 2000. Later solves are
// limited to the larger of 1.5 times the cost and an eighth of the allowance, but not past the
// allowance left. For example, cost 2000, allowance 1,200,000 and 10,000 spent give 150,000. A
// solve cut short or not solved gives nothing.
std::optional<SolveAnswer> solve_sample_point(FigurePlan& plan, std::span<const InputEntry> inputs) {
    plan.cut_short = false;
    if (plan_budget_stop(plan)) return std::nullopt;
    // The count goes up before solving, so failed solves use up the count too.
    plan.solves_done = sat_add(plan.solves_done, 1);
    const uint64_t w0 = work_cells.work_count;
    SolveAnswer answer;
    if (!plan.cost_per_solve) {
        answer = solve(*plan.model, plan.key, inputs, *plan.target);
        const uint64_t w1 = work_cells.work_count;
        const uint64_t cost = std::max<uint64_t>(w1 >= w0 ? w1 - w0 : 0, 2000);
        plan.cost_per_solve = cost;
        plan.work_spent = cost;
    } else {
        const uint64_t c = *plan.cost_per_solve;
        const uint64_t a = work_allowance(plan);
        const uint64_t rest = a > plan.work_spent ? a - plan.work_spent : 0;
        const uint64_t limit = std::max<uint64_t>(1, std::min(std::max(sat_add(c, c / 2), a / 8), rest));
        {
            WorkLimitGuard guard(sat_add(work_cells.work_count, limit));
            answer = solve(*plan.model, plan.key, inputs, *plan.target);
        }
        plan.cut_short = work_cells.work_limit_hit;
        work_cells.work_limit_hit = false;
        const uint64_t w1 = work_cells.work_count;
        const uint64_t d = w1 >= w0 ? w1 - w0 : 0;
        plan.work_spent = sat_add(plan.work_spent, d);
        // Only limited solves feed sample_work, so the average cost leaves the measuring solve
        // out.
        plan.sample_work = sat_add(plan.sample_work, d);
        plan.sample_solves = sat_add(plan.sample_solves, 1);
        if (plan.cut_short) return std::nullopt;
    }
    if (answer.outcome != k_outcome_solved) return std::nullopt;
    return answer;
}

// Takes the least of three: the count left, the work left divided by the average limited-solve
// cost, and the time left divided by the average time per solve. For example, 100,000 µs after 4
// solves leaves 150,000 / 25,000 = 6.
uint64_t remaining_sample_solves(const FigurePlan& plan) {
    const uint64_t cap = count_cap(plan);
    uint64_t result = cap > plan.solves_done ? cap - plan.solves_done : 0;
    if (plan.cost_per_solve) {
        const uint64_t m = plan.sample_solves > 0 ? std::max<uint64_t>(plan.sample_work / plan.sample_solves, 1)
                                                  : std::max<uint64_t>(*plan.cost_per_solve, 1);
        const uint64_t a = work_allowance(plan);
        const uint64_t by_work = (a > plan.work_spent ? a - plan.work_spent : 0) / m;
        result = std::min(result, by_work);
    }
    const uint64_t elapsed = plan_elapsed_us(plan);
    if (elapsed >= kTimeWindowUs) return 0;
    if (plan.solves_done == 0) return result;
    const uint64_t per = std::max<uint64_t>(elapsed / plan.solves_done, 1);
    return std::min(result, (kTimeWindowUs - elapsed) / per);
}

// Every entry with the given name gets text as its value. The rest are cloned, and the order is
// kept.
std::vector<InputEntry> inputs_with_text(std::span<const InputEntry> inputs, std::string_view name,
                                         std::string_view text) {
    std::vector<InputEntry> out;
    out.reserve(inputs.size());
    for (const InputEntry& e : inputs) {
        if (e.name == name) {
            out.push_back(InputEntry{e.name, input_text(std::string(text))});
        } else {
            out.push_back(InputEntry{e.name, clone_input_value(e.value)});
        }
    }
    return out;
}

// Writes value in the input's own form. That is a rounded number put into its place in the
// original text, one element of a list or of a matrix (rows of row_length joined by "; "), a
// rounded integer, or a float followed by the unit.
std::vector<InputEntry> make_sample_inputs(std::span<const InputEntry> inputs, const InputAxis& axis, double value) {
    std::string text;
    if (axis.text_span) {
        const TextSpan& span = *axis.text_span;
        const std::string_view t = span.text;
        // A start past the end of the text is clamped, so the number is appended.
        text.append(t.substr(0, std::min<uint64_t>(span.start, t.size())));
        text += std::to_string(round_to_i64(value));
        if (span.end < t.size()) text.append(t.substr(span.end));
    } else if (axis.element) {
        std::vector<double> values = axis.element->base;
        if (axis.element->index < values.size()) values[axis.element->index] = value;
        if (axis.element->matrix) {
            const uint64_t row = std::max<uint64_t>(axis.element->row_length, 1);
            for (size_t i = 0; i < values.size(); ++i) {
                if (i > 0) text += i % row == 0 ? "; " : " ";
                float_repr_append(text, values[i]);
            }
        } else {
            for (size_t i = 0; i < values.size(); ++i) {
                if (i > 0) text += ", ";
                float_repr_append(text, values[i]);
            }
        }
    } else if (axis.integer) {
        text = std::to_string(round_to_i64(value));
    } else {
        float_repr_append(text, value);
        if (!axis.unit.empty()) {
            text += ' ';
            text += axis.unit;
        }
    }
    return inputs_with_text(inputs, axis.name, text);
}

// A procedure gives one row per answer value, with the meaning of the output spec of the same
// symbol. Otherwise there is one row from the single value with the formula symbol's description,
// or no rows when there is no value. A non-finite value becomes JSON null.
std::vector<OutputRow> output_rows(const Model& model, std::string_view key, const SolveAnswer& answer) {
    std::vector<OutputRow> rows;
    if (const Procedure* procedure = find_capability(model.procedures, key)) {
        rows.reserve(answer.values.size());
        for (const AnswerValue& v : answer.values) {
            OutputRow row{v.name, v.unit, {}, v.value};
            for (const OutputSpec& spec : procedure->outputs) {
                if (spec.symbol == v.name) {
                    row.meaning = spec.meaning;
                    break;
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    if (!answer.value) return rows;
    OutputRow row;
    row.name = answer.target.value_or("");
    row.unit = answer.unit.value_or("");
    if (const Formula* formula = find_capability(model.formulas, key)) {
        for (const FormulaSymbol& s : formula->symbols) {
            if (s.name == row.name) {
                row.meaning = s.desc;
                break;
            }
        }
    }
    row.value = std::isfinite(*answer.value) ? json_from_f64(*answer.value) : json_null();
    rows.push_back(std::move(row));
    return rows;
}

// Examples by case: step 0.5 at 3 gives -1..7, and log scale at 5 gives 0.5..50. Symmetric at 2
// gives -2..6, or -3..3 at 0. Integer 12 gives -8..32, and integer 3 gives 0..7, since a
// non-negative value never gets a negative lower end. Otherwise 4 gives 1..7. Bounds then clip,
// and an empty range becomes lo to lo + 4 (integer) or lo + 1.
std::pair<double, double> sample_range(const InputAxis& axis) {
    const double v = axis.value;
    double lo = 0.0;
    double hi = 0.0;
    if (axis.step) {
        lo = v - 8.0 * *axis.step;
        hi = v + 8.0 * *axis.step;
    } else if (axis.log_scale && v > 0.0) {
        lo = v / 10.0;
        hi = v * 10.0;
    } else if (axis.symmetric) {
        const double a = v == 0.0 ? 3.0 : 2.0 * std::fabs(v);
        lo = v - a;
        hi = v + a;
    } else if (axis.integer && v >= 10.0) {
        lo = v - 20.0;
        hi = v + 20.0;
    } else if (axis.integer) {
        const double a = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
        lo = v - a;
        if (v >= 0.0 && lo < 0.0) lo = 0.0;
        hi = v + a;
    } else if (v != 0.0) {
        const double p = 1.75 * v;
        const double q = 0.25 * v;
        lo = std::min(p, q);
        hi = std::max(p, q);
        if (std::isnan(v)) {
            lo = p;
            hi = q;
        }
    } else {
        lo = -1.0;
        hi = 1.0;
    }
    if (axis.lower && !std::isnan(*axis.lower) && lo < *axis.lower) lo = *axis.lower;
    if (axis.upper && !std::isnan(*axis.upper) && hi > *axis.upper) hi = *axis.upper;
    if (!(lo < hi)) hi = lo + (axis.integer ? 4.0 : 1.0);
    return {lo, hi};
}

// Explicit values keep up to 64 finite entries. A step gives up to 8 steps each side (n / 2
// clamped to 1..8) within the range. Integers use a stride of count / n rounded up, so 0..7 with n
// 3 gives 0, 3, 6, with at most 4096 values. Otherwise there are n points, geometric on a positive
// log range, else evenly spaced. An n of 0 or 1 gives lo alone.
std::vector<double> sample_values(const InputAxis& axis, uint64_t n) {
    const auto [lo, hi] = sample_range(axis);
    const double v = axis.value;
    std::vector<double> out;
    if (axis.values) {
        for (double x : *axis.values) {
            if (out.size() >= 64) break;
            if (std::isfinite(x)) out.push_back(x);
        }
    } else if (axis.step) {
        const int64_t h = static_cast<int64_t>(std::clamp<uint64_t>(n / 2, 1, 8));
        for (int64_t k = -h; k <= h; ++k) {
            const double x = v + static_cast<double>(k) * *axis.step;
            if (x >= lo && x <= hi) out.push_back(x);
        }
    } else if (axis.integer) {
        const uint64_t count = sat_add(saturate_u64(hi - lo), 1);
        const uint64_t per = std::max<uint64_t>(n == 0 ? count : count / n + (count % n != 0 ? 1 : 0), 1);
        for (uint64_t i = 0; i < count / per + 1 && i * per < count; ++i) {
            out.push_back(lo + static_cast<double>(i * per));
            if (out.size() >= 4096) break;
        }
    } else if (axis.log_scale && lo > 0.0) {
        if (n <= 1) {
            out.push_back(lo);
        } else {
            for (uint64_t i = 0; i < n; ++i) {
                out.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(n - 1)));
            }
        }
    } else {
        if (n <= 1) {
            out.push_back(lo);
        } else {
            for (uint64_t i = 0; i < n; ++i) {
                out.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(n - 1));
            }
        }
    }
    // The current value is added unless a sample lies within a 1e-12 share of it, and the list is
    // sorted again. The 1e-300 floor gives 0 a tolerance too.
    const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
    for (double x : out) {
        if (std::fabs(x - v) <= tol) return out;
    }
    out.push_back(v);
    std::stable_sort(out.begin(), out.end(), [](double a, double b) { return a < b; });
    return out;
}

}  // namespace qv
