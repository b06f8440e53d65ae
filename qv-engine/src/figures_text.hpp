// Figure text helpers: the words and numbers of titles, captions, labels and
// headlines, read from answers and inputs. Lengths count characters (Unicode
// scalar values), never bytes. None of these fails; each gives a new text (or
// nothing) and leaves its arguments unchanged.
//
// Contents:
//   OutputRef, OutputRow                         - one plotted output, one output of an answer
//   shorten_label, shorten_left                  - cutting a text to a length
//   capitalize_first, lower_first_word           - case of the first letter
//   strip_paren_suffix                           - dropping a trailing "(...)"
//   figure_input_text                            - the text of an input value
//   json_short_text, json_finite_numbers,
//   json_complex, json_number_value              - short texts and numbers of JSON values
//   complex_text                                 - a complex number in words
//   output_number, output_label                  - one plotted output's number and label
//   coarse_to_fine_order                         - the order a row of samples is solved in
//   push_headline                                - the line at the top left of a plot
//   split_leading_number                         - number and unit in an input text
//   AssignmentEntry, read_assignment             - truth values written as 'a=1, b=0'
//   VariableOccurrence, FormulaScan, scan_formula - the variables of a boolean formula
//   fixed1, append_attr                          - a pixel position with one decimal
//   FigureFace, text_width                       - how wide a text is drawn on a page
//   fit_label                                    - a label cut to a width, its unit kept
#pragma once

#include "json.hpp"
#include "lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Names one plotted output: a whole output, or element `index` of an output
// whose value is a JSON array.
struct OutputRef {
    std::string name;
    std::optional<uint64_t> index;
};

inline bool same_output(const OutputRef& a, const OutputRef& b) { return a.name == b.name && a.index == b.index; }

// One output of an answer as the figure-makers read it.
struct OutputRow {
    std::string name;
    std::string unit;     // may be empty
    std::string meaning;  // may be empty
    JsonValue value;
};

// The text itself when it has at most `limit` characters; else its first
// limit - 3 characters, trailing white space removed, then "...".
std::string shorten_label(std::string_view text, uint64_t limit);
// The text itself when it has at most `limit` characters; else ".." and its
// last limit - 2 characters.
std::string shorten_left(std::string_view text, uint64_t limit);
// The first character replaced by its full upper-case mapping.
std::string capitalize_first(std::string_view text);
// The first character lower-cased when the first word is a capitalised word
// ("Output voltage" -> "output voltage"; "DC gain", "V", "L_m" unchanged).
std::string lower_first_word(std::string_view text);
// "Duty cycle (D)" -> "Duty cycle": the text before the last " (" when the
// text ends with ")".
std::string strip_paren_suffix(std::string_view text);

// The text of an input value as the figures show it: Text as entered,
// Integer in decimal, Number as its float repr, JSON true/false and strings;
// nothing for JSON null, numbers, arrays and objects.
std::optional<std::string> figure_input_text(const InputValue& value);

// "yes"/"no" for JSON booleans, a string of 1 to 48 characters itself,
// nothing otherwise.
std::optional<std::string> json_short_text(const JsonValue& value);
// The number's text read as a finite double; nothing for other kinds,
// unreadable texts, infinities and NaN.
std::optional<double> json_number_value(const JsonValue& value);
// Every item a finite JSON number: their values; otherwise nothing.
std::optional<std::vector<double>> json_finite_numbers(const std::vector<JsonValue>& items);
// A finite number as (x, 0), or an object with finite numbers under "re"
// and "im".
std::optional<std::pair<double, double>> json_complex(const JsonValue& value);
// "1.5 - 0.25i"; the real part alone when im is zero.
std::string complex_text(double re, double im);

// The finite number of an output (or of one element of a list output).
std::optional<double> output_number(const std::vector<OutputRow>& rows, const OutputRef& which);
// "Output voltage (V)", "I_h, entry 2 (A)".
std::string output_label(const std::vector<OutputRow>& rows, const OutputRef& which);

// Indices 0..n-1: 0, n-1, then the midpoints breadth first.
std::vector<uint64_t> coarse_to_fine_order(uint64_t n);

// Appends the headline text element (nothing for an empty headline).
void push_headline(std::string& body, std::string_view text);

// A leading decimal number of a text and the trimmed rest ("230 V" ->
// (230, "V")); nothing when there is no finite number or the rest starts an
// expression ("(", "*", "+", "-", "/", "^").
std::optional<std::pair<double, std::string>> split_leading_number(std::string_view text);

// One name-and-value pair of an assignment text; the value is the byte span
// [value_start, value_end) of the text.
struct AssignmentEntry {
    std::string name;
    uint64_t value_start = 0;
    uint64_t value_end = 0;
};

// 'a=1, b=0', 'A=TRUE; b=F', 'a:1 b:0': 1 to 6 entries of distinct names,
// each valued true/false/t/f/1/0 (any ASCII case); nothing for any other text.
std::optional<std::vector<AssignmentEntry>> read_assignment(std::string_view text);
// The truth value of an entry's written value (true for "true", "t", "1").
bool assignment_truth(std::string_view value);

// One place where a variable occurs in a formula text (byte span).
struct VariableOccurrence {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string name;
};

struct FormulaScan {
    std::vector<std::string> variables;             // distinct, ascending by bytes
    std::vector<VariableOccurrence> occurrences;    // in text order
};

// The variables of a text made only of the words and signs of boolean
// formulas, with at least one operator and 1 to 6 variables; nothing
// otherwise. The grammar is not checked and nothing is evaluated.
std::optional<FormulaScan> scan_formula(std::string_view text);

// x with exactly one digit after the point ("96.0", "-3.5").
void append_fixed1(std::string& out, double x);
// Appends ' name="x"' with x written by append_fixed1.
void append_attr(std::string& out, std::string_view name, double x);
std::string fixed1(double x);

// Appends the shortest round-trip text of x, integers without a point
// ("44", "0.5").
void append_plain(std::string& out, double x);

// The faces a page's text is drawn in: DejaVu Sans for the sans-serif
// classes, DejaVu Sans Bold for the bold ones, DejaVu Sans Mono for the
// monospace ones.
enum class FigureFace : uint8_t { Sans, Bold, Mono };

// The advance width of a text in pixels at `size` pixels per em, summed from
// the DejaVu faces' advance widths; a character outside their tables (ASCII,
// Latin-1, Greek and a few signs) counts one em.
double text_width(std::string_view text, FigureFace face, double size);

// A label of at most `limit` characters and `room` pixels: the text itself
// when it fits; else a trailing " (unit)" is kept whole and the words before
// it are cut (trailing white space removed, then "..."), so that
// "Total harmonic distortion of the line current (%)" may become
// "Total harmonic distortion of th... (%)"; a text without a unit, or whose
// unit leaves no room, is cut the same way as a whole.
std::string fit_label(std::string_view text, uint64_t limit, FigureFace face, double size, double room);

}  // namespace qv
