// The formula reader of the word road: readings of a question as requests to
// the model's formula capabilities (the pack's "relations"), and the
// question's notes.
//
// A question is read against formulas in three stages:
//   1. read_formula_facts (ask_formula_facts.cpp) gathers, once per question,
//      what the wording says whatever the formula: the wording the reader
//      cannot read (question notes), the situation it describes (situation
//      tags from the terms' "context" phrases and "kind_tags"), the numbers
//      it states with their units and surrounding words, and the quantity it
//      asks for (matched against the model's labels).
//   2. choose_formula_target (ask_formulas.cpp) picks the formula symbol the
//      asked label names.
//   3. place_formula_values (ask_formula_values.cpp) places each stated value
//      on the input symbol of its dimension whose words fit it best, adds the
//      values the wording implies ("from rest": an initial speed of 0 m/s),
//      and lists the inputs still needed.
// read_formula_candidates (ask_formulas.cpp) runs them for the best-scored
// formulas and makes one ReadingCandidate per formula it could read.
//
// Contents:
//   StatedValue, AskedLabel, FormulaFacts, read_formula_facts  - the question's facts
//   phrase_found                                               - a phrase as a run of words
//   FormulaPlacement, place_formula_values                     - values on input symbols
//   FormulaReading, read_formula_candidates,
//   choose_formula_target                                      - the reader
#pragma once

#include "ask_candidate.hpp"
#include "ask_context.hpp"
#include "ask_index.hpp"
#include "ask_search.hpp"
#include "ask_words.hpp"
#include "pack.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// Question facts
// ---------------------------------------------------------------------------

// One number the question states.
struct StatedValue {
    std::string text;                  // "3 kg" (number, space, unit as written) or "12"
    std::vector<ContextWord> context;  // the weighted words around the number and its unit
    Dimension dims;                    // the unit's exponents; all zero without a unit
};

// The kind and role of the quantity asked for, from one of the model's labels.
struct AskedLabel {
    std::string kind;
    std::string role;
};

struct FormulaFacts {
    std::vector<std::string> words;           // token_words of all tokens
    std::vector<std::string> question_notes;  // wording not read, in the order made (repeats kept)
    WordSet situation_tags;
    std::vector<StatedValue> stated_values;   // in question order
    std::vector<std::string> asked_parts;     // lower-cased, without apostrophes, not canonical
    WordSet asked_words;                      // canonical asked parts that are no stop words
    std::optional<AskedLabel> asked_label;    // none when no label, or labels of different meaning tie
    std::vector<std::string> label_words;     // the phrase words of the best label
    std::vector<std::string> leftover_asked_words;  // asked words outside the label phrase, sorted
};

// Whether the phrase occurs in the words as a run of consecutive equal
// words. The empty phrase is never found.
bool phrase_found(const std::vector<std::string>& phrase, const std::vector<std::string>& words);

// The facts of a question (all its tokens) read with the model's terms,
// kinds and labels. A terms object missing a member, or holding one of
// another type, gives fewer notes and tags. Never fails.
FormulaFacts read_formula_facts(const Model& model, const std::vector<QuestionToken>& tokens);

// ---------------------------------------------------------------------------
// Value placement
// ---------------------------------------------------------------------------

struct FormulaPlacement {
    std::vector<InputEntry> inputs;  // text values ("2 s"), in the formula's symbol order
    std::vector<std::string> needs;  // input symbols without a value or an applicable default
};

// The stated values placed on the input symbols of the formula (every symbol
// but the target) by dimension and surrounding words, plus the implied
// values of the terms' "implied" entries. Nothing when some stated value
// cannot be placed: every number the question states must be used.
std::optional<FormulaPlacement> place_formula_values(const Model& model, const Formula& formula,
                                                     const FormulaSymbol& target, const FormulaFacts& facts,
                                                     const TermWeights& term_weights);

// ---------------------------------------------------------------------------
// The reader
// ---------------------------------------------------------------------------

struct FormulaReading {
    std::vector<ReadingCandidate> candidates;  // they open the candidate list, in this order
    std::vector<std::string> question_notes;
};

// Reads the formulas among the first 40 scored capabilities; a formula that
// cannot be read gives no candidate. Called only for a model with formula
// capabilities (the built-in model has none). Never fails.
FormulaReading read_formula_candidates(const Model& model, const QuestionIndex& index,
                                       const std::vector<QuestionToken>& tokens,
                                       const std::vector<ScoredCapability>& scored);

// The symbol of the formula that the asked label names: of the label's kind
// (and role, unless the label's role is "plain"); among several, the one
// whose description shares the most words with the asked words, when it
// shares some and more than any other. Nothing otherwise.
const FormulaSymbol* choose_formula_target(const Formula& formula, const FormulaFacts& facts);

}  // namespace qv
