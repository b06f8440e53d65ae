// The JSON form of answers, and the texts of a procedure's answers that are
// prepared once so that a computed answer is written mostly by copying.
#include "engine_road.hpp"

#include "num.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

namespace {

void put_null(std::string& out) { out.append("null", 4); }

// A finite double by float_repr, else null.
void put_double(std::string& out, double x) {
    if (std::isfinite(x)) {
        float_repr_append(out, x);
    } else {
        put_null(out);
    }
}

// The JSON value as json_write_to writes it, the usual kinds directly.
void put_json(std::string& out, const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Null: put_null(out); return;
        case JsonKind::Bool: v.flag ? out.append("true", 4) : out.append("false", 5); return;
        case JsonKind::Number: out += v.text; return;
        default: json_write_to(out, v); return;
    }
}

// ,"name":<quoted text>
void put_member(std::string& out, std::string_view name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    json_quote_to(out, text);
}

void put_head(std::string& out, std::string_view outcome, std::string_view message) {
    out += "{\"outcome\":";
    json_quote_to(out, outcome);
    out += ",\"message\":";
    json_quote_to(out, message);
    out += ",\"value\":";
}

}  // namespace

void write_answer_json(const SolveAnswer& answer, std::string& out) {
    put_head(out, answer.outcome, answer.message);
    if (answer.value) {
        put_double(out, *answer.value);
    } else {
        put_null(out);
    }
    out += ",\"unit\":";
    if (answer.unit) {
        json_quote_to(out, *answer.unit);
    } else {
        put_null(out);
    }
    if (answer.solved_for) put_member(out, "solved_for", *answer.solved_for);
    if (!answer.si.empty()) {
        out += ",\"si\":[";
        bool first = true;
        for (const SiPair& p : answer.si) {
            if (!first) out += ',';
            first = false;
            out += '[';
            json_quote_to(out, p.name);
            out += ',';
            put_double(out, p.value);
            out += ']';
        }
        out += ']';
    }
    if (!answer.values.empty()) {
        out += ",\"values\":[";
        bool first = true;
        for (const AnswerValue& v : answer.values) {
            if (!first) out += ',';
            first = false;
            out += '[';
            json_quote_to(out, v.name);
            out += ',';
            put_json(out, v.value);
            out += ',';
            json_quote_to(out, v.unit);
            out += ']';
        }
        out += ']';
    }
    if (answer.target) put_member(out, "target", *answer.target);
    if (!answer.phrase.empty()) put_member(out, "phrase", answer.phrase);
    if (!answer.assumptions.empty()) {
        out += ",\"assumptions\":[";
        bool first = true;
        for (const std::string& text : answer.assumptions) {
            if (!first) out += ',';
            first = false;
            json_quote_to(out, text);
        }
        out += ']';
    }
    if (!answer.name.empty()) put_member(out, "name", answer.name);
    if (!answer.equation.empty()) put_member(out, "equation", answer.equation);
    out += '}';
}

// ---------------------------------------------------------------------------
// Prepared texts
// ---------------------------------------------------------------------------

namespace {

// Appends text made by `make` to the texts' block; returns its piece.
template <typename Make>
TextPiece add_piece(AnswerTexts& texts, Make make) {
    const std::size_t at = texts.block.size();
    make(texts.block);
    return TextPiece{static_cast<uint32_t>(at), static_cast<uint32_t>(texts.block.size() - at)};
}

// ["<symbol>",
TextPiece add_item_head(AnswerTexts& texts, std::string_view symbol) {
    return add_piece(texts, [symbol](std::string& b) {
        b += '[';
        json_quote_to(b, symbol);
        b += ',';
    });
}

}  // namespace

