// The engine's answers, solve, the JSON form of answers and the answer cache.
#include "engine.hpp"

#include "coerce.hpp"
#include "expr.hpp"
#include "figures.hpp"
#include "num.hpp"
#include "py_convert.hpp"
#include "units.hpp"


#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace qv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A kind name as users read it: "current_density" -> "current density".
std::string kind_display_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '_') c = ' ';
    }
    return out;
}

const OutputSpec* find_output(const Procedure& procedure, std::string_view symbol) {
    for (const OutputSpec& o : procedure.outputs) {
        if (o.symbol == symbol) return &o;
    }
    return nullptr;
}

const InputSpec* find_input(const Procedure& procedure, std::string_view symbol) {
    for (const InputSpec& i : procedure.inputs) {
        if (i.symbol == symbol) return &i;
    }
    return nullptr;
}

const Kind* find_kind(const Model& model, std::string_view kind) {
    if (model.kinds.empty()) return nullptr;
    auto it = model.kinds.find(std::string(kind));
    return it == model.kinds.end() ? nullptr : &it->second;
}

// The kind lookups of one answer: a procedure's inputs and outputs share a
// few kinds, so each kind name is looked up in the model once. The names
// are the model's own texts, alive as long as the model.
struct KindMemo {
    const Model& model;
    std::array<std::pair<std::string_view, const Kind*>, 8> seen{};
    std::size_t count = 0;

    const Kind* find(std::string_view kind) {
        for (std::size_t i = 0; i < count; ++i) {
            if (seen[i].first == kind) return seen[i].second;
        }
        const Kind* k = find_kind(model, kind);
        if (count < seen.size()) seen[count++] = {kind, k};
        return k;
    }

    // kind_unit_text through the memo.
    std::string unit_text(std::string_view kind) {
        if (kind == "number") return std::string();
        const Kind* k = find(kind);
        return k ? k->unit : std::string();
    }
};

std::vector<AnswerValue> items_of_outputs(std::vector<NativeOutput>& outputs, const Procedure& procedure,
                                          KindMemo& kinds) {
    std::vector<AnswerValue> items;
    items.reserve(outputs.size());
    for (NativeOutput& o : outputs) {
        const OutputSpec* spec = find_output(procedure, o.name);
        AnswerValue& item = items.emplace_back();
        item.name = std::move(o.name);
        item.value = std::move(o.value);
        if (spec) item.unit = kinds.unit_text(spec->kind);
    }
    outputs.clear();
    return items;
}

SolveAnswer solved_answer(const Procedure& procedure, std::vector<AnswerValue> items, double residual,
                          std::vector<SiPair> si, KindMemo& kinds) {
    const OutputSpec* primary = find_output(procedure, procedure.primary);
    SolveAnswer a;
    if (residual <= 1e-9) {
        a.outcome = std::string(k_outcome_solved);
        for (const AnswerValue& item : items) {
            if (item.name != procedure.primary) continue;
            if (item.value.is_number()) {
                std::optional<double> x = decimal_to_f64(item.value.text);
                if (x && std::isfinite(*x)) a.value = *x;
            }
            break;
        }
        a.values = std::move(items);
    } else {
        a.outcome = std::string(k_outcome_internal_error);
        a.message = std::string(k_check_message);
    }
    a.unit = primary ? kinds.unit_text(primary->kind) : std::string();
    a.solved_for = procedure.primary;
    a.si = std::move(si);
    a.target = procedure.primary;
    if (primary) a.phrase = primary->meaning;
    a.assumptions = procedure.assumptions;
    a.name = procedure.name;
    a.equation = procedure.method;
    return a;
}

// ---------------------------------------------------------------------------
// Plain numbers (inputs of the kind "number", or of a kind the model lacks)
// ---------------------------------------------------------------------------

// The decimal grammar of a double, plus "inf", "infinity" and "nan" in any
// case, each with an optional sign. Nothing for any other text.
std::optional<double> read_double_text(std::string_view text) { return decimal_inf_nan_to_f64(text); }

