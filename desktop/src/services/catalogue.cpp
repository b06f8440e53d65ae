// The strict reader of the catalogue of models.
#include "catalogue.hpp"

#include "json.hpp"

#include <algorithm>
#include <array>

namespace qv::desktop {

namespace {

// What a JSON value is, as the error descriptions name it.
std::string value_kind_text(const JsonValue& v) {
    // These words feed the "invalid type" messages, for example `invalid type: string "x",
    // expected a sequence at $[0].topics`.
    switch (v.kind) {
        case JsonKind::Null: return "null";
        case JsonKind::Bool: return v.flag ? "boolean `true`" : "boolean `false`";
        case JsonKind::Number: return "number `" + v.text + "`";
        case JsonKind::String: return "string \"" + v.text + "\"";
        case JsonKind::Array: return "sequence";
        case JsonKind::Object: return "map";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "value";
}

PyError invalid_type(const JsonValue& v, std::string_view expected, const std::string& at) {
    return err_value("invalid type: " + value_kind_text(v) + ", expected " + std::string(expected) + " at " + at);
}

PyError invalid_length(std::size_t n, std::string_view expected, const std::string& at) {
    return err_value("invalid length " + std::to_string(n) + ", expected " + std::string(expected) + " at " + at);
}

Result<std::string> read_text(const JsonValue& v, const std::string& at) {
    if (!v.is_string()) return invalid_type(v, "a string", at);
    return v.text;
}

// The values of a record's fields, in field order, from an object (keys
// matched exactly, others skipped; every field required) or from an array of
// exactly that many values.
template <std::size_t N>
Result<std::array<const JsonValue*, N>> record_fields(const JsonValue& v, const std::array<std::string_view, N>& names,
                                                      std::string_view record, const std::string& at) {
    // Every slot starts as nullptr, which lets the object branch tell which fields were never
    // matched.
    std::array<const JsonValue*, N> fields{};
    if (v.is_array()) {
        // The array form is positional and needs exactly N values: an array of 5 for a 6-field
        // record gives "invalid length 5, expected struct IndexModel with 6 elements".
        if (v.items.size() != N) {
            return invalid_length(v.items.size(), std::string(record) + " with " + std::to_string(N) + " elements", at);
        }
        for (std::size_t i = 0; i < N; ++i) fields[i] = &v.items[i];
        return fields;
    }
    if (!v.is_object()) return invalid_type(v, record, at);
    for (const JsonMember& m : v.members) {
        for (std::size_t i = 0; i < N; ++i) {
            // A later member with the same key would overwrite the slot. parse_catalogue's JSON
            // reader rejects repeated keys before this point.
            if (m.key == names[i]) fields[i] = &m.value;
        }
    }
    // Fields are checked in `names` order, so the message names the first missing field in that
    // order, not in document order.
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i] == nullptr) return err_value("missing field `" + std::string(names[i]) + "` at " + at);
    }
    return fields;
}

Result<CapTriple> read_triple(const JsonValue& v, const std::string& at) {
    // A triple has only the positional form; an object is rejected here.
    if (!v.is_array()) return invalid_type(v, "a tuple of size 3", at);
    if (v.items.size() != 3) return invalid_length(v.items.size(), "a tuple of size 3", at);
    CapTriple t;
    QV_TRY(t.key, read_text(v.items[0], at + "[0]"));
    QV_TRY(t.title, read_text(v.items[1], at + "[1]"));
    QV_TRY(t.kind, read_text(v.items[2], at + "[2]"));
    return t;
}

Result<IndexTopic> read_topic(const JsonValue& v, const std::string& at) {
    static constexpr std::array<std::string_view, 2> kNames = {"name", "caps"};
    // The order of kNames fixes the slot of each field in `fields`: 0 is name and 1 is caps.
    QV_TRY(auto fields, record_fields(v, kNames, "struct IndexTopic", at));
    IndexTopic topic;
    QV_TRY(topic.name, read_text(*fields[0], at + ".name"));
    const JsonValue& caps = *fields[1];
    const std::string caps_at = at + ".caps";
    if (!caps.is_array()) return invalid_type(caps, "a sequence", caps_at);
    topic.caps.reserve(caps.items.size());
    for (std::size_t i = 0; i < caps.items.size(); ++i) {
        // Each element's path carries its index, so an error deep in the document reads like
        // "$[0].topics[1].caps[4][2]".
        QV_TRY(CapTriple t, read_triple(caps.items[i], caps_at + "[" + std::to_string(i) + "]"));
        topic.caps.push_back(std::move(t));
    }
    return topic;
}

Result<IndexModel> read_model(const JsonValue& v, const std::string& at) {
    static constexpr std::array<std::string_view, 6> kNames = {"id", "display", "field", "summary", "version", "topics"};
    QV_TRY(auto fields, record_fields(v, kNames, "struct IndexModel", at));
    IndexModel model;
    QV_TRY(model.id, read_text(*fields[0], at + ".id"));
    QV_TRY(model.display, read_text(*fields[1], at + ".display"));
    QV_TRY(model.field, read_text(*fields[2], at + ".field"));
    QV_TRY(model.summary, read_text(*fields[3], at + ".summary"));
    QV_TRY(model.version, read_text(*fields[4], at + ".version"));
    const JsonValue& topics = *fields[5];
    const std::string topics_at = at + ".topics";
    if (!topics.is_array()) return invalid_type(topics, "a sequence", topics_at);
    model.topics.reserve(topics.items.size());
    for (std::size_t i = 0; i < topics.items.size(); ++i) {
        QV_TRY(IndexTopic t, read_topic(topics.items[i], topics_at + "[" + std::to_string(i) + "]"));
        model.topics.push_back(std::move(t));
    }
    return model;
}

}  // namespace

Result<std::vector<IndexModel>> parse_catalogue(std::string_view text, std::span<const std::string_view> kept_ids) {
    // Repeated keys are an error here rather than last-wins. That keeps record_fields from
    // silently choosing one of two values.
    QV_TRY(JsonValue doc, json_parse(text, json_default_max_depth, JsonRepeatedKeys::Fail));
    // "$" names the document root in every path.
    if (!doc.is_array()) return invalid_type(doc, "a sequence", "$");
    std::vector<IndexModel> kept;
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        // Every record is read (and so checked), kept or not.
        QV_TRY(IndexModel model, read_model(doc.items[i], "$[" + std::to_string(i) + "]"));
        // The search through kept_ids is linear. Two records with the same kept id are both kept,
        // in document order.
        if (std::find(kept_ids.begin(), kept_ids.end(), model.id) != kept_ids.end()) kept.push_back(std::move(model));
    }
    return kept;
}

// Topics are scanned in order, then triples in order, and the first match wins. `*topic` is
// written only when a match is found.
const CapTriple* find_catalogue_cap(const IndexModel& model, std::string_view key, const IndexTopic** topic) {
    for (const IndexTopic& t : model.topics) {
        for (const CapTriple& c : t.caps) {
            if (c.key == key) {
                if (topic != nullptr) *topic = &t;
                return &c;
            }
        }
    }
    return nullptr;
}

}  // namespace qv::desktop