std::shared_ptr<const AnswerTexts> make_answer_texts(const Model& model, const Procedure& procedure) {
    auto texts = std::make_shared<AnswerTexts>();
    const std::size_t n_in = procedure.inputs.size();
    for (std::size_t i = 0; i < n_in; ++i) {
        const InputSpec& spec = procedure.inputs[i];
        texts->input_heads.push_back(add_item_head(*texts, spec.symbol));
        std::size_t first = i;
        for (std::size_t j = 0; j < i; ++j) {
            if (procedure.inputs[j].symbol == spec.symbol) {
                first = j;
                break;
            }
        }
        texts->first_input.push_back(first);
        std::optional<Kind> kind;
        if (spec.kind != "number" && !model.kinds.empty()) {
            auto it = model.kinds.find(spec.kind);
            if (it != model.kinds.end()) kind = it->second;
        }
        texts->input_kinds.push_back(std::move(kind));
        texts->number_road.push_back(spec.type.empty() || spec.type == "number" ? 1 : 0);
    }
    texts->primary_output = procedure.outputs.size();
    for (std::size_t k = 0; k < procedure.outputs.size(); ++k) {
        const OutputSpec& spec = procedure.outputs[k];
        texts->output_heads.push_back(add_item_head(*texts, spec.symbol));
        std::string unit = kind_unit_text(model, spec.kind);
        texts->output_tails.push_back(add_piece(*texts, [&unit](std::string& b) {
            b += ',';
            json_quote_to(b, unit);
            b += ']';
        }));
        texts->output_units.push_back(std::move(unit));
        std::size_t first = k;
        for (std::size_t j = 0; j < k; ++j) {
            if (procedure.outputs[j].symbol == spec.symbol) {
                first = j;
                break;
            }
        }
        texts->first_output.push_back(first);
        if (texts->primary_output == procedure.outputs.size() && spec.symbol == procedure.primary) {
            texts->primary_output = k;
        }
    }
    const bool has_primary = texts->primary_output < procedure.outputs.size();
    if (has_primary) texts->primary_unit = texts->output_units[texts->primary_output];

    // Everything after "value" up to "si", and everything after "values".
    texts->after_value = add_piece(*texts, [&](std::string& b) {
        b += ",\"unit\":";
        json_quote_to(b, texts->primary_unit);
        put_member(b, "solved_for", procedure.primary);
    });
    texts->tail = add_piece(*texts, [&](std::string& tail) {
        put_member(tail, "target", procedure.primary);
        if (has_primary && !procedure.outputs[texts->primary_output].meaning.empty()) {
            put_member(tail, "phrase", procedure.outputs[texts->primary_output].meaning);
        }
        if (!procedure.assumptions.empty()) {
            tail += ",\"assumptions\":[";
            for (std::size_t i = 0; i < procedure.assumptions.size(); ++i) {
                if (i > 0) tail += ',';
                json_quote_to(tail, procedure.assumptions[i]);
            }
            tail += ']';
        }
        if (!procedure.name.empty()) put_member(tail, "name", procedure.name);
        if (!procedure.method.empty()) put_member(tail, "equation", procedure.method);
        tail += '}';
    });
    texts->block.append(AnswerTexts::kPadding, '\0');
    return texts;
}

const AnswerTexts& answer_texts_of(const Model& model, const Procedure& procedure,
                                   std::shared_ptr<const AnswerTexts>& own) {
    if (procedure.answer_texts) return *procedure.answer_texts;
    own = make_answer_texts(model, procedure);
    return *own;
}

// ---------------------------------------------------------------------------
// The draft's JSON form
// ---------------------------------------------------------------------------

namespace {

// Raw writes into a buffer with room: a piece of text, a piece of the
// prepared texts, or a double's repr; each returns the end of what it wrote.
char* put_text(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// A short piece is copied in one fixed step of kPadding bytes (the block
// has them after its last piece); the buffer has kPadding bytes of room
// past the piece.
char* put_piece(char* p, const AnswerTexts& texts, TextPiece piece) {
    const char* from = texts.block.data() + piece.at;
    if (piece.size <= AnswerTexts::kPadding) {
        std::memcpy(p, from, AnswerTexts::kPadding);
    } else {
        std::memcpy(p, from, piece.size);
    }
    return p + piece.size;
}

char* put_finite_double(char* p, double x) {
    if (std::isfinite(x)) return float_repr_to(p, x);
    return put_text(p, "null");
}

// The primary output's value when it is a finite number, read and written
// again as a double (a text that is already a double's repr is that text;
// at most kFloatReprRoom bytes written); nothing otherwise.
[[gnu::always_inline]] inline char* put_primary_value(char* p, const NativeOutput& o) {
    if (o.float_text) return put_text(p, o.value.text);
    if (o.value.is_number()) {
        std::optional<double> x = decimal_to_f64(o.value.text);
        if (x && std::isfinite(*x)) return float_repr_to(p, *x);
    }
    return p;
}

// An output's value whose text is known before writing: a number (its
// text), null, true or false.
bool plain_json(const JsonValue& v) {
    return v.kind == JsonKind::Number || v.kind == JsonKind::Null || v.kind == JsonKind::Bool;
}

char* put_plain_json(char* p, const JsonValue& v) {
    switch (v.kind) {
        case JsonKind::Number: return put_text(p, v.text);
        case JsonKind::Bool: return v.flag ? put_text(p, "true") : put_text(p, "false");
        default: return put_text(p, "null");
    }
}

// The declared output that names output i: the first declared output of its
// symbol, or the number of declared outputs when none does. Bodies return
// their outputs in the declared order, so position i is tried first.
// Inlined: both answer writers call it per output.
[[gnu::always_inline]] inline std::size_t declared_output(const Procedure& procedure, const AnswerTexts& texts,
                                                          std::size_t i, const std::string& name) {
    if (i < procedure.outputs.size() && procedure.outputs[i].symbol == name && texts.first_output[i] == i) return i;
    std::size_t k = 0;
    while (k < procedure.outputs.size() && procedure.outputs[k].symbol != name) ++k;
    return k;
}

constexpr std::size_t kRawOutputs = 64;

// The SOLVED answer of a draft whose outputs are all declared and plain
// (numbers, null, true, false; at most kRawOutputs), written straight into
// `out`: its length bounded first, grown once, then filled by copies.
// False, writing nothing, for any other draft.
bool write_solved_raw(const AnswerDraft& draft, std::string& out) {
    const Procedure& procedure = *draft.procedure;
    const AnswerTexts& texts = *draft.texts;
    const std::vector<NativeOutput>& outputs = draft.outcome->outputs;
    if (outputs.size() > kRawOutputs) return false;
    std::array<std::size_t, kRawOutputs> declared;
    constexpr std::string_view kHead = "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":";
    constexpr std::string_view kSi = ",\"si\":[";
    constexpr std::string_view kValues = ",\"values\":[";
    std::size_t bound = kHead.size() + kFloatReprRoom + texts.after_value.size + kSi.size() + kValues.size() + 2 +
                        texts.tail.size + AnswerTexts::kPadding;
    for (std::size_t i = 0; i < draft.si.size(); ++i) {
        bound += texts.input_heads[draft.si[i].input].size + kFloatReprRoom + 2;
    }
    std::size_t primary = outputs.size();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NativeOutput& o = outputs[i];
        if (!plain_json(o.value)) return false;
        const std::size_t k = declared_output(procedure, texts, i, o.name);
        if (k == procedure.outputs.size()) return false;
        declared[i] = k;
        // The primary is the first output of the primary's symbol.
        if (primary == outputs.size() && texts.first_output[k] == texts.primary_output) primary = i;
        bound += texts.output_heads[k].size + o.value.text.size() + 5 + texts.output_tails[k].size + 1;
    }

    const std::size_t start = out.size();
    out.resize(start + bound);
    char* const first = out.data() + start;
    char* p = put_text(first, kHead);
    // The primary's value when it is a finite number, read and written
    // again as a double (a text that is already a double's repr is that
    // text); else null.
    char* const value_at = p;
    if (primary < outputs.size()) p = put_primary_value(p, outputs[primary]);
    if (p == value_at) p = put_text(p, "null");
    p = put_piece(p, texts, texts.after_value);
    if (!draft.si.empty()) {
        p = put_text(p, kSi);
        for (std::size_t i = 0; i < draft.si.size(); ++i) {
            if (i > 0) *p++ = ',';
            p = put_piece(p, texts, texts.input_heads[draft.si[i].input]);
            p = put_finite_double(p, draft.si[i].value);
            *p++ = ']';
        }
        *p++ = ']';
    }
    if (!outputs.empty()) {
        p = put_text(p, kValues);
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (i > 0) *p++ = ',';
            const std::size_t k = declared[i];
            p = put_piece(p, texts, texts.output_heads[k]);
            p = put_plain_json(p, outputs[i].value);
            p = put_piece(p, texts, texts.output_tails[k]);
        }
        *p++ = ']';
    }
    p = put_piece(p, texts, texts.tail);
    out.resize(static_cast<std::size_t>(p - out.data()));
    return true;
}

}  // namespace

