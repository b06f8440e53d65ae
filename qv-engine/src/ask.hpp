// Capability search, question index and question reader: the one header the
// rest of the system includes.
//
//   ask_words.hpp       tokenize_question, canonical_word, text_words, stop words,
//                       word sets, sort_strings / sort_strings_small / dedup_sorted_strings
//   ask_index.hpp       QuestionIndex, build_question_index, question_index (the shared cache)
//   ask_documented.hpp  DocumentedQuestion: the model's stored questions in the index
//   ask_search.hpp      word_variants, score_capabilities, search_capabilities
//   ask_numbers.hpp     read_unit_after, read_number_list, values_close: values in questions
//   ask_reader_words.hpp  the reader's word lists and operations, read_target
//   ask_candidate.hpp   ReadingCandidate
//   ask_context.hpp     context_words, context_overlap, assign_by_scores
//   ask_values.hpp      read_candidate_values: the word road's value matcher
//   ask_formulas.hpp    read_formula_facts, place_formula_values, read_formula_candidates:
//                       the word road's formula reader
//   ask_reader.hpp      ask_question and the AskAnswer it returns
#pragma once

#include "ask_documented.hpp"
#include "ask_index.hpp"
#include "ask_search.hpp"
#include "ask_words.hpp"
#include "ask_numbers.hpp"
#include "ask_reader_words.hpp"
#include "ask_candidate.hpp"
#include "ask_context.hpp"
#include "ask_values.hpp"
#include "ask_formulas.hpp"
#include "ask_reader.hpp"
