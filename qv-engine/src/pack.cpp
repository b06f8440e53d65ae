// Reading the model pack document into a Model.
#include "pack.hpp"

#include "engine.hpp"

#include "num.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

// ---------------------------------------------------------------------------
// Small JSON readers
// ---------------------------------------------------------------------------

std::string json_text(const JsonValue& v, std::string_view member) {
    // Only a string member gives text; an absent member, a number, a bool or an array all give "",
    // so callers cannot tell a missing member from an empty string.
    const JsonValue* m = json_find(v, member);
    if (!m || !m->is_string()) return std::string();
    return m->text;
}

namespace {

// The string elements of an array value, in order; empty for anything else.
std::vector<std::string> text_list_of(const JsonValue* v) {
    // Elements that are not strings are dropped without error, so ["a", 1, "b"] gives {"a", "b"}
    // and later strings move up one place.
    std::vector<std::string> out;
    if (!v || !v->is_array()) return out;
    for (const JsonValue& item : v->items) {
        if (item.is_string()) out.push_back(item.text);
    }
    return out;
}

// Only a JSON true counts: an absent member, false, the string "true" or the number 1 all give
// false.
bool json_flag(const JsonValue& v, std::string_view member) {
    const JsonValue* m = json_find(v, member);
    return m && m->is_true();
}

const JsonValue& member_or_null(const JsonValue& v, std::string_view member) {
    // A function-local static default-constructed value, so the returned reference stays valid
    // after the call; readers given a missing member get this value and decide themselves whether
    // to accept it.
    static const JsonValue null_value;
    const JsonValue* m = json_find(v, member);
    return m ? *m : null_value;
}

}  // namespace

std::vector<std::string> json_text_list(const JsonValue& v, std::string_view member) {
    return text_list_of(json_find(v, member));
}

