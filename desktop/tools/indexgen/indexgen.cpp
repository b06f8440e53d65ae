// Assembling the index document and the catalogue from the model's sources.
#include "indexgen.hpp"

#include "packgen.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace qv::desktop {

namespace {

namespace fs = std::filesystem;

Result<JsonValue> read_object(const fs::path& path) {
    QV_TRY(std::string text, read_file_bytes(path));
    Result<JsonValue> v = json_parse(text, json_default_max_depth, JsonRepeatedKeys::Fail);
    if (!v.ok()) return err_value(path.string() + ": " + v.error().message);
    if (!v.value().is_object()) return err_value(path.string() + ": not a JSON object");
    return v.take();
}

Result<std::string> required_text(const JsonValue& obj, std::string_view member, const fs::path& path) {
    const JsonValue* v = json_find(obj, member);
    if (v == nullptr || !v->is_string()) {
        return err_value(path.string() + ": \"" + std::string(member) + "\" is missing or not a string");
    }
    return v->text;
}

// "rectifiers / phase control" -> "Rectifiers".
std::string topic_name(std::string_view topic) {
    std::string name(topic.substr(0, topic.find(" / ")));
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The entry with its members in the document's order; a member the
// document does not know is an error (it would be dropped silently).
Result<JsonValue> ordered_entry(const JsonValue& entry, std::string_view key) {
    static constexpr std::array<std::string_view, 11> kOrder = {"name",     "kind", "purpose",   "eq",
                                                                "conditions", "outputs", "question", "math",
                                                                "cond_math", "example", "target"};
    if (!entry.is_object()) return err_value(std::string(key) + ": \"index\" is not an object");
    for (const JsonMember& m : entry.members) {
        if (std::find(kOrder.begin(), kOrder.end(), m.key) == kOrder.end()) {
            return err_value(std::string(key) + ": unknown index member \"" + m.key + "\"");
        }
    }
    JsonValue out = json_object();
    for (std::string_view name : kOrder) {
        const JsonValue* v = json_find(entry, name);
        if (v == nullptr) continue;
        if (name != "outputs" || !v->is_array()) {
            out.members.push_back(JsonMember{std::string(name), *v});
            continue;
        }
        JsonValue outputs = json_array();
        for (const JsonValue& o : v->items) {
            if (!o.is_object()) {
                outputs.items.push_back(o);
                continue;
            }
            JsonValue ordered = json_object();
            for (std::string_view field : {"symbol", "meaning", "unit"}) {
                if (const JsonValue* f = json_find(o, field)) ordered.members.push_back(JsonMember{std::string(field), *f});
            }
            if (ordered.members.size() != o.members.size()) {
                return err_value(std::string(key) + ": an output has members other than symbol, meaning and unit");
            }
            outputs.items.push_back(std::move(ordered));
        }
        out.members.push_back(JsonMember{"outputs", std::move(outputs)});
    }
    return out;
}

// The topics in document order: (name, capabilities in order).
std::vector<std::pair<std::string, std::vector<const CapabilitySource*>>> topics_of(const IndexSources& s) {
    std::vector<std::pair<std::string, std::vector<const CapabilitySource*>>> topics;
    for (const CapabilitySource& c : s.caps) {
        if (topics.empty() || topics.back().first != c.topic) topics.emplace_back(c.topic, std::vector<const CapabilitySource*>{});
        topics.back().second.push_back(&c);
    }
    return topics;
}

JsonValue text(std::string_view s) { return json_string(std::string(s)); }

}  // namespace

Result<IndexSources> read_index_sources(const fs::path& data_dir) {
    IndexSources out;
    const fs::path model_path = data_dir / "model.json";
    QV_TRY(JsonValue model, read_object(model_path));
    QV_TRY(out.id, required_text(model, "model", model_path));
    QV_TRY(out.dist, required_text(model, "distribution", model_path));
    QV_TRY(out.version, required_text(model, "version", model_path));
    const fs::path top_path = data_dir / "index.json";
    QV_TRY(JsonValue top, read_object(top_path));
    QV_TRY(out.display, required_text(top, "display", top_path));
    QV_TRY(out.field, required_text(top, "field", top_path));
    QV_TRY(out.summary, required_text(top, "summary", top_path));

    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(data_dir / "procedures", ec)) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    }
    if (ec) return err_value((data_dir / "procedures").string() + ": cannot be listed");
    for (const fs::path& f : files) {
        QV_TRY(JsonValue file, read_object(f));
        const JsonValue* record = json_find(file, "procedure");
        if (record == nullptr || !record->is_object()) return err_value(f.string() + ": no \"procedure\" object");
        CapabilitySource c;
        QV_TRY(c.key, required_text(*record, "key", f));
        QV_TRY(c.name, required_text(*record, "name", f));
        QV_TRY(std::string topic, required_text(*record, "topic", f));
        c.topic = topic_name(topic);
        if (const JsonValue* entry = json_find(file, "index")) {
            Result<JsonValue> ordered = ordered_entry(*entry, c.key);
            if (!ordered.ok()) return err_value(f.string() + ": " + ordered.error().message);
            c.index = ordered.take();
        }
        out.caps.push_back(std::move(c));
    }
    std::sort(out.caps.begin(), out.caps.end(), [](const CapabilitySource& a, const CapabilitySource& b) {
        if (a.topic != b.topic) return a.topic < b.topic;
        const std::string la = ascii_lower(a.name);
        const std::string lb = ascii_lower(b.name);
        if (la != lb) return la < lb;
        return a.key < b.key;
    });
    return out;
}