// A text read as a plain number: white space removed anywhere, then either
// "a/b" or one double written without letters other than e and E.
std::optional<double> read_plain_text(std::string_view text) {
    std::string rest;
    rest.reserve(text.size());
    bool has_alphabetic = false;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (!unicode_white_space(c)) {
                rest.push_back(static_cast<char>(c));
                if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != 'e' && c != 'E') has_alphabetic = true;
            }
            ++i;
            continue;
        }
        // A multi-byte character: decode it for the property lookups
        // (a malformed byte is taken alone, as U+FFFD).
        std::size_t next = i;
        const char32_t cp = utf8_decode_at(text, next);
        if (!unicode_white_space(cp)) {
            rest.append(text.substr(i, next - i));
            if (unicode_alphabetic(cp)) has_alphabetic = true;
        }
        i = next;
    }
    if (std::size_t slash = rest.find('/'); slash != std::string::npos) {
        std::optional<double> left = read_double_text(std::string_view(rest).substr(0, slash));
        std::optional<double> right = read_double_text(std::string_view(rest).substr(slash + 1));
        if (!left || !right || *right == 0.0) return std::nullopt;
        return *left / *right;
    }
    if (rest.empty() || has_alphabetic) return std::nullopt;
    return read_double_text(rest);
}

std::optional<double> read_plain_number(const InputValue& value) {
    switch (value.form) {
        case InputForm::Number: return value.number;
        case InputForm::Integer: return static_cast<double>(value.integer);
        case InputForm::Json:
            if (value.json.is_bool()) return value.json.flag ? 1.0 : 0.0;
            return std::nullopt;
        case InputForm::Text: return read_plain_text(value.text);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Decimal-exponent estimate of an output that came out as zero
// ---------------------------------------------------------------------------

double modulus(CValue z) { return std::hypot(z.re, z.im); }

// log10 of the modulus of the tree's value, when it is finite and above zero.
std::optional<double> magnitude_log10(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    CValue z = r.value();
    if (!std::isfinite(z.re) || !std::isfinite(z.im)) return std::nullopt;
    double m = modulus(z);
    if (!(m > 0.0)) return std::nullopt;
    int extra = 0;
    if (std::fpclassify(m) == FP_SUBNORMAL) {
        m = std::ldexp(m, 54);
        extra = -54;
    }
    int e = 0;
    double mant = std::frexp(m, &e);  // mant in [0.5, 1)
    if (m >= 1.0) {
        mant *= 2.0;
        e -= 1;
    }
    double k = static_cast<double>(e + extra);
    return k * 0.30102999566361177 + (std::log(mant) * 0.4342944819032518 + 3.694239077158931e-13 * k);
}

// A real exponent of a power or argument of exp: finite real part, imaginary
// part exactly zero.
std::optional<double> real_value(const ExprNode& tree, const ExprScope& scope) {
    Result<CValue> r = eval_complex(tree, scope);
    if (!r.ok()) return std::nullopt;
    CValue z = r.value();
    if (!std::isfinite(z.re) || z.im != 0.0) return std::nullopt;
    return z.re;
}

// The decimal exponent of a value computed from the exponents of its parts,
// so that a result that underflowed to zero still has a magnitude.
std::optional<double> log10_estimate(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Sum: {
            if (std::optional<double> whole = magnitude_log10(tree, scope)) return whole;
            if (tree.args.empty()) return std::nullopt;
            std::vector<double> estimates;
            estimates.reserve(tree.args.size());
            for (const ExprNode& term : tree.args) {
                std::optional<double> e = log10_estimate(term, scope);
                if (!e) return std::nullopt;
                estimates.push_back(*e);
            }
            double largest = -kInf;
            for (double e : estimates) {
                if (e > largest) largest = e;
            }
            double second = -kInf;
            int at_largest = 0;
            for (double e : estimates) {
                if (e == largest) ++at_largest;
                else if (e < largest && e > second) second = e;
            }
            if (largest - second > 17.0 && at_largest == 1) return largest;
            return std::nullopt;
        }
        case ExprForm::Product: {
            double total = -0.0;
            for (const ExprNode& factor : tree.args) {
                std::optional<double> e = log10_estimate(factor, scope);
                if (!e) return std::nullopt;
                total += *e;
            }
            return total;
        }
        case ExprForm::Pow: {
            if (tree.args.size() < 2) return std::nullopt;
            std::optional<double> exponent = real_value(tree.args[1], scope);
            if (!exponent) return std::nullopt;
            std::optional<double> base = log10_estimate(tree.args[0], scope);
            if (!base) return std::nullopt;
            return *exponent * *base;
        }
        case ExprForm::Func:
            if (tree.func == FuncCode::Exp) {
                if (tree.args.empty()) return std::nullopt;
                std::optional<double> x = real_value(tree.args[0], scope);
                if (!x) return std::nullopt;
                return *x / 2.302585092994046;
            }
            return magnitude_log10(tree, scope);
        default:
            return magnitude_log10(tree, scope);
    }
}

// The largest whole number not above x, written without decimals.
std::string floor_text(double x) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::floor(x), std::chars_format::fixed, 0);
    if (ec != std::errc()) return std::string();
    return std::string(buf, end);
}

