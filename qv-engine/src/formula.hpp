// Formula capabilities: relations between named quantities whose stored
// closed forms give any one quantity from the others.
//
// A request for a formula names its inputs and target as a person writes
// them (symbol, kind, kind/role, label phrase or description); the road
// reads them into SI values, fills defaults, picks the target, asks the
// solver for a checked value and answers with a SolveAnswer, which may be
// OUT_OF_SCOPE or AMBIGUOUS besides the procedure road's outcomes.
//
// Files: formula_resolve.cpp (names), formula_solver.cpp (the solver and
// the residual), formula_messages.cpp (failure words and sentences),
// formula_road.cpp (the road of solve).
//
// Contents:
//   resolve_symbol                             - a quantity name to one symbol
//   SolveOutcome, solve_for_target             - the value of one symbol
//   Residual, formula_residual, admissible     - how well values satisfy the relation
//   outcome_word, explain_solve_failure,
//   value_with_unit, cancellation_message      - failure answers
//   solve_formula                              - the formula road of solve
#pragma once

#include "engine.hpp"
#include "expr.hpp"
#include "lib.hpp"
#include "pack.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// The name of the one symbol the text names, or none when it names no
// symbol or several equally well.
std::optional<std::string> resolve_symbol(std::span<const FormulaSymbol> symbols, const Model& model,
                                          std::string_view text);

enum class OutcomeVariant : uint8_t {
    Value,                // value, error
    SignViolation,        // value, name (the offending symbol)
    Rejected,             // name, values (refused by the target's sign)
    NoValue,              // name
    Ambiguous,            // name, values (admissible, in the order found)
    OutOfRange,           // exponent, name
    Unreliable,           // name
    ImpossibleMagnitude,  // sign, exponent, name
};

struct SolveOutcome {
    OutcomeVariant variant = OutcomeVariant::NoValue;
    double value = 0.0;
    double error = 0.0;  // absolute, may be infinite
    double sign = 0.0;
    double exponent = 0.0;
    std::string name;
    std::vector<double> values;
};

// The value of `target` from the SI values of the others (inputs and
// applied defaults; the target itself not among them).
SolveOutcome solve_for_target(const Formula& formula, std::string_view target, const ExprScope& values);

// Relative residual r1 and its rounding bound r2 of a complete set of values.
struct Residual {
    double r1 = 0.0;
    double r2 = 0.0;
};

// None when a residual tree fails or has a non-finite part.
std::optional<Residual> formula_residual(const Formula& formula, const ExprScope& values);

// r1 <= 1e-9 or r1 <= 4 r2 (a NaN r1 is never admissible).
bool admissible(const Residual& r);

// "AMBIGUOUS", "OUT_OF_SCOPE" or "INVALID_INPUT" for a failed outcome.
std::string_view outcome_word(const SolveOutcome& outcome);

// The sentence that explains a failed outcome in terms of the quantity
// (description, symbol, unit, sign); display texts hold the inputs as the
// user wrote them.
std::string explain_solve_failure(std::span<const FormulaSymbol> symbols, const Model& model,
                                  const SolveOutcome& outcome,
                                  const std::unordered_map<std::string, std::string>& display);

// format_number(x, 4), then a blank and the unit when there is one.
std::string value_with_unit(std::string_view unit, double x);

// OUT_OF_SCOPE message of a value with a relative uncertainty rel above
// 1e-5 (none otherwise): how many digits survive, or that none does.
std::optional<std::string> cancellation_message(std::string_view formula_name, std::string_view desc,
                                                std::string_view target, std::string_view unit, double value,
                                                double rel);

// The description of a symbol: its desc, else its kind with "_" as blanks.
std::string symbol_description(const FormulaSymbol& symbol);

// The answer for a request of a formula capability.
SolveAnswer solve_formula(const Model& model, const Formula& formula, std::span<const InputView> inputs,
                          std::optional<std::string_view> target);

}  // namespace qv