Result<std::vector<ExprNode>> read_expr_list(const JsonValue& v) {
    // Any non-array, including the value member_or_null gives for an absent member, is an error
    // unless it is an array.
    if (!v.is_array()) return err_value("expected a list");
    std::vector<ExprNode> out;
    out.reserve(v.items.size());
    for (const JsonValue& item : v.items) {
        // The first element that fails to read aborts the whole list and its error is passed up;
        // the nodes read so far are discarded.
        QV_TRY(ExprNode node, read_expr(item));
        out.push_back(std::move(node));
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Kinds and labels
// ---------------------------------------------------------------------------

Result<Kind> read_kind(const std::string& name, const JsonValue& obj) {
    Kind kind;
    kind.name = name;
    kind.unit = json_text(obj, "unit");
    kind.difference = json_flag(obj, "difference");
    std::vector<std::string> dim = json_text_list(obj, "dim");
    // Only the first DIM_COUNT texts are used and extra ones are ignored; a shorter list leaves
    // the remaining exponents as Kind's defaults. Because text_list_of drops non-strings, ["1", 2,
    // "3"] puts "3" at index 1.
    for (std::size_t i = 0; i < dim.size() && i < static_cast<std::size_t>(DIM_COUNT); ++i) {
        std::optional<Rational> r = parse_exponent(dim[i]);
        // One unreadable exponent rejects the whole kind, and through load_model the whole pack.
        if (!r) return err_value("bad dimension of " + name);
        kind.dim.e[i] = *r;
    }
    return kind;
}

// ---------------------------------------------------------------------------
// Procedures
// ---------------------------------------------------------------------------

// "min" and "max": only a JSON number gives a bound; an integer text keeps
// its decimal digits, any other finite number its float repr.
std::optional<Bound> read_bound(const JsonValue& obj, std::string_view member) {
    const JsonValue* m = json_find(obj, member);
    if (!m || !m->is_number()) return std::nullopt;
    // An integer text is tried first so the bound keeps its own digits: 3 gives the text "3",
    // where float_repr would give "3.0".
    if (std::optional<int64_t> i = decimal_to_i64(m->text)) {
        return Bound{static_cast<double>(*i), std::to_string(*i)};
    }
    // Any other number keeps its float repr: 2.50 gives 2.5 and "2.5". A value that reads as
    // non-finite gives no bound, as does a string such as "5".
    std::optional<double> x = decimal_to_f64(m->text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return Bound{*x, float_repr(*x)};
}

std::optional<uint64_t> read_length(const JsonValue& obj, std::string_view member) {
    const JsonValue* m = json_find(obj, member);
    if (!m || !m->is_number()) return std::nullopt;
    // Whatever decimal_to_u64 rejects gives no length rather than an error.
    return decimal_to_u64(m->text);
}

InputSpec read_input(const JsonValue& obj) {
    InputSpec in;
    in.symbol = json_text(obj, "symbol");
    in.kind = json_text(obj, "kind");
    in.meaning = json_text(obj, "meaning");
    in.type = json_text(obj, "type");
    in.choices = json_text_list(obj, "choices");
    const JsonValue* required = json_find(obj, "required");
    // Required unless the member is exactly JSON false: absent, null, 0 or the string "no" all
    // leave the input required.
    in.required = !(required && required->is_bool() && !required->flag);
    in.min = read_bound(obj, "min");
    in.max = read_bound(obj, "max");
    in.min_length = read_length(obj, "min_length");
    in.max_length = read_length(obj, "max_length");
    return in;
}

Result<OutputSpec> read_output(const JsonValue& obj) {
    OutputSpec out;
    out.symbol = json_text(obj, "symbol");
    out.kind = json_text(obj, "kind");
    out.meaning = json_text(obj, "meaning");
    const JsonValue* expr = json_find(obj, "expr");
    // An absent or null expr leaves out.expr unset; any other value must read as an expression or
    // the whole output, and its procedure, fails.
    if (expr && !expr->is_null()) {
        QV_TRY(ExprNode node, read_expr(*expr));
        out.expr = std::move(node);
    }
    return out;
}

// The elements of an array member; none when absent or not an array.
const std::vector<JsonValue>& array_items(const JsonValue& obj, std::string_view member) {
    // A static empty vector, so the returned reference is valid for a missing member and callers
    // can iterate without a copy.
    static const std::vector<JsonValue> empty;
    const JsonValue* m = json_find(obj, member);
    return m && m->is_array() ? m->items : empty;
}

Result<Procedure> read_procedure(const JsonValue& obj) {
    Procedure p;
    // Inputs cannot fail, but each output, condition and equation goes through QV_TRY, so one bad
    // expression fails the whole procedure.
    for (const JsonValue& item : array_items(obj, "inputs")) p.inputs.push_back(read_input(item));
    for (const JsonValue& item : array_items(obj, "outputs")) {
        QV_TRY(OutputSpec out, read_output(item));
        p.outputs.push_back(std::move(out));
    }
    for (const JsonValue& item : array_items(obj, "conditions")) {
        Condition c;
        c.text = json_text(item, "text");
        // A condition without "diff" hands read_expr the default value from member_or_null, so
        // read_expr decides whether that is accepted.
        QV_TRY(ExprNode diff, read_expr(member_or_null(item, "diff")));
        c.diff = std::move(diff);
        c.op = json_text(item, "op");
        p.conditions.push_back(std::move(c));
    }
    for (const JsonValue& item : array_items(obj, "equations")) {
        Equation e;
        QV_TRY(ExprNode lhs, read_expr(member_or_null(item, "lhs")));
        QV_TRY(ExprNode rhs, read_expr(member_or_null(item, "rhs")));
        e.lhs = std::move(lhs);
        e.rhs = std::move(rhs);
        p.equations.push_back(std::move(e));
    }
    p.key = json_text(obj, "key");
    p.name = json_text(obj, "name");
    p.method = json_text(obj, "method");
    p.primary = json_text(obj, "primary");
    p.structured_example = json_text(obj, "structured_example");
    p.topic = json_text(obj, "topic");
    p.assumptions = json_text_list(obj, "assumptions");
    p.keywords = json_text_list(obj, "keywords");
    p.templates = json_text_list(obj, "templates");
    p.questions = json_text_list(obj, "questions");
    p.native = json_flag(obj, "native");
    return p;
}

// ---------------------------------------------------------------------------
// Relations
// ---------------------------------------------------------------------------

// A default's value written as a string: trimmed, then an optional sign and
// a decimal number, "inf", "infinity" or "nan" (any case).
Result<double> read_default_text(std::string_view text) {
    // Unicode white space is trimmed first, so " 2.5 " reads as 2.5; a text that is empty after
    // trimming gets its own message.
    std::string_view t = trim_unicode_space(text);
    if (t.empty()) return err_value("cannot parse float from empty string");
    // Besides decimals this accepts a signed word, so "-inf" gives minus infinity and "NaN" a NaN.
    std::optional<double> x = decimal_inf_nan_to_f64(t);
    if (!x) return err_value("invalid float literal");
    return *x;
}

Result<SymbolDefault> read_symbol_default(const JsonValue& obj, const std::string& relation_key) {
    SymbolDefault d;
    const JsonValue* value = json_find(obj, "value");
    if (value && value->is_number()) {
        std::optional<double> x = decimal_to_f64(value->text);
        // A JSON number that fails to read or reads as non-finite becomes 0.0 without error,
        // unlike a bad string, which fails the relation.
        d.value = x && std::isfinite(*x) ? *x : 0.0;
    } else if (value && value->is_string()) {
        QV_TRY(double x, read_default_text(value->text));
        d.value = x;
    } else {
        // A bool, null, object, array or absent "value" is an error naming the relation.
        return err_value(relation_key + ": bad default");
    }
    d.unit = json_text(obj, "unit");
    // Set only for a string; otherwise d.assumption keeps its default.
    if (const JsonValue* a = json_find(obj, "assumption"); a && a->is_string()) d.assumption = a->text;
    d.unless = json_text_list(obj, "unless");
    return d;
}

Result<FormulaSymbol> read_symbol(const std::string& name, const JsonValue& obj, const std::string& relation_key) {
    FormulaSymbol s;
    s.name = name;
    s.kind = json_text(obj, "kind");
    s.desc = json_text(obj, "desc");
    s.role = json_text(obj, "role");
    // An absent or empty role becomes "plain", and below an absent or empty sign becomes "any".
    if (s.role.empty()) s.role = "plain";
    s.sign = json_text(obj, "sign");
    if (s.sign.empty()) s.sign = "any";
    // A default is read only when it is an object; any other type is ignored without error.
    if (const JsonValue* d = json_find(obj, "default"); d && d->is_object()) {
        QV_TRY(SymbolDefault def, read_symbol_default(*d, relation_key));
        s.default_value = std::move(def);
    }
    return s;
}

Result<FormulaForm> read_form(const JsonValue& obj) {
    FormulaForm f;
    // An alt that is not an object is ignored, while "form" below always goes through read_expr,
    // absent or not.
    if (const JsonValue* alt = json_find(obj, "alt"); alt && alt->is_object()) {
        QV_TRY(ExprNode node, read_expr(*alt));
        f.alt = std::move(node);
    }
    for (const JsonValue& item : array_items(obj, "variants")) {
        QV_TRY(ExprNode node, read_expr(item));
        f.variants.push_back(std::move(node));
    }
    QV_TRY(ExprNode form, read_expr(member_or_null(obj, "form")));
    f.form = std::move(form);
    QV_TRY(std::vector<ExprNode> terms, read_expr_list(member_or_null(obj, "terms")));
    f.terms = std::move(terms);
    QV_TRY(std::vector<ExprNode> bounded, read_expr_list(member_or_null(obj, "bounded_terms")));
    f.bounded_terms = std::move(bounded);
    return f;
}

Result<Formula> read_relation(const JsonValue& obj) {
    Formula f;
    f.key = json_text(obj, "key");
    const JsonValue* symbols = json_find(obj, "symbols");
    if (!symbols || !symbols->is_object()) return err_value("no symbols");
    // Symbols are read in the order of the "order" list, not the member order of "symbols";
    // entries of "symbols" not named in "order" are never read.
    for (const std::string& name : json_text_list(obj, "order")) {
        const JsonValue* sym = json_find(*symbols, name);
        // A name of "order" missing from "symbols" is a broken pack.
        if (!sym) return err_value("no entry found for key");
        QV_TRY(FormulaSymbol s, read_symbol(name, *sym, f.key));
        f.symbols.push_back(std::move(s));
    }
    const JsonValue* forms = json_find(obj, "forms");
    if (!forms || !forms->is_object()) return err_value("no forms");
    // Each member of "forms" maps a target name to a list of forms; one value that is not an array
    // fails the whole relation.
    for (const JsonMember& target : forms->members) {
        if (!target.value.is_array()) return err_value("bad forms");
        std::vector<FormulaForm> list;
        list.reserve(target.value.items.size());
        for (const JsonValue& item : target.value.items) {
            QV_TRY(FormulaForm form, read_form(item));
            list.push_back(std::move(form));
        }
        // If the same key appears twice among the members, the later list replaces the earlier.
        f.forms[target.key] = std::move(list);
    }
    f.name = json_text(obj, "name");
    f.equation = json_text(obj, "equation");
    f.lhs = json_text(obj, "lhs");
    f.assumptions = json_text_list(obj, "assumptions");
    f.requires_ = json_text_list(obj, "requires");
    f.excludes = json_text_list(obj, "excludes");
    f.dimensions_consistent = json_flag(obj, "dimensions_consistent");
    QV_TRY(std::vector<ExprNode> residual_terms, read_expr_list(member_or_null(obj, "residual_terms")));
    f.residual_terms = std::move(residual_terms);
    QV_TRY(std::vector<ExprNode> residual_bounded, read_expr_list(member_or_null(obj, "residual_bounded")));
    f.residual_bounded = std::move(residual_bounded);
    f.family = json_text(obj, "family");
    f.examples = json_text_list(obj, "examples");
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// load_model
// ---------------------------------------------------------------------------

Result<Model> load_model(std::string_view pack_text) {
    // A parse error is passed up unchanged and no Model is returned.
    QV_TRY(JsonValue doc, json_parse(pack_text));
    Model m;

    const JsonValue* kinds = json_find(doc, "kinds");
    // "kinds" (an object) and "relations" (an array) are required; "procedures" and "labels" may
    // be absent and then give none.
    if (!kinds || !kinds->is_object()) return err_value("no kinds");
    m.kinds.reserve(kinds->members.size());
    for (const JsonMember& k : kinds->members) {
        QV_TRY(Kind kind, read_kind(k.key, k.value));
        // A repeated kind name keeps the last entry read.
        m.kinds[k.key] = std::move(kind);
    }

    const JsonValue* relations = json_find(doc, "relations");
    if (!relations || !relations->is_array()) return err_value("no relations");
    m.formulas.reserve(relations->items.size());
    for (const JsonValue& r : relations->items) {
        QV_TRY(Formula f, read_relation(r));
        m.formulas.push_back(std::move(f));
    }

    const std::vector<JsonValue>& procedures = array_items(doc, "procedures");
    m.procedures.reserve(procedures.size());
    for (const JsonValue& p : procedures) {
        QV_TRY(Procedure proc, read_procedure(p));
        m.procedures.push_back(std::move(proc));
    }

    if (const JsonValue* labels = json_find(doc, "labels"); labels && labels->is_object()) {
        m.labels.reserve(labels->members.size());
        for (const JsonMember& l : labels->members) {
            // Entries that are not two-element arrays are skipped; a part that is not a string
            // becomes "".
            if (!l.value.is_array() || l.value.items.size() != 2) continue;
            const JsonValue& kind = l.value.items[0];
            const JsonValue& role = l.value.items[1];
            m.labels[l.key] = {kind.is_string() ? kind.text : std::string(),
                               role.is_string() ? role.text : std::string()};
        }
    }

    m.model = json_text(doc, "model");
    m.distribution = json_text(doc, "distribution");
    m.version = json_text(doc, "version");
    // Copied whatever JSON type it has; an absent member leaves m.terms as default.
    if (const JsonValue* terms = json_find(doc, "terms")) m.terms = *terms;
    m.forms = array_items(doc, "forms");

    // What every answer of a procedure shares, and the key index.
    for (Procedure& procedure : m.procedures) procedure.answer_texts = make_answer_texts(m, procedure);
    // The answer texts are built only after the model is filled, since make_answer_texts reads m.
    // procedures_by_key then holds indexes sorted by key: keys ["b", "a", "b"] give [1, 0, 2].
    // stable_sort keeps equal keys in file order.
    m.procedures_by_key.resize(m.procedures.size());
    for (std::size_t i = 0; i < m.procedures.size(); ++i) m.procedures_by_key[i] = i;
    std::stable_sort(m.procedures_by_key.begin(), m.procedures_by_key.end(),
                     [&](std::size_t a, std::size_t b) { return m.procedures[a].key < m.procedures[b].key; });
    return m;
}

const Procedure* find_procedure(const Model& model, std::string_view key) {
    const std::vector<std::size_t>& index = model.procedures_by_key;
    // A Model whose index does not match its procedures, for one not built by load_model or
    // changed afterwards, is searched through find_capability instead.
    if (index.size() != model.procedures.size()) return find_capability(model.procedures, key);
    // Binary search over the sorted index: it finds the first index whose key is not below the
    // wanted key, so of equal keys the one earliest in the file is found.
    auto at = std::lower_bound(index.begin(), index.end(), key, [&](std::size_t i, std::string_view k) {
        return std::string_view(model.procedures[i].key) < k;
    });
    // A position past the end or a different key means no procedure has this key.
    if (at == index.end() || model.procedures[*at].key != key) return nullptr;
    return &model.procedures[*at];
}

}  // namespace qv