// ---------------------------------------------------------------------------
// The procedure road
// ---------------------------------------------------------------------------

// "Vin (input voltage), Vout (output voltage), ..."
std::string inputs_list_text(const Procedure& procedure) {
    std::string out;
    bool first = true;
    for (const InputSpec& spec : procedure.inputs) {
        if (!first) out += ", ";
        first = false;
        out += spec.symbol;
        out += " (";
        out += spec.meaning;
        out += ')';
    }
    return out;
}

// Whether the condition's operator holds for x; NaN never holds.
bool condition_holds(std::string_view op, double x) {
    if (op == ">") return x > 0.0;
    if (op == "<") return x < 0.0;
    if (op == ">=") return x >= 0.0;
    if (op == "<=") return x <= 0.0;
    if (op == "!=") return std::fabs(x) > 1e-12;
    return false;
}

// The value of a condition's difference as a real number: a complex value
// whose imaginary part is negligible counts as its real part, any other
// complex value or an evaluation failure as NaN.
double condition_value(const ExprNode& diff, const ExprScope& scope) {
    Result<CValue> r = eval_complex(diff, scope);
    if (!r.ok()) return kNaN;
    CValue z = r.value();
    if (std::fabs(z.im) <= std::max(std::fabs(z.re), 1.0) * 1e-12) return z.re;
    return kNaN;
}

// Outputs computed from the procedure's own expressions, checked against
// its equations.
SolveAnswer solve_by_expressions(const Procedure& procedure, const Model& model, const ExprScope& si_values,
                                 std::vector<SiPair> si) {
    std::vector<AnswerValue> items;
    items.reserve(procedure.outputs.size());
    for (const OutputSpec& output : procedure.outputs) {
        if (!output.expr) return answer_internal_error();
        Result<CValue> r = eval_complex(*output.expr, si_values);
        if (!r.ok()) return answer_internal_error();
        CValue z = r.value();
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) return answer_internal_error();
        if (std::fabs(z.im) > std::max(std::fabs(z.re), 1.0) * 1e-12) {
            return answer_invalid(procedure, si, output.symbol + " has no real value for these inputs");
        }
        int cls = std::fpclassify(z.re);
        if (cls == FP_ZERO || cls == FP_SUBNORMAL) {
            std::optional<double> estimate = log10_estimate(*output.expr, si_values);
            if (estimate && std::isfinite(*estimate) && *estimate < -307.0) {
                return answer_invalid(procedure, si,
                                      "with these inputs, " + output.symbol + " comes out at about 1e" +
                                          floor_text(*estimate) +
                                          ", smaller than the smallest number this program can represent "
                                          "(about 1e-308): it is effectively zero.");
            }
        }
        items.push_back(AnswerValue{output.symbol, json_from_f64(z.re + 0.0), kind_unit_text(model, output.kind)});
    }

    ExprScope check = si_values;
    for (const AnswerValue& item : items) {
        double x = kNaN;
        if (item.value.is_number()) {
            std::optional<double> read = decimal_to_f64(item.value.text);
            if (read && std::isfinite(*read)) x = *read;
        }
        check.insert_or_assign(item.name, x);
    }

    double residual = 0.0;
    for (const Equation& eq : procedure.equations) {
        Result<CValue> l = eval_complex(eq.lhs, check);
        Result<CValue> r = eval_complex(eq.rhs, check);
        if (!l.ok() || !r.ok()) {
            residual = kInf;
            continue;
        }
        CValue a = l.value();
        CValue b = r.value();
        double ratio = modulus(CValue{a.re - b.re, a.im - b.im}) / std::max(modulus(a) + modulus(b), 1.0);
        if (ratio > residual) residual = ratio;
    }
    return answer_solved(procedure, std::move(items), residual, std::move(si), model);
}

