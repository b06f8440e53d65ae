// Failure answers of the formula solver: the outcome word of each failed
// outcome and the sentence that explains it in terms of the quantity asked
// for.
#include "formula.hpp"

#include "num.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Closing sentence shared by the Rejected, NoValue and ImpossibleMagnitude messages, the cases
// where the given inputs contradict the relation itself.
constexpr std::string_view kCannotAllHold = "These inputs cannot all hold at once: check each value and its unit.";

// Gives the phrase that follows "must be" in a message. Any other sign word, including "any" or an
// empty one, gives "valid".
std::string_view sign_word(std::string_view sign) {
    if (sign == "nonnegative") return "zero or more";
    if (sign == "positive") return "greater than zero";
    return "valid";
}

}  // namespace

// With no desc, the kind stands in, so a kind "electric_current" reads "electric current".
std::string symbol_description(const FormulaSymbol& symbol) {
    if (!symbol.desc.empty()) return symbol.desc;
    std::string d = symbol.kind;
    std::replace(d.begin(), d.end(), '_', ' ');
    return d;
}

std::string value_with_unit(std::string_view unit, double x) {
    std::string out = format_number(x, 4);
    if (!unit.empty()) {
        out += ' ';
        out += unit;
    }
    return out;
}

// OutOfRange and Unreliable mean the inputs agree with the relation but the value cannot be given,
// hence OUT_OF_SCOPE. Every other variant falls to the default, Value included, so callers pass
// only failed outcomes.
std::string_view outcome_word(const SolveOutcome& outcome) {
    switch (outcome.variant) {
        case OutcomeVariant::Ambiguous:
            return k_outcome_ambiguous;
        case OutcomeVariant::OutOfRange:
        case OutcomeVariant::Unreliable:
            return k_outcome_out_of_scope;
        default:
            return k_outcome_invalid_input;
    }
}

