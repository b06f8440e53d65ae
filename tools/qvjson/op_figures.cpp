// {"op":"figures"}: the planned figures of one request, planned without a
// prior answer: {"key","inputs","target","budget","ms","frozen_clock"} ->
// [{"slug","title","svg","caption"}, ...].
#include "figures.hpp"
#include "ops.hpp"

#include <cmath>

namespace qvjson {

// Key, inputs and target come from read_solve_request, while budget, ms and frozen_clock are read
// here before planning.
void op_figures(const qv::Model& model, const qv::JsonValue& request, std::string& out) {
    qv::SolveRequest r = qv::read_solve_request(request);
    std::optional<uint64_t> budget;
    if (const qv::JsonValue* b = qv::json_find(request, "budget")) {
        if (!b->is_number()) {
            write_unrecognized("\"budget\" must be a whole number of solves", out);
            return;
        }
        budget = qv::decimal_to_u64(b->text);
        // When decimal_to_u64 gives nothing, the text is read again as a double: a fraction such
        // as 2.5 is refused, while a whole value such as -3 becomes 0 and 1e30 becomes UINT64_MAX.
        if (!budget) {
            // Negative or too large: a count below zero admits the least, one
            // beyond range the most.
            std::optional<double> x = qv::decimal_to_f64(b->text);
            if (!x || *x != std::trunc(*x)) {
                write_unrecognized("\"budget\" must be a whole number of solves", out);
                return;
            }
            budget = *x < 0 ? 0 : UINT64_MAX;
        }
    }
    std::optional<double> ms;
    if (const qv::JsonValue* m = qv::json_find(request, "ms")) {
        // Unlike "budget", a non-number, zero, negative or non-finite "ms" is dropped without an
        // error and leaves ms empty.
        std::optional<double> x = m->is_number() ? qv::decimal_to_f64(m->text) : std::nullopt;
        if (x && *x > 0.0 && std::isfinite(*x)) ms = *x;
    }
    qv::FigureClock clock;
    // Only a literal true swaps the clock, so every reading returns the same default-constructed
    // MonoInstant; false or absent keeps the default FigureClock.
    if (const qv::JsonValue* f = qv::json_find(request, "frozen_clock"); f && f->is_true()) {
        clock = [] { return qv::MonoInstant{}; };
    }
    std::vector<qv::Figure> figures = qv::plan_figures(model, r.key, r.inputs, r.target, budget, ms, std::nullopt, clock);
    // Each figure becomes an object with its four strings quoted in a fixed order; an empty plan
    // writes [].
    out += '[';
    for (size_t i = 0; i < figures.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"slug\":";
        qv::json_quote_to(out, figures[i].slug);
        out += ",\"title\":";
        qv::json_quote_to(out, figures[i].title);
        out += ",\"svg\":";
        qv::json_quote_to(out, figures[i].svg);
        out += ",\"caption\":";
        qv::json_quote_to(out, figures[i].caption);
        out += '}';
    }
    out += ']';
    // Called only after every figure's strings have been quoted into out.
    qv::drop_figures(figures);
}

}  // namespace qvjson