// The SI values of the number inputs as a scope for expressions.
ExprScope scope_of(const std::vector<SiPair>& si) {
    ExprScope scope;
    scope.reserve(si.size());
    for (const SiPair& p : si) scope.insert_or_assign(p.name, p.value);
    return scope;
}

// The declared inputs that an entry of the request filled, by position (the
// first 64): a marked input is in the map under its symbol, so the map need
// not be asked; an unmarked one still is (a record may declare a symbol twice).
struct GivenInputs {
    const Procedure& procedure;
    uint64_t bits = 0;

    void mark(const InputSpec* spec) {
        const auto at = static_cast<std::size_t>(spec - procedure.inputs.data());
        if (at < 64) bits |= uint64_t{1} << at;
    }
    bool has(const InputSpec* spec) const {
        const auto at = static_cast<std::size_t>(spec - procedure.inputs.data());
        return at < 64 && (bits >> at & 1) != 0;
    }
};

SolveAnswer solve_procedure(const Model& model, const Procedure& procedure, std::span<const InputEntry> inputs) {
    // The number inputs' SI values in the order their names first appeared
    // (a later entry of the same name replaces the value in place), and the
    // map handed to the native hook.
    std::vector<SiPair> si;
    CoercedInputs coerced;
    si.reserve(inputs.size());
    coerced.reserve(inputs.size());
    GivenInputs given{procedure};
    KindMemo kinds{model};

    // 1. Every entry, in request order; the first failing one decides.
    for (const InputEntry& entry : inputs) {
        const InputSpec* spec = find_input(procedure, entry.name);
        if (!spec) {
            return failure_answer(k_outcome_invalid_input, "'" + entry.name + "' is not an input of " +
                                                               procedure.key + ". It takes: " +
                                                               inputs_list_text(procedure) + ".");
        }
        const bool number_road = spec->type.empty() || spec->type == "number";
        if (!number_road && spec->type != "choice" && !procedure.native) {
            return failure_answer(k_outcome_invalid_input,
                                  entry.name + ": a " + spec->type + " input is not supported by this build.");
        }

        if (number_road) {
            double si_value = 0.0;
            const Kind* kind = spec->kind == "number" ? nullptr : kinds.find(spec->kind);
            if (!kind) {
                std::optional<double> x = read_plain_number(entry.value);
                if (!x) {
                    return failure_answer(k_outcome_invalid_input,
                                          entry.name + "=" + input_value_text(entry.value) + " is not a number.");
                }
                si_value = *x;
            } else {
                auto split = split_number_unit(entry.value, kind->unit);
                if (!split) return answer_unreadable_number(entry, *kind);
                Result<units::Unit> unit = parse_unit(split->second);
                if (!unit.ok()) return answer_unreadable_number(entry, *kind);
                const units::Unit& u = unit.value();
                if (!(u.dim == kind->dim)) {
                    return failure_answer(k_outcome_invalid_input,
                                          entry.name + " is a " + kind_display_name(kind->name) +
                                              ": its unit must be like " + kind->unit + ", not '" + split->second +
                                              "'.");
                }
                si_value = split->first * u.scale;
                if (!kind->difference) si_value = si_value + u.offset;
            }
            SiPair* seen = nullptr;
            for (SiPair& p : si) {
                if (p.name == entry.name) {
                    seen = &p;
                    break;
                }
            }
            if (seen) {
                seen->value = si_value;
            } else {
                si.push_back(SiPair{entry.name, si_value});
            }
            // insert_or_assign(name, coerced_number(si_value)): a new entry is
            // a default CoercedValue, which already has the Number tag.
            auto [slot, fresh] = coerced.try_emplace(entry.name);
            if (fresh) {
                slot->second.number = si_value;
            } else {
                slot->second = coerced_number(si_value);
            }
            given.mark(spec);
            continue;
        }

        Result<CoercedValue> value = coerce_input(*spec, entry.value);
        if (!value.ok()) {
            const PyError& e = value.error();
            if (!e.message.empty()) return failure_answer(k_outcome_invalid_input, e.message + ".");
            return failure_answer(k_outcome_invalid_input, entry.name + ": expected a " + spec->type + ", got " +
                                                               input_value_text(entry.value) + ".");
        }
        coerced.insert_or_assign(entry.name, value.take());
        given.mark(spec);
    }

    // 2. Required inputs.
    std::string missing_symbols;
    std::string missing_meanings;
    for (const InputSpec& spec : procedure.inputs) {
        if (!spec.required || given.has(&spec) || coerced.count(spec.symbol) != 0) continue;
        if (!missing_symbols.empty()) {
            missing_symbols += ", ";
            missing_meanings += "; ";
        }
        missing_symbols += spec.symbol;
        missing_meanings += spec.meaning;
    }
    if (!missing_symbols.empty()) {
        return failure_answer(k_outcome_needs_input, procedure.key + " needs " + missing_symbols + " (" +
                                                         missing_meanings + "). Example: " +
                                                         procedure.structured_example + ".");
    }

    // 3. From here on the answers carry the si list.

    // 4. Whole numbers.
    for (const InputSpec& spec : procedure.inputs) {
        if (spec.kind != "integer") continue;
        for (const SiPair& p : si) {
            if (p.name != spec.symbol) continue;
            if (!(p.value == std::trunc(p.value))) {
                return answer_invalid(procedure, si, spec.symbol + " must be a whole number");
            }
            break;
        }
    }

    // 5. Conditions.
    if (!procedure.conditions.empty()) {
        const ExprScope si_values = scope_of(si);
        for (const Condition& condition : procedure.conditions) {
            if (!condition_holds(condition.op, condition_value(condition.diff, si_values))) {
                return answer_invalid(procedure, si,
                                      "the condition " + condition.text + " does not hold for these inputs");
            }
        }
    }

    // 6. Compiled procedures.
    if (procedure.native) {
        if (!model.native_hook) return answer_internal_error();
        NativeOutcome out;
        model.native_hook(procedure.key, coerced, out);
        switch (out.status) {
            case NativeStatus::NotHandled: return answer_internal_error();
            case NativeStatus::Failed: return answer_invalid(procedure, si, out.message);
            case NativeStatus::Done: {
                // An output that is NaN would reach the answer as null and slip past
                // the re-run check (two NaNs never raise the residual): not solved.
                double residual = out.nan_output ? kNaN : out.residual;
                return solved_answer(procedure, items_of_outputs(out.outputs, procedure, kinds), residual,
                                     std::move(si), kinds);
            }
        }
        return answer_internal_error();
    }

    // 7. Procedures computed from their output expressions.
    const ExprScope si_values = scope_of(si);
    return solve_by_expressions(procedure, model, si_values, std::move(si));
}

