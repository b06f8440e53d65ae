// Documented questions: see ask_documented.hpp.
#include "ask_documented.hpp"

#include "ask_numbers.hpp"
#include "json.hpp"
#include "units.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

// confirm_slots examines only the first 32 entries of a form's "checks".
constexpr size_t kMaxChecks = 32;

// Built once on first call. Each pass of skip_lead_phrases takes the first phrase in this order
// that matches and then repeats, so "please can you find the" loses all five words.
const std::vector<std::vector<std::string_view>>& lead_phrases() {
    static const std::vector<std::vector<std::string_view>> phrases = {
        {"please"}, {"can", "you"}, {"could", "you"}, {"what", "is"}, {"what", "are"}, {"what's"}, {"whats"},
        {"find"},   {"compute"},    {"calculate"},    {"determine"},  {"evaluate"},    {"give"},   {"get"},
        {"obtain"}, {"tell", "me"}, {"work", "out"},  {"me"},         {"the"},
    };
    return phrases;
}

// The value is read from the number's own text; one that reads as infinite or NaN is refused.
std::optional<double> number_value(const JsonValue& v) {
    if (!v.is_number()) return std::nullopt;
    std::optional<double> x = decimal_to_f64(v.text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

// A stored number whose text is a whole number of 64 bits (no fraction, no
// exponent), signed or unsigned.
bool whole_text(const JsonValue& v) {
    // A true result makes matching turn a plain-number or list-element slot into an integer input.
    return v.is_number() && (decimal_to_i64(v.text).has_value() || decimal_to_u64(v.text).has_value());
}


// A whole number that fits the exact integer range of a request.
std::optional<int64_t> whole_number(double x) {
    // 9e15 stays under 2^53, below which every integer is exact in a double, so the cast loses
    // nothing: 3.0 gives 3, while 2.5 and infinities give nothing.
    if (!std::isfinite(x) || std::trunc(x) != x || std::fabs(x) > 9e15) return std::nullopt;
    return static_cast<int64_t>(x);
}

// The SI value of a Number token in the unit read after it, for a kind (no
// offset for a difference kind).
double si_value(const QuestionToken& number, const UnitReading& u, const Kind& kind) {
    // Only the scale applies to a difference kind; other kinds also add the unit's offset.
    const double scaled = scale_number(number.value, number.text, u.text, u.unit);
    return kind.difference ? scaled : scaled + u.unit.offset;
}

// element is the list index of a ListElement candidate and empty otherwise; the uniqueness test
// uses it so two different elements of one list token do not rule each other out.
struct SlotCandidate {
    std::string name;
    size_t position = 0;
    std::optional<uint64_t> element;
    SlotForm form;
};

SlotForm form_of(SlotFormKind kind) {
    SlotForm f;
    f.kind = kind;
    return f;
}

// The first symbol with the name decides; nullptr when no symbol has it or its kind is missing
// from model.kinds.
const Kind* formula_symbol_kind(const Model& model, const Formula& formula, std::string_view symbol) {
    for (const FormulaSymbol& s : formula.symbols) {
        if (s.name != symbol) continue;
        auto it = model.kinds.find(s.kind);
        return it == model.kinds.end() ? nullptr : &it->second;
    }
    return nullptr;
}

// Road A: a number token for an input of a formula capability.
std::optional<SlotForm> formula_road(const Model& model, const Formula& formula, const std::vector<QuestionToken>& tokens,
                                     size_t i, std::string_view name, const JsonValue& stored) {
    // Only a number token can fill a formula input, and the stored value must be an object with a
    // numeric "si" member.
    if (tokens[i].kind != TokenKind::Number) return std::nullopt;
    const Kind* kind = formula_symbol_kind(model, formula, name);
    if (kind == nullptr) return std::nullopt;
    const JsonValue* si = json_find(stored, "si");
    std::optional<double> v = si ? number_value(*si) : std::nullopt;
    if (!v) return std::nullopt;
    const double x = tokens[i].value;
    double x_si = x;
    std::string unit;
    std::optional<UnitReading> u = read_unit_after(tokens, i);
    // A unit of the kind's dimension converts the number to SI. With no unit, or one of another
    // dimension, the bare number is accepted only for a dimensionless kind, and the form keeps an
    // empty unit.
    if (u && same_dimension(u->unit.dim, kind->dim)) {
        x_si = si_value(tokens[i], *u, *kind);
        unit = u->text;
    } else if (!is_dimensionless(kind->dim)) {
        return std::nullopt;
    }
    SlotForm f = form_of(SlotFormKind::UnitText);
    f.unit = unit;
    if (numbers_close(x_si, *v)) return f;
    // A stated magnitude whose negation matches the stored SI value, such as 5 against -5, still
    // makes a slot; it is marked negated so matching writes the sign back.
    if (numbers_close(-x_si, *v)) {
        f.negated = true;
        return f;
    }
    return std::nullopt;
}

// Road B: a number or list token for an input of a procedure.
std::optional<SlotForm> procedure_road(const std::vector<QuestionToken>& tokens, size_t i, const JsonValue& stored) {
    const QuestionToken& t = tokens[i];
    // A stored number is tried as the plain value, then as a percent when "%" follows, then
    // converted by the unit read after it; the first that matches sets the form.
    if (t.kind == TokenKind::Number && stored.is_number()) {
        std::optional<double> v = number_value(stored);
        if (!v) return std::nullopt;
        const double x = t.value;
        if (numbers_close(x, *v)) {
            SlotForm f = form_of(SlotFormKind::PlainNumber);
            f.whole = whole_text(stored);
            return f;
        }
        if (i + 1 < tokens.size() && tokens[i + 1].text == "%" && numbers_close(percent_value(t), *v)) {
            return form_of(SlotFormKind::Percent);
        }
        std::optional<UnitReading> u = read_unit_after(tokens, i);
        if (u && numbers_close(scale_number(x, t.text, u->text, u->unit) + u->unit.offset, *v)) {
            SlotForm f = form_of(SlotFormKind::ScaledNumber);
            f.unit = u->text;
            return f;
        }
        return std::nullopt;
    }
    if (t.kind == TokenKind::Number && stored.is_string()) {
        // A stored text such as "24 V" must begin with a number close to the question's. The rest
        // after that number is the unit and must equal exactly the unit text read after the
        // question's number, giving a UnitText slot with unit "V".
        const std::vector<QuestionToken> stored_tokens = tokenize_question(stored.text);
        if (stored_tokens.empty() || stored_tokens[0].kind != TokenKind::Number) return std::nullopt;
        if (!numbers_close(stored_tokens[0].value, t.value)) return std::nullopt;
        const std::string_view trimmed = trim_unicode_space(stored.text);
        const size_t cut = stored_tokens[0].text.size();
        if (cut > trimmed.size()) return std::nullopt;
        // A cut that lands on a UTF-8 continuation byte would split a character, so the reading is
        // refused.
        if (cut < trimmed.size() && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80) return std::nullopt;
        const std::string_view unit = trim_unicode_space(trimmed.substr(cut));
        if (unit.empty()) return std::nullopt;
        std::optional<UnitReading> u = read_unit_after(tokens, i);
        if (!u || u->text != unit) return std::nullopt;
        SlotForm f = form_of(SlotFormKind::UnitText);
        f.unit = std::string(unit);
        return f;
    }
    if (t.kind == TokenKind::Group && stored.is_string()) {
        std::optional<JsonValue> l1 = read_number_list(t.text);
        if (!l1) return std::nullopt;
        const std::string_view trimmed = trim_unicode_space(stored.text);
        // A stored text without brackets, such as "10, 12", is read as "[10, 12]"; bracketed
        // records which shape matching rebuilds.
        const bool bracketed = !trimmed.empty() && trimmed.front() == '[';
        std::optional<JsonValue> l2 =
            read_number_list(bracketed ? std::string(trimmed) : "[" + std::string(trimmed) + "]");
        if (!l2 || !values_close(*l1, *l2)) return std::nullopt;
        SlotForm f = form_of(SlotFormKind::ListText);
        f.bracketed = bracketed;
        return f;
    }
    // A stored JSON array is compared by values_close with the group read as a number list.
    if (t.kind == TokenKind::Group && stored.is_array()) {
        std::optional<JsonValue> l = read_number_list(t.text);
        if (!l || !values_close(*l, stored)) return std::nullopt;
        return form_of(SlotFormKind::ListArray);
    }
    return std::nullopt;
}

// The list form of a stored text: itself, else bracketed.
std::optional<JsonValue> text_as_list(const std::string& text) {
    if (std::optional<JsonValue> l = read_number_list(text)) return l;
    return read_number_list("[" + text + "]");
}

// The tolerance is 1e-6 of the larger magnitude, and the 1e-300 floor lets two zeros compare
// equal. 1000 and 1000.0005 are near, with a difference of 5e-4 under the limit of 1e-3.
bool near_1e6(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    return std::fabs(x - y) <= 1e-6 * std::max({std::fabs(x), std::fabs(y), 1e-300});
}

// The list depth: 1 plus the depth of the first element when it is an array.
size_t list_depth(const JsonValue& v) {
    // Only the first element is followed: [[1, 2], 3] has depth 2, [] has depth 1 and a number has
    // depth 0.
    if (!v.is_array()) return 0;
    if (v.items.empty()) return 1;
    return 1 + list_depth(v.items[0]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lead phrases
// ---------------------------------------------------------------------------

std::pair<size_t, size_t> skip_lead_phrases(const std::vector<QuestionToken>& tokens) {
    size_t start = 0;
    bool matched = true;
    while (matched) {
        matched = false;
        for (const std::vector<std::string_view>& phrase : lead_phrases()) {
            const size_t n = phrase.size();
            // A phrase is skipped when it would use up every remaining token, so at least one
            // token always stays: "find the" keeps "the". start never passes the size, so the
            // subtraction cannot wrap.
            if (tokens.size() - start <= n) continue;
            bool all = true;
            for (size_t k = 0; k < n && all; ++k) {
                const QuestionToken& t = tokens[start + k];
                all = t.kind == TokenKind::Word && t.lower == phrase[k];
            }
            if (all) {
                start += n;
                matched = true;
                break;
            }
        }
    }
    size_t end = tokens.size();
    // Trailing ".", "?" and "!" symbols are cut, but never below start.
    while (end > start) {
        const QuestionToken& t = tokens[end - 1];
        if (t.kind != TokenKind::Symbol || (t.text != "." && t.text != "?" && t.text != "!")) break;
        --end;
    }
    return {start, end};
}

// ---------------------------------------------------------------------------
// Reading stored forms
// ---------------------------------------------------------------------------

std::optional<DocumentedQuestion> read_documented_question(const Model& model, const JsonValue& form) {
    const JsonValue* q = json_find(form, "q");
    if (q == nullptr || !q->is_string()) return std::nullopt;
    DocumentedQuestion d;
    {
        std::vector<QuestionToken> all = tokenize_question(q->text);
        const auto [start, end] = skip_lead_phrases(all);
        // Tokens are moved out of the full list, so d.tokens holds the question without lead
        // phrases and end punctuation.
        d.tokens.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(start)),
                        std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    // unit_flags runs parallel to d.tokens; a 1 marks a unit token after a slot, which matching
    // compares by exact text.
    d.unit_flags.assign(d.tokens.size(), 0);
    const JsonValue* outcome = json_find(form, "outcome");
    d.outcome = outcome && outcome->is_string() ? outcome->text : std::string();
    const JsonValue* key = json_find(form, "key");
    const std::string form_key = key && key->is_string() ? key->text : std::string();
    // Forms with any other outcome keep only their tokens and outcome, with no key or inputs; a
    // SOLVED form without a key or an inputs object is dropped.
    if (d.outcome != "SOLVED") return d;
    if (form_key.empty()) return std::nullopt;
    const JsonValue* inputs = json_find(form, "inputs");
    if (inputs == nullptr || !inputs->is_object()) return std::nullopt;
    d.key = form_key;
    // A key found among the formulas sends every input down road A; otherwise road B and the
    // list-element fallback are used.
    const Formula* formula = find_capability(model.formulas, d.key);
    const std::vector<QuestionToken>& tokens = d.tokens;

    // Slot candidates, token by token.
    std::vector<SlotCandidate> candidates;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A token right after "^" is an exponent, not a stated value, so it never becomes a slot.
        if (i > 0 && tokens[i - 1].text == "^") continue;
        const QuestionToken& t = tokens[i];
        if (t.kind != TokenKind::Number && t.kind != TokenKind::Group) continue;
        for (const JsonMember& input : inputs->members) {
            if (formula != nullptr) {
                if (std::optional<SlotForm> f = formula_road(model, *formula, tokens, i, input.key, input.value)) {
                    candidates.push_back({input.key, i, std::nullopt, *f});
                }
                continue;
            }
            if (std::optional<SlotForm> f = procedure_road(tokens, i, input.value)) {
                candidates.push_back({input.key, i, std::nullopt, *f});
                continue;
            }
            // A number stored for a procedure input can also sit inside a list token; each element
            // close to it gives a candidate with that index.
            if (t.kind != TokenKind::Group || !input.value.is_number()) continue;
            std::optional<double> v = number_value(input.value);
            std::optional<JsonValue> list = read_number_list(t.text);
            if (!v || !list) continue;
            for (uint64_t k = 0; k < list->items.size(); ++k) {
                std::optional<double> x = number_value(list->items[k]);
                if (!x || !numbers_close(*x, *v)) continue;
                SlotForm f = form_of(SlotFormKind::ListElement);
                f.index = k;
                f.whole = whole_text(input.value);
                candidates.push_back({input.key, i, k, f});
            }
        }
    }

    // Unique slots: one place per value, one value per place.
    SlotMap slots;
    // A candidate becomes a slot only when no other candidate shares its input name, no other
    // shares its token unless both are different elements of one list, and no other token outside
    // exponents has the same kind and lower-case text. In "R = 10 and L = 10" neither 10 becomes a
    // slot, so those inputs keep their stored values.
    for (size_t c = 0; c < candidates.size(); ++c) {
        const SlotCandidate& a = candidates[c];
        bool unique = true;
        for (size_t o = 0; o < candidates.size() && unique; ++o) {
            if (o == c) continue;
            const SlotCandidate& b = candidates[o];
            if (b.name == a.name) unique = false;
            if (b.position == a.position && !(a.element && b.element && *a.element != *b.element)) unique = false;
        }
        const QuestionToken& t = tokens[a.position];
        for (size_t k = 0; k < tokens.size() && unique; ++k) {
            if (k == a.position || (k > 0 && tokens[k - 1].text == "^")) continue;
            if (tokens[k].kind == t.kind && tokens[k].lower == t.lower) unique = false;
        }
        if (unique) slots.emplace(a.name, std::make_pair(a.position, a.form));
    }

    const JsonValue* checks = json_find(form, "checks");
    // Checks prune the slots before the expected inputs are built from them.
    if (checks != nullptr && checks->is_array()) confirm_slots(model, form, tokens, slots, formula != nullptr);

    for (const JsonMember& input : inputs->members) {
        ExpectedInput e;
        e.name = input.key;
        auto slot = slots.find(input.key);
        if (slot != slots.end()) {
            e.is_slot = true;
            e.position = slot->second.first;
            e.form = slot->second.second;
            // Unit tokens after a slot number are flagged so that "5 mA" does not match "5 MA";
            // only a unit read again at that position is flagged.
            const bool with_unit = (e.form.kind == SlotFormKind::UnitText || e.form.kind == SlotFormKind::ScaledNumber) &&
                                   !e.form.unit.empty();
            if (with_unit) {
                if (std::optional<UnitReading> u = read_unit_after(tokens, e.position)) {
                    for (size_t k = 1; k <= u->token_count && e.position + k < d.unit_flags.size(); ++k) {
                        d.unit_flags[e.position + k] = 1;
                    }
                }
            }
        } else if (formula != nullptr) {
            // A formula input without a slot keeps its whole stored object, which must hold a
            // numeric "si"; otherwise the whole question is dropped.
            const JsonValue* si = json_find(input.value, "si");
            if (si == nullptr || !number_value(*si)) return std::nullopt;
            e.value = *si;
        } else {
            // A procedure input without a slot yields its stored value on every match.
            e.value = input.value;
        }
        d.inputs.push_back(std::move(e));
    }
    const JsonValue* target = json_find(form, "target");
    if (target != nullptr && target->is_string()) d.target = target->text;
    return d;
}

// Every form that reads is appended, including those not SOLVED; forms that fail to read are
// passed over.
void add_documented_questions(const Model& model, std::vector<DocumentedQuestion>& documented) {
    for (const JsonValue& form : model.forms) {
        if (std::optional<DocumentedQuestion> d = read_documented_question(model, form)) documented.push_back(std::move(*d));
    }
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

bool values_equivalent(const JsonValue& a, const JsonValue& b, bool si) {
    // In SI mode only the "si" members are compared, by near_1e6.
    if (si) {
        const JsonValue* x = json_find(a, "si");
        const JsonValue* y = json_find(b, "si");
        std::optional<double> xv = x ? number_value(*x) : std::nullopt;
        std::optional<double> yv = y ? number_value(*y) : std::nullopt;
        return xv && yv && near_1e6(*xv, *yv);
    }
    if (a.is_number()) {
        if (!b.is_number()) return false;
        std::optional<double> x = number_value(a);
        std::optional<double> y = number_value(b);
        return x && y && near_1e6(*x, *y);
    }
    if (a.is_string() && b.is_string()) {
        // Texts are first compared as lists, so "[1, 2]" and "1, 2" agree. Otherwise they are
        // compared token by token, numbers by closeness and everything else by exact text, so "24
        // V" matches "24.0 V" but not "24 v".
        std::optional<JsonValue> la = text_as_list(a.text);
        std::optional<JsonValue> lb = text_as_list(b.text);
        if (la && lb) return values_equivalent(*la, *lb, false);
        const std::vector<QuestionToken> ta = tokenize_question(a.text);
        const std::vector<QuestionToken> tb = tokenize_question(b.text);
        if (ta.size() != tb.size()) return false;
        for (size_t k = 0; k < ta.size(); ++k) {
            const bool numbers = ta[k].kind == TokenKind::Number && tb[k].kind == TokenKind::Number &&
                                 numbers_close(ta[k].value, tb[k].value);
            if (!numbers && ta[k].text != tb[k].text) return false;
        }
        return true;
    }
    // The text side is read as a list and compared with the array, with a's side kept first.
    if ((a.is_string() && b.is_array()) || (a.is_array() && b.is_string())) {
        const JsonValue& text = a.is_string() ? a : b;
        const JsonValue& array = a.is_string() ? b : a;
        std::optional<JsonValue> list = text_as_list(text.text);
        return list && values_equivalent(a.is_string() ? *list : array, a.is_string() ? array : *list, false);
    }
    if (a.is_array() && b.is_array()) {
        if (a.items.size() != b.items.size()) return false;
        for (size_t k = 0; k < a.items.size(); ++k) {
            if (!values_equivalent(a.items[k], b.items[k], false)) return false;
        }
        return true;
    }
    // Anything else, such as objects, falls to json_equal_any_order.
    return json_equal_any_order(a, b);
}

void confirm_slots(const Model& model, const JsonValue& form, const std::vector<QuestionToken>& tokens,
                   SlotMap& slots, bool formula) {
    // A check confirms a slot when its question differs from the form's in exactly one token, that
    // token holds the slot, exactly that slot's inputs change, and reading the check's question
    // through the slot gives the check's stored value. A slot stays only if some check confirms it
    // and none refutes it, so an empty checks array removes every slot.
    const JsonValue* checks = json_find(form, "checks");
    const JsonValue* form_inputs = json_find(form, "inputs");
    const JsonValue* key_value = json_find(form, "key");
    if (checks == nullptr || !checks->is_array() || form_inputs == nullptr || !form_inputs->is_object()) return;
    const std::string key = key_value && key_value->is_string() ? key_value->text : std::string();
    const Formula* f = formula ? find_capability(model.formulas, key) : nullptr;
    std::set<std::string, std::less<>> confirmed;
    std::set<std::string, std::less<>> refuted;
    const size_t count = std::min(checks->items.size(), kMaxChecks);
    for (size_t c = 0; c < count; ++c) {
        const JsonValue& check = checks->items[c];
        const JsonValue* q = json_find(check, "q");
        const JsonValue* inputs = json_find(check, "inputs");
        if (q == nullptr || !q->is_string() || inputs == nullptr || !inputs->is_object()) continue;
        std::vector<QuestionToken> all = tokenize_question(q->text);
        const auto [start, end] = skip_lead_phrases(all);
        std::vector<QuestionToken> check_tokens(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(start)),
                                                std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
        if (check_tokens.size() != tokens.size()) continue;
        size_t differing = 0;
        size_t d = 0;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].text != check_tokens[k].text) {
                ++differing;
                d = k;
            }
        }
        // Checks that change no token or several tokens are skipped, as are those whose changed
        // token holds no slot.
        if (differing != 1) continue;
        std::vector<std::string> names;
        for (const auto& [name, slot] : slots) {
            if (slot.first == d) names.push_back(name);
        }
        if (names.empty()) continue;

        std::vector<std::string> changed;
        for (const JsonMember& m : form_inputs->members) {
            const JsonValue* other = json_find(*inputs, m.key);
            if (other == nullptr || !values_equivalent(m.value, *other, formula)) changed.push_back(m.key);
        }
        // changed also lists the inputs that the check adds.
        for (const JsonMember& m : inputs->members) {
            if (json_find(*form_inputs, m.key) == nullptr) changed.push_back(m.key);
        }
        // The changed inputs must be exactly the slot's names: the same count, with each name
        // among them.
        bool confirms = changed.size() == names.size();
        for (size_t k = 0; k < names.size() && confirms; ++k) {
            const std::string& n = names[k];
            confirms = std::find(changed.begin(), changed.end(), n) != changed.end();
            if (!confirms) break;
            // A one-input question built from the slot is matched against the check's own tokens,
            // which tests the slot's value conversion on the changed token.
            DocumentedQuestion single;
            single.tokens = check_tokens;
            single.unit_flags.assign(check_tokens.size(), 0);
            single.outcome = "SOLVED";
            single.key = key;
            ExpectedInput e;
            e.name = n;
            e.is_slot = true;
            e.position = slots.find(n)->second.first;
            e.form = slots.find(n)->second.second;
            single.inputs.push_back(std::move(e));
            std::optional<std::vector<InputEntry>> read = match_documented_question(single, check_tokens);
            const JsonValue* stored = json_find(*inputs, n);
            confirms = read && read->size() == 1 && stored != nullptr;
            if (!confirms) break;
            const InputValue& v = (*read)[0].value;
            // For a procedure, the read value as JSON must equal the stored one.
            if (f == nullptr) {
                confirms = values_equivalent(input_value_to_json(v), *stored, false);
                continue;
            }
            const Kind* kind = formula_symbol_kind(model, *f, n);
            confirms = kind != nullptr && v.form == InputForm::Text;
            if (!confirms) break;
            // For a formula, the read text, such as "5 mA", is turned back into an SI number and
            // compared with the stored "si".
            const std::vector<QuestionToken> value_tokens = tokenize_question(v.text);
            confirms = !value_tokens.empty() && value_tokens[0].kind == TokenKind::Number;
            if (!confirms) break;
            double x = value_tokens[0].value;
            // Without a unit after it, the number is taken as already SI.
            if (std::optional<UnitReading> u = read_unit_after(value_tokens, 0)) x = si_value(value_tokens[0], *u, *kind);
            const JsonValue si_object = json_object({JsonMember{"si", json_from_f64(x)}});
            confirms = std::isfinite(x) && values_equivalent(si_object, *stored, true);
        }
        // All names at the changed token are confirmed or refuted together.
        for (const std::string& n : names) (confirms ? confirmed : refuted).insert(n);
    }
    for (auto it = slots.begin(); it != slots.end();) {
        if (confirmed.count(it->first) && !refuted.count(it->first)) {
            ++it;
        } else {
            it = slots.erase(it);
        }
    }
}

// ---------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------

bool looks_like_symbol(const QuestionToken& token) {
    // A non-stop word counts as a symbol when it is shorter than 3 characters or when any
    // character after its first is upper case: "dV" and "kHz" count, "Vin" and "load" do not.
    if (token.kind != TokenKind::Word || is_stop_word(token.lower)) return false;
    if (char_count(token.text) < 3) return true;
    size_t i = 0;
    // The first character is decoded and skipped, so a leading capital alone does not count.
    utf8_decode_at(token.text, i);
    while (i < token.text.size()) {
        if (unicode_uppercase(utf8_decode_at(token.text, i))) return true;
    }
    return false;
}

std::string remove_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        // Each code point is decoded, and its original bytes are copied unless it is white space.
        if (!unicode_white_space(utf8_decode_at(text, i))) out.append(text.substr(start, i - start));
    }
    return out;
}

