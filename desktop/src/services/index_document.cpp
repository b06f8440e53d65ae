// The lenient reader of the model index document.
#include "index_document.hpp"

#include <array>

namespace qv::desktop {

namespace {

// Errors carry no position: the desktop discards them, and the build-time
// check names the capability it was reading.
PyError bad(std::string what) { return err_value(std::move(what)); }

// On success the text is moved out of the node, leaving that node's text empty; the field must not
// be read from the tree a second time.
Result<std::string> read_text(JsonValue& v, std::string_view field) {
    if (!v.is_string()) {
        std::string what = "\"";  // built in steps: GCC 12 warns falsely on one long concatenation
        what += field;
        what += "\" is not a string";
        return bad(std::move(what));
    }
    return std::move(v.text);
}

// The members of a record object matched against its field names, with a
// repeated key refused; nullptr for a field that is absent. The document is
// read keeping repeated keys, so the check is made here, record by record.
template <std::size_t N>
Result<std::array<JsonValue*, N>> object_fields(JsonValue& v, const std::array<std::string_view, N>& names,
                                                std::string_view record) {
    // Value-initialised to nullptr, so a field with no matching member stays absent.
    std::array<JsonValue*, N> fields{};
    // Each member is compared with every earlier one, so any repeated key refuses the record,
    // whether or not it is a named field: {"name":"a","x":1,"x":2} fails at the third member.
    for (std::size_t k = 0; k < v.members.size(); ++k) {
        JsonMember& m = v.members[k];
        for (std::size_t j = 0; j < k; ++j) {
            if (v.members[j].key == m.key) return bad(std::string(record) + ": duplicate key \"" + m.key + "\"");
        }
        // A member whose key is not among the names is skipped silently.
        for (std::size_t i = 0; i < N; ++i) {
            if (m.key == names[i]) fields[i] = &m.value;
        }
    }
    return fields;
}

// The fields of a record given as an array: its values in field order, at
// most N of them; missing trailing values are absent.
template <std::size_t N>
Result<std::array<JsonValue*, N>> array_fields(JsonValue& v, std::string_view record) {
    std::array<JsonValue*, N> fields{};
    // Fewer values than N leave the trailing fields absent: a capability given as ["buck",
    // "converter", "steps"] fills name, kind and purpose, and "eq" onward stays nullptr.
    if (v.items.size() > N) return bad(std::string(record) + ": more than " + std::to_string(N) + " values");
    for (std::size_t i = 0; i < v.items.size(); ++i) fields[i] = &v.items[i];
    return fields;
}

template <std::size_t N>
Result<std::array<JsonValue*, N>> record_fields(JsonValue& v, const std::array<std::string_view, N>& names,
                                                std::string_view record) {
    // An object is matched by key and an array by position; the record name only labels the error
    // text.
    if (v.is_object()) return object_fields(v, names, record);
    if (v.is_array()) return array_fields<N>(v, record);
    return bad(std::string(record) + " is neither an object nor an array");
}

// An absent field reads as the empty text, but a present null is an error here, unlike
// text_or_null.
Result<std::string> optional_text(JsonValue* v, std::string_view field) {
    if (v == nullptr) return std::string();
    return read_text(*v, field);
}

Result<std::vector<EqRun>> read_eq(JsonValue& v) {
    if (!v.is_array()) return bad("\"eq\" is not an array");
    std::vector<EqRun> runs;
    runs.reserve(v.items.size());
    for (JsonValue& run : v.items) {
        // Each run must be exactly a two-item array, a string and then a number; one bad run
        // refuses the whole "eq".
        if (!run.is_array() || run.items.size() != 2 || !run.items[0].is_string() || !run.items[1].is_number()) {
            return bad("an \"eq\" run is not a pair of a text and a style");
        }
        // The number is kept as its decimal text in the node; a style decimal_to_u64 cannot read,
        // or one above 255, is refused.
        std::optional<uint64_t> style = decimal_to_u64(run.items[1].text);
        if (!style || *style > 255) {
            return bad("an \"eq\" style is not an integer from 0 to 255: " + run.items[1].text);
        }
        runs.push_back(EqRun{std::move(run.items[0].text), static_cast<uint8_t>(*style)});
    }
    return runs;
}

// All three fields are optional; a missing one stays empty.
Result<Output> read_output(JsonValue& v) {
    static constexpr std::array<std::string_view, 3> kNames = {"symbol", "meaning", "unit"};
    QV_TRY(auto fields, record_fields(v, kNames, "an output"));
    Output out;
    QV_TRY(out.symbol, optional_text(fields[0], "symbol"));
    QV_TRY(out.meaning, optional_text(fields[1], "meaning"));
    QV_TRY(out.unit, optional_text(fields[2], "unit"));
    return out;
}

// Absent and null both give no value; any other non-string is an error.
Result<std::optional<std::string>> text_or_null(JsonValue* v, std::string_view field) {
    if (v == nullptr || v->is_null()) return std::optional<std::string>();
    QV_TRY(std::string s, read_text(*v, field));
    return std::optional<std::string>(std::move(s));
}

Result<Explain> read_explain(JsonValue& v) {
    static constexpr std::array<std::string_view, 2> kNames = {"standard", "short"};
    QV_TRY(auto fields, record_fields(v, kNames, "an explanation"));
    Explain e;
    QV_TRY(e.standard, text_or_null(fields[0], "standard"));
    QV_TRY(e.short_text, text_or_null(fields[1], "short"));
    return e;
}

Result<CapData> read_cap(JsonValue& v) {
    // The field order of the array form.
    static constexpr std::array<std::string_view, 11> kNames = {"name",     "kind",    "purpose",  "eq",
                                                                "math",     "conditions", "cond_math", "outputs",
                                                                "question", "target",  "example"};
    // Any of the eleven fields may be absent except "name", checked next.
    QV_TRY(auto f, record_fields(v, kNames, "a capability"));
    CapData cap;
    if (f[0] == nullptr) return bad("a capability has no \"name\"");
    QV_TRY(cap.name, read_text(*f[0], "name"));
    QV_TRY(cap.kind, optional_text(f[1], "kind"));
    QV_TRY(cap.purpose, optional_text(f[2], "purpose"));
    if (f[3] != nullptr) {
        QV_TRY(cap.eq, read_eq(*f[3]));
    }
    // A null or absent tree gives no math; any other value is moved in without its shape being
    // checked.
    if (f[4] != nullptr && !f[4]->is_null()) cap.math = std::move(*f[4]);
    if (f[5] != nullptr) {
        if (!f[5]->is_array()) return bad("\"conditions\" is not an array");
        // Conditions are taken whatever their JSON types, only the enclosing array is checked.
        cap.conditions = std::move(f[5]->items);
    }
    if (f[6] != nullptr) {
        if (!f[6]->is_array()) return bad("\"cond_math\" is not an array");
        cap.cond_math.reserve(f[6]->items.size());
        for (JsonValue& tree : f[6]->items) {
            // One entry per item with nulls kept as nullopt, so item positions are preserved.
            cap.cond_math.push_back(tree.is_null() ? std::nullopt : std::optional<JsonValue>(std::move(tree)));
        }
    }
    if (f[7] != nullptr) {
        if (!f[7]->is_array()) return bad("\"outputs\" is not an array");
        cap.outputs.reserve(f[7]->items.size());
        for (JsonValue& o : f[7]->items) {
            // One bad output refuses the whole capability.
            QV_TRY(Output out, read_output(o));
            cap.outputs.push_back(std::move(out));
        }
    }
    QV_TRY(cap.question, optional_text(f[8], "question"));
    // Null and absent both leave the capability without a target.
    QV_TRY(cap.target, text_or_null(f[9], "target"));
    if (f[10] != nullptr) {
        JsonValue& example = *f[10];
        if (!example.is_object()) return bad("\"example\" is not an object");
        for (JsonMember& m : example.members) {
            JsonValue& pair = m.value;
            // Every example member must look like "V_in": ["48", "V"], two strings, value then
            // unit.
            if (!pair.is_array() || pair.items.size() != 2 || !pair.items[0].is_string() || !pair.items[1].is_string()) {
                return bad("the example value of \"" + m.key + "\" is not a pair of texts");
            }
            // A symbol given again replaces the earlier entry.
            cap.example.insert_or_assign(std::move(m.key),
                                         std::make_pair(std::move(pair.items[0].text), std::move(pair.items[1].text)));
        }
    }
    return cap;
}

}  // namespace

Result<ModelData> parse_model_data(std::string_view text) {
    // Repeated keys are kept by the parser so object_fields can refuse them per record and the
    // maps below can let later entries win.
    QV_TRY(JsonValue doc, json_parse(text, json_default_max_depth, JsonRepeatedKeys::Keep));
    if (!doc.is_object()) return bad("the document is not an object");
    static constexpr std::array<std::string_view, 6> kNames = {"id", "dist", "display", "version", "caps", "explain"};
    // Repeated top-level keys are refused here; duplicates inside "caps" and "explain" are not
    // checked this way.
    QV_TRY(auto f, object_fields(doc, kNames, "the document"));
    if (f[0] == nullptr) return bad("the document has no \"id\"");
    if (f[2] == nullptr) return bad("the document has no \"display\"");
    if (f[4] == nullptr) return bad("the document has no \"caps\"");
    ModelData data;
    QV_TRY(data.id, read_text(*f[0], "id"));
    QV_TRY(data.dist, optional_text(f[1], "dist"));
    QV_TRY(data.display, read_text(*f[2], "display"));
    QV_TRY(data.version, optional_text(f[3], "version"));
    if (!f[4]->is_object()) return bad("\"caps\" is not an object");
    data.caps.reserve(f[4]->members.size());
    for (JsonMember& m : f[4]->members) {
        Result<CapData> cap = read_cap(m.value);
        // The capability key prefixes the reason, e.g. "buck: a capability has no \"name\"", and
        // one bad capability fails the whole document.
        if (!cap.ok()) return bad(m.key + ": " + cap.error().message);
        // A key repeated within "caps" replaces the earlier record.
        data.caps.insert_or_assign(std::move(m.key), cap.take());
    }
    if (f[5] != nullptr) {
        if (!f[5]->is_object()) return bad("\"explain\" is not an object");
        for (JsonMember& m : f[5]->members) {
            Result<Explain> e = read_explain(m.value);
            // Like caps, an error names the key, with "explain " before it.
            if (!e.ok()) return bad("explain " + m.key + ": " + e.error().message);
            data.explain.insert_or_assign(std::move(m.key), e.take());
        }
    }
    return data;
}

}  // namespace qv::desktop