// ---------------------------------------------------------------------------
// JSON form
// ---------------------------------------------------------------------------

// The answer's JSON text goes through a buffer on the stack and reaches the
// output string in a few large pieces: the answer is many short pieces, and
// appending each to a string on its own costs more than copying its bytes.
struct AnswerSink {
    std::string& out;
    std::string scratch;  // number texts, made by float_repr_append
    std::size_t used = 0;
    char buf[2048];

    explicit AnswerSink(std::string& o) : out(o) {}
    AnswerSink(const AnswerSink&) = delete;
    AnswerSink& operator=(const AnswerSink&) = delete;
    ~AnswerSink() { flush(); }

    void flush() {
        out.append(buf, used);
        used = 0;
    }
    [[gnu::always_inline]] void put(const char* p, std::size_t n) {
        if (n > sizeof buf - used) {
            flush();
            if (n > sizeof buf) {
                out.append(p, n);
                return;
            }
        }
        std::memcpy(buf + used, p, n);
        used += n;
    }
    [[gnu::always_inline]] void put(std::string_view s) { put(s.data(), s.size()); }
    [[gnu::always_inline]] void put(char c) {
        if (used == sizeof buf) flush();
        buf[used++] = c;
    }
};

// A JSON string with the escaping of json_quote_to: the quote, the
// backslash and the control characters below U+0020 (\b \f \n \r \t,
// else \u00XX); every other byte unchanged.
void put_quoted(AnswerSink& sink, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char* run = s.data();
    const char* const end = s.data() + s.size();
    const char* p = json_find_escape(run, end);
    if (p == end && s.size() + 2 <= sizeof sink.buf - sink.used) {
        // Nothing to escape and room for it: the quoted text in one piece.
        char* d = sink.buf + sink.used;
        d[0] = '"';
        if (!s.empty()) std::memcpy(d + 1, s.data(), s.size());
        d[s.size() + 1] = '"';
        sink.used += s.size() + 2;
        return;
    }
    sink.put('"');
    for (; p != end; p = json_find_escape(run, end)) {
        sink.put(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"': sink.put("\\\"", 2); break;
            case '\\': sink.put("\\\\", 2); break;
            case '\b': sink.put("\\b", 2); break;
            case '\f': sink.put("\\f", 2); break;
            case '\n': sink.put("\\n", 2); break;
            case '\r': sink.put("\\r", 2); break;
            case '\t': sink.put("\\t", 2); break;
            default: {
                const char hex[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                sink.put(hex, sizeof hex);
                break;
            }
        }
    }
    sink.put(run, static_cast<std::size_t>(end - run));
    sink.put('"');
}

