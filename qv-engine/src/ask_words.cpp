// Tokeniser, canonical words, stop words and string lists: see ask_words.hpp.
#include "ask_words.hpp"

#include "json.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The value every token starts with; only a Number token overwrites it, and only when its text
// reads.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
// Only ASCII digits can start a Number token, so no other digit helper is needed.
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// ASCII letters are tested directly; anything at or above 0x80 goes to the Unicode alphabetic
// test, so letters such as "σ" can start and continue a Word.
bool is_letter(char32_t c) { return is_ascii_letter(c) || (c >= 0x80 && unicode_alphabetic(c)); }
// Non-ASCII numeric characters never start a token. They can only continue a Word through
// word_end.
bool is_numeric_char(char32_t c) { return is_digit(c) || (c >= 0x80 && unicode_numeric(c)); }

// Step 1: the first 2000 characters with the typographic variants mapped.
std::u32string normalised_chars(std::string_view text) {
    std::u32string out;
    // The reserve is only a hint. "≤" and "≥" each append two characters, so the output can be
    // longer than the characters read.
    out.reserve(std::min(text.size(), kMaxQuestionChars) + 8);
    size_t i = 0;
    // `read` counts decoded characters, not bytes, so the 2000 limit applies to characters. A
    // character that takes several bytes counts once.
    for (size_t read = 0; i < text.size() && read < kMaxQuestionChars; ++read) {
        // utf8_decode_at must move i past the character it reads, because nothing else advances i
        // in this loop.
        const char32_t c = utf8_decode_at(text, i);
        // The no-break space becomes a plain space, so it splits tokens. The three dot and cross
        // signs become "*". The dashes and the minus sign become "-", so "−5" can later read as a
        // signed number.
        switch (c) {
            case 0x00A0: out.push_back(U' '); break;
            case 0x00B7:
            case 0x00D7:
            case 0x22C5: out.push_back(U'*'); break;
            case 0x2013:
            case 0x2014:
            case 0x2212: out.push_back(U'-'); break;
            case 0x2018:
            case 0x2019: out.push_back(U'\''); break;
            case 0x201C:
            case 0x201D: out.push_back(U'"'); break;
            case 0x2264: out.append(U"<="); break;
            case 0x2265: out.append(U">="); break;
            default: out.push_back(c);
        }
    }
    return out;
}

// The characters from..to as UTF-8 text, and whether all are ASCII.
std::string utf8_of(const std::u32string& s, size_t from, size_t to, bool& ascii) {
    std::string out;
    // `to - from` is the byte count when all characters are ASCII; longer text grows as needed.
    out.reserve(to - from);
    ascii = true;
    for (size_t k = from; k < to; ++k) {
        // The ascii flag lets the caller lower-case byte by byte instead of calling the Unicode
        // lower-casing.
        if (s[k] < 0x80) {
            out.push_back(static_cast<char>(s[k]));
        } else {
            ascii = false;
            utf8_append(out, s[k]);
        }
    }
    return out;
}

// The ASCII piece of a number list, trimmed; empty when it holds anything
// but digits, signs, "." and exponent letters.
bool number_list_piece(const std::u32string& s, size_t from, size_t to, std::string& piece) {
    while (from < to && unicode_white_space(s[from])) ++from;
    while (to > from && unicode_white_space(s[to - 1])) --to;
    // The piece is built only from characters that pass the screen below. White space inside a
    // piece, as in "1 000", fails the screen.
    piece.clear();
    bool digit = false;
    // This is only a character screen: "+-e" passes it. The digit check and decimal_to_f64 below
    // decide whether the piece reads as a number.
    for (size_t k = from; k < to; ++k) {
        const char32_t c = s[k];
        if (is_digit(c)) {
            digit = true;
        } else if (c != U'+' && c != U'-' && c != U'.' && c != U'e' && c != U'E') {
            return false;
        }
        piece.push_back(static_cast<char>(c));
    }
    // A piece with no digit fails, such as the empty piece of "(1,,2)" or a lone "e". Any piece
    // that fails makes the whole "(" fall back to a Symbol token.
    return digit && decimal_to_f64(piece).has_value();
}