JsonValue input_value_to_json(const InputValue& value) {
    switch (value.form) {
        case InputForm::Text: return json_string(value.text);
        case InputForm::Integer: return json_from_i64(value.integer);
        case InputForm::Number: return json_from_f64(value.number);
        case InputForm::Json: return value.json;
    }
    // Reached only for a form value outside the listed cases.
    return json_null();
}

std::optional<std::vector<InputEntry>> match_documented_question(const DocumentedQuestion& d,
                                                                  const std::vector<QuestionToken>& tokens) {
    // A question must align token for token with the stored one; there is no partial match.
    if (tokens.size() != d.tokens.size()) return std::nullopt;
    std::map<size_t, std::vector<const SlotForm*>> slot_forms;
    for (const ExpectedInput& e : d.inputs) {
        if (e.is_slot) slot_forms[e.position].push_back(&e.form);
    }
    for (size_t p = 0; p < tokens.size(); ++p) {
        const QuestionToken& q = tokens[p];
        const QuestionToken& t = d.tokens[p];
        auto slot = slot_forms.find(p);
        if (slot != slot_forms.end()) {
            // A slot accepts any token of the stored kind. For list elements, the list lengths
            // must agree, every element must be a number, and the elements not read must stay
            // close to the stored ones.
            if (q.kind != t.kind) return std::nullopt;
            std::vector<uint64_t> elements;
            for (const SlotForm* f : slot->second) {
                if (f->kind == SlotFormKind::ListElement) elements.push_back(f->index);
            }
            if (elements.empty()) continue;
            std::optional<JsonValue> lt = read_number_list(t.text);
            std::optional<JsonValue> lq = read_number_list(q.text);
            if (!lt || !lq || lt->items.size() != lq->items.size()) return std::nullopt;
            for (size_t k = 0; k < lq->items.size(); ++k) {
                if (!lq->items[k].is_number()) return std::nullopt;
                if (std::find(elements.begin(), elements.end(), k) != elements.end()) continue;
                if (!values_close(lt->items[k], lq->items[k])) return std::nullopt;
            }
            continue;
        }
        bool same;
        // Unit-flagged and symbol-like tokens compare by exact text, so "mA" and "MA" differ;
        // other tokens compare by kind and lower case.
        if (d.unit_flags[p] == 1 || looks_like_symbol(t) || looks_like_symbol(q)) {
            same = q.text == t.text;
        } else {
            same = q.kind == t.kind && q.lower == t.lower;
        }
        if (!same && q.kind == TokenKind::Group && t.kind == TokenKind::Group) {
            // Groups also match when they differ only in white space, such as "[10, 12]" and
            // "[10,12]".
            same = remove_white_space(q.lower) == remove_white_space(t.lower);
        }
        if (!same) return std::nullopt;
    }

    std::vector<InputEntry> out;
    out.reserve(d.inputs.size());
    for (const ExpectedInput& e : d.inputs) {
        InputEntry entry;
        entry.name = e.name;
        if (!e.is_slot) {
            entry.value = input_value_from_json(e.value);
            out.push_back(std::move(entry));
            continue;
        }
        const QuestionToken& q = tokens[e.position];
        const double x = q.value;
        switch (e.form.kind) {
            case SlotFormKind::PlainNumber: {
                if (!std::isfinite(x)) return std::nullopt;
                // A whole stored number makes an integer input: question 15 gives 15, while 15.5
                // refuses the match.
                if (!e.form.whole) {
                    entry.value = input_number(x);
                    break;
                }
                std::optional<int64_t> n = whole_number(x);
                if (!n) return std::nullopt;
                entry.value = input_integer(*n);
                break;
            }
            case SlotFormKind::Percent: entry.value = input_number(percent_value(q)); break;
            case SlotFormKind::UnitText: {
                std::string number = q.text;
                // A negated slot strips leading '+' signs and prefixes '-'; removing "--" then
                // turns "-5" into "5", while "+3" becomes "-3".
                if (e.form.negated) {
                    size_t plus = 0;
                    while (plus < number.size() && number[plus] == '+') ++plus;
                    number = "-" + number.substr(plus);
                }
                for (size_t at = number.find("--"); at != std::string::npos; at = number.find("--")) number.erase(at, 2);
                // The unit is joined by one space: "24" and "V" give "24 V".
                entry.value = input_text(e.form.unit.empty() ? number : number + " " + e.form.unit);
                break;
            }
            case SlotFormKind::ScaledNumber: {
                // The unit is parsed again from its text at each match, and a failing parse
                // refuses the match.
                Result<units::Unit> u = parse_unit(e.form.unit);
                if (!u.ok()) return std::nullopt;
                entry.value = input_number(scale_number(x, q.text, e.form.unit, u.value()) + u.value().offset);
                break;
            }
            case SlotFormKind::ListElement: {
                std::optional<JsonValue> l = read_number_list(q.text);
                // The question's list must reach the slot's index.
                if (!l || l->items.size() <= e.form.index) return std::nullopt;
                std::optional<double> v = number_value(l->items[e.form.index]);
                if (!v) return std::nullopt;
                if (!e.form.whole) {
                    entry.value = input_number(*v);
                    break;
                }
                std::optional<int64_t> n = whole_number(*v);
                if (!n) return std::nullopt;
                entry.value = input_integer(*n);
                break;
            }
            case SlotFormKind::ListArray: {
                std::optional<JsonValue> lq = read_number_list(q.text);
                std::optional<JsonValue> lt =
                    d.tokens[e.position].kind == TokenKind::Group ? read_number_list(d.tokens[e.position].text) : std::nullopt;
                // The depths must agree, so [1, 2] cannot fill a slot stored as [[1, 2]].
                if (!lq || !lt || list_depth(*lq) != list_depth(*lt)) return std::nullopt;
                entry.value = input_json(std::move(*lq));
                break;
            }
            case SlotFormKind::ListText: {
                std::optional<JsonValue> lq = read_number_list(q.text);
                std::optional<JsonValue> lt = read_number_list(d.tokens[e.position].text);
                if (!lq || !lt || list_depth(*lq) != list_depth(*lt)) return std::nullopt;
                const std::string_view trimmed = trim_unicode_space(q.text);
                // The group's first and last characters are dropped, and brackets are restored
                // only when the stored text had them, so "[10, 12]" becomes "10, 12" for an
                // unbracketed form.
                const std::string inner(trimmed.substr(1, trimmed.size() - 2));
                entry.value = input_text(e.form.bracketed ? "[" + inner + "]" : inner);
                break;
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace qv