// A finite double by float_repr, else null.
void put_double(AnswerSink& sink, double x) {
    if (!std::isfinite(x)) {
        sink.put("null", 4);
        return;
    }
    sink.scratch.clear();
    float_repr_append(sink.scratch, x);
    sink.put(sink.scratch);
}

// A JSON value as json_write_to writes it; numbers, null and booleans
// directly, anything else through json_write_to after what came before.
void put_json(AnswerSink& sink, const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Null: sink.put("null", 4); return;
        case JsonKind::Bool: v.flag ? sink.put("true", 4) : sink.put("false", 5); return;
        case JsonKind::Number: sink.put(v.text); return;
        default:
            sink.flush();
            json_write_to(sink.out, v);
            return;
    }
}

// The thread's answer cache slot.
thread_local std::optional<AnswerCache> t_answer_cache;

}  // namespace

// ---------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------

SolveAnswer failure_answer(std::string_view outcome, std::string message) {
    SolveAnswer a;
    a.outcome = std::string(outcome);
    a.message = std::move(message);
    return a;
}

SolveAnswer answer_invalid(const Procedure& procedure, std::span<const SiPair> si, std::string_view message) {
    std::string text;
    text.reserve(procedure.name.size() + message.size() + 3);
    text += procedure.name;
    text += ": ";
    text += message;
    text += '.';
    SolveAnswer a = failure_answer(k_outcome_invalid_input, std::move(text));
    a.si.assign(si.begin(), si.end());
    a.solved_for = procedure.primary;
    return a;
}

SolveAnswer answer_internal_error() { return failure_answer(k_outcome_internal_error, std::string(k_defect_message)); }

SolveAnswer answer_unreadable_number(const InputEntry& entry, const Kind& kind) {
    return failure_answer(k_outcome_invalid_input, "cannot read " + entry.name + "=" + input_value_text(entry.value) +
                                                       ": give a number and a unit of " +
                                                       kind_display_name(kind.name) + " (e.g. '3 " + kind.unit +
                                                       "').");
}

std::string kind_unit_text(const Model& model, std::string_view kind) {
    if (kind == "number") return std::string();
    const Kind* k = find_kind(model, kind);
    return k ? k->unit : std::string();
}

std::vector<AnswerValue> outputs_to_items(std::vector<NativeOutput>& outputs, const Procedure& procedure,
                                          const Model& model) {
    KindMemo kinds{model};
    return items_of_outputs(outputs, procedure, kinds);
}

SolveAnswer answer_solved(const Procedure& procedure, std::vector<AnswerValue> items, double residual,
                          std::vector<SiPair> si, const Model& model) {
    KindMemo kinds{model};
    return solved_answer(procedure, std::move(items), residual, std::move(si), kinds);
}