// Step c: "(" at i starts a list of two or more numbers up to the first ")"
// (no "(" before it). Gives the rewritten text and the position after ")".
bool read_number_list(const std::u32string& s, size_t i, std::string& text, size_t& next) {
    // The scan stops at the first parenthesis of either kind, so "((1, 2))" is not a list at its
    // first "(".
    size_t j = i + 1;
    while (j < s.size() && s[j] != U'(' && s[j] != U')') ++j;
    // Reaching the end, or meeting another "(" first, means there is no list here.
    if (j == s.size() || s[j] != U')') return false;
    std::vector<std::string> pieces;
    std::string piece;
    size_t from = i + 1;
    // k runs up to j inclusive, so the last piece, the one that ends at ")", is cut and checked
    // too.
    for (size_t k = i + 1; k <= j; ++k) {
        if (k == j || s[k] == U',') {
            if (!number_list_piece(s, from, k, piece)) return false;
            pieces.push_back(piece);
            from = k + 1;
        }
    }
    // A single number such as "(3)" is not a list. It tokenizes as "(", the Number 3 and ")".
    if (pieces.size() < 2) return false;
    text.clear();
    text.push_back('(');
    text += join_with(pieces, ", ");
    text += ")";
    // The list text is rebuilt from the trimmed pieces, so "( 1,2 )" becomes "(1, 2)". `next` is
    // the position just past ")".
    next = j + 1;
    return true;
}

// A "+" or "-" starts a number only when a digit, or "." and a digit, follows it. It must also be
// at the start, after white space, or after one of the listed opening or relation characters. So
// "x = -1" gives the Number -1, but in "x-1" or "2-3" the "-" is a Symbol.
bool sign_starts_number(const std::u32string& s, size_t i) {
    const size_t n = s.size();
    const bool digit_next = (i + 1 < n && is_digit(s[i + 1])) ||
                            (i + 2 < n && s[i + 1] == U'.' && is_digit(s[i + 2]));
    if (!digit_next) return false;
    if (i == 0) return true;
    const char32_t before = s[i - 1];
    if (unicode_white_space(before)) return true;
    // Any other preceding character, such as a letter, digit or ")", makes the sign a Symbol.
    return std::u32string_view(U"([{,=:;<>").find(before) != std::u32string_view::npos;
}

// Step f: the end of the number that starts at i.
size_t number_end(const std::u32string& s, size_t i) {
    // The result is one past the number's last character. The sign is taken first, then any
    // integer digits.
    const size_t n = s.size();
    size_t p = i;
    if (s[p] == U'+' || s[p] == U'-') ++p;
    while (p < n && is_digit(s[p])) ++p;
    // A "." is part of the number only when a digit follows it, so "3." ends before the dot and
    // the dot becomes a Symbol.
    if (p + 1 < n && s[p] == U'.' && is_digit(s[p + 1])) {
        p += 1;
        while (p < n && is_digit(s[p])) ++p;
    }
    // An exponent is taken only when at least one digit follows "e", with an optional sign between
    // them.
    if (p < n && (s[p] == U'e' || s[p] == U'E')) {
        size_t q = p + 1;
        if (q < n && (s[q] == U'+' || s[q] == U'-')) ++q;
        if (q < n && is_digit(s[q])) {
            while (q < n && is_digit(s[q])) ++q;
            // An exponent followed directly by a letter is dropped, so "2e5m" reads as the Number
            // 2 and then the Word "e5m". "2e5" keeps its exponent.
            if (!(q < n && is_letter(s[q]))) p = q;
        }
    }
    return p;
}