Result<std::string> index_document(const IndexSources& s, bool require_all) {
    std::string missing;
    JsonValue topics = json_array();
    JsonValue caps = json_object();
    for (const auto& [name, members] : topics_of(s)) {
        JsonValue keys = json_array();
        for (const CapabilitySource* c : members) {
            if (c->index.is_null()) {
                missing += missing.empty() ? c->key : ", " + c->key;
                continue;
            }
            keys.items.push_back(text(c->key));
            caps.members.push_back(JsonMember{c->key, c->index});
        }
        if (keys.items.empty()) continue;
        topics.items.push_back(json_object({JsonMember{"name", text(name)}, JsonMember{"caps", std::move(keys)}}));
    }
    if (require_all && !missing.empty()) return err_value("capabilities without an index entry: " + missing);
    JsonValue doc = json_object({
        JsonMember{"id", text(s.id)},
        JsonMember{"dist", text(s.dist)},
        JsonMember{"display", text(s.display)},
        JsonMember{"field", text(s.field)},
        JsonMember{"summary", text(s.summary)},
        JsonMember{"version", text(s.version)},
        JsonMember{"topics", std::move(topics)},
        JsonMember{"caps", std::move(caps)},
        JsonMember{"explain", json_object()},
    });
    return json_write(doc);
}

std::string catalogue_document(const IndexSources& s) {
    JsonValue topics = json_array();
    for (const auto& [name, members] : topics_of(s)) {
        JsonValue triples = json_array();
        for (const CapabilitySource* c : members) {
            triples.items.push_back(json_array({text(c->key), text(c->name), text("procedure")}));
        }
        topics.items.push_back(json_object({JsonMember{"name", text(name)}, JsonMember{"caps", std::move(triples)}}));
    }
    JsonValue row = json_object({
        JsonMember{"id", text(s.id)},
        JsonMember{"display", text(s.display)},
        JsonMember{"field", text(s.field)},
        JsonMember{"summary", text(s.summary)},
        JsonMember{"version", text(s.version)},
        JsonMember{"topics", std::move(topics)},
    });
    return json_write(json_array({std::move(row)}));
}

std::string desktop_data_cpp_source(std::string_view index, std::string_view catalogue, std::string_view icon_png) {
    std::string out;
    out.reserve((index.size() + catalogue.size() + icon_png.size()) * 2 + 1024);
    out += "// Generated by indexgen from power-electronics/data and desktop/data; do not edit.\n";
    out += "#include \"embedded.hpp\"\n\nnamespace qv::desktop {\n\nnamespace {\n\n";
    auto constant = [&](std::string_view name, std::string_view bytes) {
        out += "// " + std::to_string(bytes.size()) + " bytes.\n";
        out += "constexpr char " + std::string(name) + "[] =\n";
        append_cpp_string_literal(out, bytes);
        out += "    ;\n\n";
    };
    constant("kIndexText", index);
    constant("kCatalogueText", catalogue);
    constant("kIconPng", icon_png);
    out += "}  // namespace\n\n";
    out += "std::string_view builtin_index_text() { return std::string_view(kIndexText, sizeof kIndexText - 1); }\n\n";
    out += "std::string_view builtin_catalogue_text() {\n"
           "    return std::string_view(kCatalogueText, sizeof kCatalogueText - 1);\n}\n\n";
    out += "std::span<const unsigned char> builtin_icon_png() {\n"
           "    return {reinterpret_cast<const unsigned char*>(kIconPng), sizeof kIconPng - 1};\n}\n\n";
    out += "}  // namespace qv::desktop\n";
    return out;
}

}  // namespace qv::desktop