std::string explain_solve_failure(std::span<const FormulaSymbol> symbols, const Model& model,
                                  const SolveOutcome& outcome,
                                  const std::unordered_map<std::string, std::string>& display) {
    // For SignViolation the outcome names the offending input; for the other variants it names the
    // target.
    const FormulaSymbol* symbol = nullptr;
    for (const FormulaSymbol& s : symbols) {
        if (s.name == outcome.name) {
            symbol = &s;
            break;
        }
    }
    // When no symbol has that name, a default-constructed symbol is used, so the description, unit
    // and sign phrase come from its empty fields.
    const FormulaSymbol none;
    const FormulaSymbol& s = symbol != nullptr ? *symbol : none;
    const std::string desc = symbol_description(s);
    std::string unit;
    // A dimensionless kind has unit "1" and is shown bare, as "2.5" rather than "2.5 1".
    if (auto k = model.kinds.find(s.kind); k != model.kinds.end() && k->second.unit != "1") unit = k->second.unit;
    const std::string suffix = unit.empty() ? std::string() : " " + unit;
    const std::string_view word = sign_word(s.sign);
    // For example "load resistance (R)".
    const std::string who = desc + " (" + outcome.name + ")";

    std::string out;
    switch (outcome.variant) {
        case OutcomeVariant::SignViolation: {
            // The user's own text is preferred, so the message repeats, say, "-3 kohm" as typed.
            // The SI value with the SI unit is shown only when no display text exists.
            auto shown = display.find(outcome.name);
            out = who + " must be " + std::string(word) + ", but it was given as " +
                  (shown != display.end() ? shown->second : value_with_unit(unit, outcome.value)) +
                  ". Check this input.";
            break;
        }
        case OutcomeVariant::Rejected:
            // Only the first refused value is shown. An empty list shows 0.
            out = "with these inputs, " + who + " would come out as " +
                  value_with_unit(unit, outcome.values.empty() ? 0.0 : outcome.values.front()) +
                  ", which is impossible: it must be " + std::string(word) + ". " + std::string(kCannotAllHold);
            break;
        case OutcomeVariant::NoValue:
            out = "with these inputs, no real value of " + who +
                  " satisfies the formula (it would need, for example, the square root or logarithm of a negative "
                  "number, or a division by zero). " +
                  std::string(kCannotAllHold);
            break;
        case OutcomeVariant::Ambiguous: {
            std::string list;
            for (std::size_t i = 0; i < outcome.values.size(); ++i) {
                if (i > 0) list += ", ";
                list += value_with_unit(unit, outcome.values[i]);
            }
            out = "these inputs allow " + std::to_string(outcome.values.size()) + " values of " + who + ": " + list +
                  ". The formula alone cannot choose between them; use a capability or a condition that tells them "
                  "apart.";
            break;
        }
        case OutcomeVariant::OutOfRange:
            // The exponent's sign tells underflow from overflow. A too-small magnitude is
            // described as effectively zero, a too-large one as beyond representation.
            if (outcome.exponent < 0.0) {
                out = "with these inputs, " + who + " comes out at about 1e" + floor_text(outcome.exponent) + suffix +
                      ", smaller than the smallest number this program can represent (about 1e-308): it is "
                      "effectively zero.";
            } else {
                out = "with these inputs, " + who + " comes out at about 1e" + floor_text(outcome.exponent) + suffix +
                      ", larger than the largest number this program can represent (about 1e308).";
            }
            break;
        case OutcomeVariant::Unreliable:
            out = "with these inputs " + who +
                  " cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the "
                  "result survives in double precision. Check each value and its unit.";
            break;
        case OutcomeVariant::ImpossibleMagnitude:
            // A negative sign estimate is printed as a leading "-" before the power of ten.
            out = "with these inputs, " + who + " would come out at about " + (outcome.sign < 0.0 ? "-" : "") + "1e" +
                  floor_text(outcome.exponent) + suffix + ", which is impossible: it must be " + std::string(word) +
                  ". " + std::string(kCannotAllHold);
            break;
        // A successful outcome has nothing to explain and yields an empty string.
        case OutcomeVariant::Value:
            break;
    }
    return out;
}

std::optional<std::string> cancellation_message(std::string_view formula_name, std::string_view desc,
                                                std::string_view target, std::string_view unit, double value,
                                                double rel) {
    // Written as a negated comparison so that a NaN rel also yields no message.
    if (!(rel > 1e-5)) return std::nullopt;
    std::string suffix;
    // A unit "1" is left out, as in explain_solve_failure.
    if (!unit.empty() && unit != "1") {
        suffix.reserve(unit.size() + 1);
        suffix.push_back(' ');
        suffix.append(unit.data(), unit.size());
    }
    // Surviving digits are floor(-log10 rel), clamped to 0..17. For rel = 3e-4, -log10 gives 3.52,
    // so 3 digits. For rel = 0.02 it gives 1.69, so 1 digit, and the no-digit sentence follows. A
    // rel of 1 or more gives 0.
    const double raw = std::floor(-std::log10(rel));
    const uint64_t digits = raw > 0.0 ? static_cast<uint64_t>(std::min(raw, 17.0)) : 0;
    const std::string who = std::string(desc) + " (" + std::string(target) + ")";
    // With two or more certain digits, the value itself is shown, rounded to just those digits.
    if (digits >= 2) {
        return std::string(formula_name) + ": with these inputs only about " + std::to_string(digits) +
               " significant digits of " + who + " are certain (nearly equal quantities cancel in the formula): " +
               std::string(desc) + " \u2248 " + format_number(value, digits) + suffix +
               ". Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
    }
    return std::string(formula_name) + ": with these inputs " + who +
           " cannot be computed reliably: nearly equal quantities cancel in the formula. Give the inputs with more "
           "significant digits, or check that they are not almost equal by mistake.";
}

}  // namespace qv