// Step g: the end of the word that starts at i.
size_t word_end(const std::u32string& s, size_t i) {
    // Word characters are letters, digits, "_" and numeric characters. A "-" or "'" joins the word
    // only when a letter follows it, so "heat-flux" and "don't" are single words, while "x-1" ends
    // at the "-".
    const size_t n = s.size();
    size_t p = i;
    while (p < n) {
        const char32_t c = s[p];
        if (is_letter(c) || is_digit(c) || c == U'_' || is_numeric_char(c)) {
            ++p;
        } else if ((c == U'-' || c == U'\'') && p + 1 < n && is_letter(s[p + 1])) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokeniser
// ---------------------------------------------------------------------------

std::vector<QuestionToken> tokenize_question(std::string_view text) {
    // Characters past the 2000th were already cut off by normalised_chars. Positions below index
    // that normalised text, not the input bytes.
    const std::u32string s = normalised_chars(text);
    const size_t n = s.size();
    std::vector<QuestionToken> tokens;
    size_t i = 0;
    // Once 400 tokens are made, the rest of the text is ignored.
    while (i < n && tokens.size() < kMaxQuestionTokens) {
        const char32_t c = s[i];
        if (unicode_white_space(c)) {
            ++i;
            continue;
        }
        QuestionToken t;
        // after_space is computed before the token kind is chosen, so it is set the same way for
        // every kind.
        t.after_space = (i == 0 || unicode_white_space(s[i - 1])) ? 1 : 0;
        t.value = kNaN;
        size_t end = i + 1;
        std::string list_text;
        // A number list is tried first. When that fails, "(" is handled below and ends up as a
        // one-character Symbol.
        if (c == U'(' && i + 1 < n && read_number_list(s, i, list_text, end)) {
            t.kind = TokenKind::Group;
            t.text = std::move(list_text);
            // A list's text holds only digits, signs, ".", "e", "E", ", " and parentheses, and
            // `lower` is a plain copy of it.
            t.lower = t.text;
            tokens.push_back(std::move(t));
            i = end;
            continue;
        }
        if (c == U'[') {
            // Depth counting finds the "]" that matches, so "[[1, 2], [3, 4]]" becomes one Group
            // whose text includes the brackets.
            size_t depth = 0;
            size_t j = i;
            for (; j < n; ++j) {
                if (s[j] == U'[') {
                    ++depth;
                } else if (s[j] == U']' && --depth == 0) {
                    break;
                }
            }
            // The matching "]" was found, so the Group runs up to and including it.
            if (j < n) {
                t.kind = TokenKind::Group;
                end = j + 1;
            } else {
                // An unmatched "[" becomes a one-character Symbol, because `end` is still i + 1.
                t.kind = TokenKind::Symbol;
            }
        } else if ((is_digit(c) || ((c == U'+' || c == U'-') && sign_starts_number(s, i)) ||
                    (c == U'.' && i + 1 < n && is_digit(s[i + 1])))) {
            // The start of a number is a digit, a sign accepted by sign_starts_number, or "."
            // followed by a digit, as in ".5".
            t.kind = TokenKind::Number;
            end = number_end(s, i);
        } else if (is_letter(c) || c == U'_') {
            t.kind = TokenKind::Word;
            end = word_end(s, i);
        } else {
            t.kind = TokenKind::Symbol;
        }
        bool ascii = true;
        t.text = utf8_of(s, i, end, ascii);
        // For ASCII text, lower-casing each byte gives the same result as the Unicode path,
        // without its cost.
        if (ascii) {
            t.lower = t.text;
            for (char& ch : t.lower) ch = ascii_lower(ch);
        } else {
            t.lower = lower_text(t.text);
        }
        // A Number's text follows the grammar of number_end. Should it still fail to read, the
        // value stays NaN instead of failing.
        if (t.kind == TokenKind::Number) {
            // The number's shape is the reader's grammar, so it always reads.
            t.value = decimal_to_f64(t.text).value_or(kNaN);
        }
        tokens.push_back(std::move(t));
        i = end;
    }
    return tokens;
}

// ---------------------------------------------------------------------------
// Canonical words
// ---------------------------------------------------------------------------

const std::array<std::string_view, 110> kStopWords = {
    "a",       "an",      "the",    "of",      "in",       "on",       "at",       "to",     "for",     "and",
    "or",      "is",      "are",    "was",     "were",     "be",       "been",     "by",     "with",    "from",
    "as",      "that",    "this",   "these",   "those",    "it",       "its",      "what",   "which",   "who",
    "whom",    "find",    "compute", "calculate", "determine", "given", "give",     "using",  "use",     "how",
    "does",    "do",      "if",     "when",    "where",    "there",    "then",     "than",   "into",    "per",
    "has",     "have",    "had",    "will",    "would",    "can",      "could",    "should", "must",    "we",
    "you",     "your",    "our",    "i",       "me",       "my",       "they",     "their",  "he",      "she",
    "his",     "her",     "them",   "so",      "such",     "each",     "any",      "all",    "some",    "about",
    "after",   "before",  "over",   "under",   "between",  "through",  "during",   "out",    "up",      "down",
    "off",     "not",     "no",     "only",    "also",     "very",     "just",     "please", "evaluate", "obtain",
    "get",     "whats",   "what's", "let",     "suppose",  "assume",   "consider", "value",  "result",  "answer",
};

bool is_stop_word(std::string_view word) {
    if (word.empty() || word.size() > 9) return false;  // the longest stop words have 9 bytes
    // The set is built once, on the first call. The transparent TextHash and equal_to<> let the
    // string_view look up entries without making a std::string.
    static const WordSet set = [] {
        WordSet s;
        for (std::string_view w : kStopWords) s.emplace(w);
        return s;
    }();
    return set.find(word) != set.end();
}

std::string canonical_word(std::string_view word) {
    // "times" is kept because the plural rule below would otherwise cut it to "time".
    if (word == "times") return std::string(word);
    static constexpr std::pair<std::string_view, std::string_view> kGreek[] = {
        {"\u03C3", "sigma"}, {"\u03BC", "mu"},    {"\u00B5", "mu"},    {"\u03BB", "lambda"},
        {"\u03B1", "alpha"}, {"\u03B2", "beta"},  {"\u03C1", "rho"},   {"\u03B8", "theta"},
        {"\u03C9", "omega"}, {"\u03B4", "delta"}, {"\u0394", "delta"}, {"\u03C0", "pi"},
    };
    // Greek letters are checked before the length test, since each is one character and would
    // otherwise be returned unchanged.
    for (const auto& [letter, name] : kGreek) {
        if (word == letter) return std::string(name);
    }
    // The length is counted in characters, not bytes, so the 4- and 5-character thresholds hold
    // for non-ASCII words too.
    const uint64_t n = char_count(word);
    if (n < 4) return std::string(word);
    // For example, "energies" becomes "energy". The 5-character minimum keeps a 4-character word
    // such as "ties" out of this rule; it falls through to the plural "s" rule instead.
    if (n >= 5 && word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
    // For example, "flows" becomes "flow", while "class", "radius" and "axis" are kept. Words
    // under 4 characters, such as "gas", never reach this line.
    if (word.ends_with("s") && !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is")) {
        return std::string(word.substr(0, word.size() - 1));
    }
    return std::string(word);
}

// Only Word tokens count, so numbers, groups and symbols add nothing.
std::vector<std::string> text_words(std::string_view text) {
    std::vector<std::string> out;
    for (const QuestionToken& t : tokenize_question(text)) {
        if (t.kind != TokenKind::Word) continue;
        std::string w;
        w.reserve(t.lower.size());
        // Dropping apostrophes makes "what's" into "whats", which is itself a stop word.
        for (char ch : t.lower) {
            if (ch != '\'') w.push_back(ch);
        }
        // The hyphen test and the piece split below use the word before canonicalisation.
        std::string c = canonical_word(w);
        const bool hyphen = w.find('-') != std::string::npos;
        // A word is dropped when either its raw or its canonical form is a stop word, so "values"
        // goes through "value".
        if (!is_stop_word(w) && !is_stop_word(c)) out.push_back(std::move(c));
        // Only hyphenated words go on to give pieces as well. For example, "heat-transfer" yields
        // "heat-transfer", "heat" and "transfer".
        if (!hyphen) continue;
        size_t from = 0;
        // The last piece ends at w.size(); `from` then becomes size + 1 and the loop stops.
        while (from <= w.size()) {
            size_t to = w.find('-', from);
            if (to == std::string::npos) to = w.size();
            std::string_view piece = std::string_view(w).substr(from, to - from);
            // Pieces are tested against the stop words in their raw form only, and are
            // canonicalised afterwards.
            if (!piece.empty() && !is_stop_word(piece)) out.push_back(canonical_word(piece));
            from = to + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Word sets and string lists
// ---------------------------------------------------------------------------

bool string_set_insert(WordSet& set, std::string text) { return !set.insert(std::move(text)).second; }

// std::string's "<" compares bytes as unsigned char, which gives the byte order. Lists under 21
// entries use the insertion sort.
void sort_strings(std::vector<std::string>& texts) {
    if (texts.size() < 2) return;
    // The insertion sort moves no elements for input that is already sorted.
    if (texts.size() < 21) {
        sort_strings_small(texts);
        return;
    }
    std::stable_sort(texts.begin(), texts.end());
}

// Each text moves left past every earlier text it is strictly less than. Equal texts therefore
// keep their order, which makes the sort stable.
void sort_strings_small(std::vector<std::string>& texts) {
    for (size_t i = 1; i < texts.size(); ++i) {
        // j becomes the insertion point for texts[i]. texts[i] is read in place until the shift
        // below.
        size_t j = i;
        while (j > 0 && texts[i] < texts[j - 1]) --j;
        if (j == i) continue;
        std::string moving = std::move(texts[i]);
        // Shifting right by one frees slot j. The saved text then fills it.
        for (size_t k = i; k > j; --k) texts[k] = std::move(texts[k - 1]);
        texts[j] = std::move(moving);
    }
}

// std::unique removes only adjacent repeats, so the list must already be sorted for every repeat
// to go.
void dedup_sorted_strings(std::vector<std::string>& texts) {
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace qv