void write_draft_json(const AnswerDraft& draft, std::string& out) {
    if (draft.procedure == nullptr) {
        write_answer_json(draft.built, out);
        return;
    }
    const Procedure& procedure = *draft.procedure;
    const AnswerTexts& texts = *draft.texts;
    const NativeOutcome& outcome = *draft.outcome;
    const std::vector<NativeOutput>& outputs = outcome.outputs;
    // As answer_of_draft decides: solved when the residual is at most 1e-9
    // and no output is NaN.
    const bool solved = !outcome.nan_output && outcome.residual <= 1e-9;
    if (solved && write_solved_raw(draft, out)) return;
    if (solved) {
        out += "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":";
        // The value of the first output named as the primary, when it is a
        // finite number: read and written again as a double (a text that is
        // already a double's repr is that text).
        const std::size_t before = out.size();
        for (const NativeOutput& o : outputs) {
            if (o.name != procedure.primary) continue;
            char value[kFloatReprRoom];
            out.append(value, static_cast<std::size_t>(put_primary_value(value, o) - value));
            break;
        }
        if (out.size() == before) put_null(out);
    } else {
        put_head(out, k_outcome_internal_error, k_check_message);
        put_null(out);
    }
    out += texts.text(texts.after_value);
    if (!draft.si.empty()) {
        out += ",\"si\":[";
        for (std::size_t i = 0; i < draft.si.size(); ++i) {
            if (i > 0) out += ',';
            out += texts.text(texts.input_heads[draft.si[i].input]);
            put_double(out, draft.si[i].value);
            out += ']';
        }
        out += ']';
    }
    if (solved && !outputs.empty()) {
        out += ",\"values\":[";
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const NativeOutput& o = outputs[i];
            if (i > 0) out += ',';
            const std::size_t k = declared_output(procedure, texts, i, o.name);
            if (k < procedure.outputs.size()) {
                out += texts.text(texts.output_heads[k]);
                put_json(out, o.value);
                out += texts.text(texts.output_tails[k]);
            } else {
                out += '[';
                json_quote_to(out, o.name);
                out += ',';
                put_json(out, o.value);
                out += ",\"\"]";
            }
        }
        out += ']';
    }
    out += texts.text(texts.tail);
}

}  // namespace qv
