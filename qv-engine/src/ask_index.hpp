// The question index: a read-only digest of one model's capabilities for the
// capability search and the question reader (weighted word fields, term
// weights, vocabulary, name words, documented questions, input symbols and
// input signatures), built once per model and shared by a process-wide cache.
//
// Contents:
//   WordField, CapabilityRecord, NameWords,
//   InputSignature, QuestionIndex                  - the index
//   build_question_index, finish_question_index, add_word_field,
//   input_signature                                - building it
//   model_fingerprint, question_index              - the shared cache
#pragma once

#include "ask_documented.hpp"
#include "ask_words.hpp"
#include "pack.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// The field weights of a capability's word fields.
inline constexpr float kWeightName = 4.0f;
inline constexpr float kWeightKey = 3.5f;
inline constexpr float kWeightKeywords = 3.0f;
inline constexpr float kWeightTopic = 2.0f;
inline constexpr float kWeightMeanings = 1.5f;
inline constexpr float kWeightExamples = 1.0f;
inline constexpr float kWeightMethod = 0.7f;

struct WordField {
    float weight = 0.0f;
    WordSet words;  // canonical words of the field's texts
};

struct CapabilityRecord {
    std::string key;                 // as in the model ("pe_buck_ccm")
    std::string name;
    std::string topic;               // "_" as spaces; "other" / "formulas" when empty
    std::vector<WordField> fields;   // 7 for a procedure, 6 for a formula
    std::vector<std::string> texts;  // snippet sources, in order
    std::string method;              // the fallback snippet
    std::string_view kind;           // "procedure" or "formula"
    // Derived once for the search: the lower-cased key and name.
    std::string key_lower;
    std::string name_lower;
};

struct NameWords {
    std::vector<std::string> words;  // canonical name words, sorted, each once
    float weight = 0.0f;             // sum of their term weights
};

// (type, kind) per input, sorted; a signature of all inputs ends ("*", "all").
using InputSignature = std::vector<std::pair<std::string, std::string>>;

struct InputSignatureHash {
    size_t operator()(const InputSignature& s) const noexcept;
};

// The records a word appears in, with the largest weight of the record's
// fields that hold it: the scorer's one probe per variant word.
struct WordPosting {
    uint32_t record = 0;
    float field_weight = 0.0f;
};

// A vocabulary word by its position in the vocabulary; kNoWord for a word
// outside it.
using WordId = uint32_t;
inline constexpr WordId kNoWord = 0xFFFFFFFFu;

// Longest prefix of a word, in characters, that the edit distance compares.
inline constexpr size_t kEditCut = 40;

// The bit of a character in a word's 64-bit character set. One edit changes
// at most two bits of the set, so words whose sets differ in more than 2 x D
// bits lie further apart than D edits.
inline uint64_t edit_char_bit(char32_t c) { return uint64_t{1} << ((static_cast<uint32_t>(c) * 2654435761u) >> 26); }

// The index's tables for the search, derived from the fields, term weights
// and texts, with every vocabulary word by its id.
struct SearchTables {
    std::unordered_map<std::string, WordId, TextHash, std::equal_to<>> ids;  // vocabulary word -> id
    std::vector<float> weights;                                               // term weight by id
    std::vector<std::vector<WordPosting>> postings;                           // by id, in record order
    // The first 40 characters of each word (flat), where each starts, how
    // many, and a 64-bit set of them for a quick edit-distance bound.
    std::vector<char32_t> chars;
    std::vector<uint32_t> chars_start;
    std::vector<uint8_t> chars_count;
    std::vector<uint64_t> char_bits;
    std::vector<std::vector<WordId>> by_count;  // ids by character count 0..40
    std::vector<std::vector<WordId>> name_ids;  // per record: its name words' ids
    std::vector<std::vector<std::vector<WordId>>> text_ids;  // per record and text: text_words as ids
};

struct QuestionIndex {
    std::vector<CapabilityRecord> records;     // formulas, then procedures, in model order
    std::vector<std::string> vocabulary;       // every weighted word, ascending bytes
    std::vector<DocumentedQuestion> documented;
    std::vector<NameWords> name_words;         // parallel to records
    std::unordered_map<std::string, float, TextHash, std::equal_to<>> term_weights;
    WordSet symbols;                           // lower-cased formula and input symbols
    std::unordered_map<InputSignature, std::vector<std::string>, InputSignatureHash> signatures;
    SearchTables search;                       // derived, for the search
};

// The index of a model. Never fails.
QuestionIndex build_question_index(const Model& model);

// Makes the vocabulary from the term weights and fills the derived data
// (lower-cased keys and names, the search's tables) from the records, name
// words and term weights; the build calls it last. For an index assembled
// by hand, too.
void finish_question_index(QuestionIndex& index);

// Appends (weight, union of text_words of the texts), also when empty.
void add_word_field(std::vector<WordField>& fields, float weight, const std::vector<std::string>& texts);

// The (type or "number", kind) pairs of the inputs (only the required ones
// when required_only), sorted by type, then kind.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);

// SipHash-1-3 (keys 0) over the model's name, version, form count, formula
// keys and each procedure's key, name, template count and input count.
uint64_t model_fingerprint(const Model& model);

// The shared index of a model: looked up by (address, fingerprint) in a
// process-wide cache of at most 64 entries (oldest dropped); on a miss built
// outside the lock and published. Never fails.
std::shared_ptr<const QuestionIndex> question_index(const Model& model);

// Test hooks for the cache: its entry count, emptying it (which also mends a
// broken lock), and marking its lock broken as a thread that died holding it
// would leave it (every call then builds a fresh index and publishes none).
size_t question_index_cache_size();
void question_index_cache_reset();
void question_index_cache_mark_broken();

}  // namespace qv