// ---------------------------------------------------------------------------
// Solving
// ---------------------------------------------------------------------------

SolveAnswer solve(const Model& model, std::string_view key, std::span<const InputEntry> inputs,
                  const std::optional<std::string>& target) {
    (void)target;  // read only by the formula road
    if (const Procedure* procedure = find_capability(model.procedures, key)) {
        return solve_procedure(model, *procedure, inputs);
    }
    if (find_capability(model.formulas, key)) {
        // Formula capabilities are answered by the formula road, which this
        // build does not carry yet.
        return answer_internal_error();
    }
    return failure_answer(k_outcome_invalid_input, "unknown capability '" + std::string(key) + "'");
}

// ---------------------------------------------------------------------------
// JSON form
// ---------------------------------------------------------------------------

void write_answer_json(const SolveAnswer& answer, std::string& out) {
    AnswerSink sink(out);
    sink.put(std::string_view("{\"outcome\":"));
    put_quoted(sink, answer.outcome);
    sink.put(std::string_view(",\"message\":"));
    put_quoted(sink, answer.message);
    sink.put(std::string_view(",\"value\":"));
    if (answer.value) {
        put_double(sink, *answer.value);
    } else {
        sink.put("null", 4);
    }
    sink.put(std::string_view(",\"unit\":"));
    if (answer.unit) {
        put_quoted(sink, *answer.unit);
    } else {
        sink.put("null", 4);
    }
    if (answer.solved_for) {
        sink.put(std::string_view(",\"solved_for\":"));
        put_quoted(sink, *answer.solved_for);
    }
    if (!answer.si.empty()) {
        sink.put(std::string_view(",\"si\":["));
        bool first = true;
        for (const SiPair& p : answer.si) {
            if (!first) sink.put(',');
            first = false;
            sink.put('[');
            put_quoted(sink, p.name);
            sink.put(',');
            put_double(sink, p.value);
            sink.put(']');
        }
        sink.put(']');
    }
    if (!answer.values.empty()) {
        sink.put(std::string_view(",\"values\":["));
        bool first = true;
        for (const AnswerValue& v : answer.values) {
            if (!first) sink.put(',');
            first = false;
            sink.put('[');
            put_quoted(sink, v.name);
            sink.put(',');
            put_json(sink, v.value);
            sink.put(',');
            put_quoted(sink, v.unit);
            sink.put(']');
        }
        sink.put(']');
    }
    if (answer.target) {
        sink.put(std::string_view(",\"target\":"));
        put_quoted(sink, *answer.target);
    }
    if (!answer.phrase.empty()) {
        sink.put(std::string_view(",\"phrase\":"));
        put_quoted(sink, answer.phrase);
    }
    if (!answer.assumptions.empty()) {
        sink.put(std::string_view(",\"assumptions\":["));
        bool first = true;
        for (const std::string& text : answer.assumptions) {
            if (!first) sink.put(',');
            first = false;
            put_quoted(sink, text);
        }
        sink.put(']');
    }
    if (!answer.name.empty()) {
        sink.put(std::string_view(",\"name\":"));
        put_quoted(sink, answer.name);
    }
    if (!answer.equation.empty()) {
        sink.put(std::string_view(",\"equation\":"));
        put_quoted(sink, answer.equation);
    }
    sink.put('}');
}

// ---------------------------------------------------------------------------
// The answer cache
// ---------------------------------------------------------------------------

void remember_answer(const SolveAnswer& answer, const JsonValue& request, uint64_t cost) {
    t_answer_cache.reset();
    if (answer.outcome != k_outcome_solved) return;
    t_answer_cache.emplace(AnswerCache{clone_answer(answer), figure_cache_key(request), cost});
}

std::optional<RecalledAnswer> recall_answer(const JsonValue& request) {
    if (!t_answer_cache) return std::nullopt;
    std::string key = figure_cache_key(request);
    if (key != t_answer_cache->key) return std::nullopt;
    return RecalledAnswer{clone_answer(t_answer_cache->answer), t_answer_cache->cost};
}

SolveAnswer clone_answer(const SolveAnswer& answer) { return answer; }

}  // namespace qv
