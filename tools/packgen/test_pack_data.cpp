// The embedded model pack against its source files, and the assembler's checks.
#include "pack.hpp"
#include "pack_text.hpp"
#include "packgen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// The real data directory, supplied by the QV_PACK_DATA_DIR macro at compile time.
const fs::path kDataDir = QV_PACK_DATA_DIR;

// A parse failure records a non-fatal failure naming the path and returns a default JsonValue, so
// the calling test keeps running.
JsonValue read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<JsonValue> v = json_parse(text);
    EXPECT_TRUE(v.ok()) << path;
    return v.ok() ? v.take() : JsonValue{};
}

JsonValue parse_doc() {
    Result<JsonValue> doc = json_parse(builtin_pack_text());
    EXPECT_TRUE(doc.ok());
    return doc.ok() ? doc.take() : JsonValue{};
}

// Every object's keys strictly ascending (bytewise), at every depth.
bool keys_sorted(const JsonValue& v) {
    // Array items and object member values are both searched. Because the order must be strict, a
    // duplicate key also fails: members "a","a" return false.
    for (const JsonValue& item : v.items) {
        if (!keys_sorted(item)) return false;
    }
    for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i > 0 && !(v.members[i - 1].key < v.members[i].key)) return false;
        if (!keys_sorted(v.members[i].value)) return false;
    }
    return true;
}

// Rebuilds the pack from the sources and compares it byte for byte with the embedded text, so any
// edit to the data directory without regenerating fails here.
TEST(PackData, EmbeddedDocumentIsTheAssembledSources) {
    Result<PackSources> sources = read_pack_sources(kDataDir);
    ASSERT_TRUE(sources.ok()) << sources.error().message;
    Result<std::string> doc = assemble_pack(sources.value());
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_TRUE(doc.value() == builtin_pack_text()) << "the embedded pack is out of date";
}

TEST(PackData, DocumentMatchesSourceFiles) {
    JsonValue doc = parse_doc();
    ASSERT_TRUE(doc.is_object());
    // Writing the parsed document back reproduces the embedded text exactly, so that text is in
    // json_write's compact form.
    EXPECT_EQ(json_write(doc), builtin_pack_text());  // compact
    EXPECT_TRUE(keys_sorted(doc));

    // Top-level members: those of model.json, plus kinds, procedures and forms.
    JsonValue top = read_json(kDataDir / "model.json");
    // The three extra members are kinds, procedures and forms, which model.json must not hold
    // itself.
    EXPECT_EQ(doc.members.size(), top.members.size() + 3);
    for (const JsonMember& m : top.members) {
        const JsonValue* got = json_find(doc, m.key);
        ASSERT_NE(got, nullptr) << m.key;
        // The source value is put into the document's member order before the comparison.
        EXPECT_TRUE(json_equal(*got, sort_members(m.value))) << m.key;
    }
    const JsonValue* kinds = json_find(doc, "kinds");
    ASSERT_NE(kinds, nullptr);
    EXPECT_TRUE(json_equal(*kinds, sort_members(read_json(kDataDir / "kinds.json"))));

    // One procedure per file, in key order; forms one file after the other.
    std::vector<fs::path> files;
    // Without a procedures folder there are no files, and the document must then hold an empty
    // procedures array.
    if (fs::is_directory(kDataDir / "procedures")) {
        for (const auto& e : fs::directory_iterator(kDataDir / "procedures")) {
            if (e.path().extension() == ".json") files.push_back(e.path());
        }
    }
    // Sorting by stem gives the assembler's key order, e.g. pe_a.json before pe_b.json.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.stem().string() < b.stem().string(); });
    const JsonValue* procedures = json_find(doc, "procedures");
    const JsonValue* forms = json_find(doc, "forms");
    ASSERT_TRUE(procedures && procedures->is_array());
    ASSERT_TRUE(forms && forms->is_array());
    ASSERT_EQ(procedures->items.size(), files.size());
    // Walks the single flat forms array across all files, in the same order as the procedures.
    std::size_t form_index = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        JsonValue file = read_json(files[i]);
        const JsonValue* record = json_find(file, "procedure");
        ASSERT_NE(record, nullptr) << files[i];
        EXPECT_TRUE(json_equal(procedures->items[i], sort_members(*record))) << files[i];
        // A file without "forms" contributes nothing to the array.
        if (const JsonValue* file_forms = json_find(file, "forms")) {
            for (const JsonValue& f : file_forms->items) {
                // Stops the test before reading past the end when the document holds fewer forms
                // than the files.
                ASSERT_LT(form_index, forms->items.size());
                EXPECT_TRUE(json_equal(forms->items[form_index++], sort_members(f))) << files[i];
            }
        }
    }
    // Every form in the document must come from some file: none left over.
    EXPECT_EQ(form_index, forms->items.size());
}

TEST(PackData, Loads) {
    Result<Model> m = load_model(builtin_pack_text());
    ASSERT_TRUE(m.ok()) << m.error().message;
    const Model& model = m.value();
    EXPECT_EQ(model.model, "power_electronics");
    EXPECT_EQ(model.distribution, "power-electronics-quorvel");
    EXPECT_EQ(model.version, "1.0.0");
    EXPECT_TRUE(model.formulas.empty());
    EXPECT_EQ(model.kinds.size(), read_json(kDataDir / "kinds.json").members.size());
    EXPECT_EQ(model.labels.at("amount of substance"), std::make_pair(std::string("amount"), std::string("plain")));
    // Procedures must be strictly ascending by key, so no key appears twice.
    for (std::size_t i = 1; i < model.procedures.size(); ++i) {
        EXPECT_LT(model.procedures[i - 1].key, model.procedures[i].key);
    }
    // Every kind's unit text is its own SI unit.
    for (const auto& [name, kind] : model.kinds) {
        // Each unit must parse with the kind's own dimension, scale 1 and offset 0, so a unit
        // carrying a factor or an offset fails here.
        Result<units::Unit> u = parse_unit(kind.unit);
        ASSERT_TRUE(u.ok()) << name << ": " << kind.unit;
        EXPECT_TRUE(u.value().dim == kind.dim) << name;
        EXPECT_EQ(u.value().scale, 1.0) << name;
        EXPECT_EQ(u.value().offset, 0.0) << name;
    }
}

// A scratch data directory, removed at the end of the test.
struct ScratchDir {
    // Shared by every instance, so two scratch folders in one test get different paths; the
    // process id keeps concurrently running test processes apart.
    static inline int count = 0;
    fs::path path = fs::temp_directory_path() /
                    ("qv_packgen_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
    // Clears anything left at the same path by an earlier run, then creates procedures/ so that
    // writes into it succeed.
    ScratchDir() {
        fs::remove_all(path);
        fs::create_directories(path / "procedures");
    }
    ~ScratchDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

// The files are written in an order other than key order, and their members are out of key order
// too, to show that the assembler sorts both.
TEST(PackAssembly, OrderAndFailures) {
    ScratchDir dir;
    dir.write("model.json", R"({"version": "2", "relations": [], "model": "m", "labels": {"b": ["x", "y"], "a": ["k", "r"]}})");
    dir.write("kinds.json", R"({"volt": {"unit": "V", "dim": ["1", "2", "-3", "-1"]}})");
    dir.write("procedures/pe_b.json", R"({"procedure": {"key": "pe_b", "native": true}, "forms": [{"q": "b1"}, {"q": "b2"}]})");
    dir.write("procedures/pe_a.json", R"({"forms": [{"q": "a1", "outcome": "SOLVED"}], "procedure": {"name": "A", "key": "pe_a"}})");
    dir.write("procedures/notes.txt", "ignored");
    Result<PackSources> sources = read_pack_sources(dir.path);
    ASSERT_TRUE(sources.ok()) << sources.error().message;
    Result<std::string> doc = assemble_pack(sources.value());
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    // pe_a comes before pe_b even though it was written second. Its single form leads the forms
    // array, with "outcome" sorted before "q". notes.txt is skipped because only .json files are
    // read.
    EXPECT_EQ(doc.value(),
              R"({"forms":[{"outcome":"SOLVED","q":"a1"},{"q":"b1"},{"q":"b2"}],)"
              R"("kinds":{"volt":{"dim":["1","2","-3","-1"],"unit":"V"}},)"
              R"("labels":{"a":["k","r"],"b":["x","y"]},"model":"m",)"
              R"("procedures":[{"key":"pe_a","name":"A"},{"key":"pe_b","native":true}],"relations":[],"version":"2"})");

    // message_end must be the end of the error message; the message must also name the offending
    // file.
    struct Case {
        std::string file;
        std::string text;
        std::string message_end;
    };
    const Case cases[] = {
        {"procedures/pe_c.json", R"({"procedure": {"key": "pe_x"}})", "the procedure's \"key\" differs from the file name"},
        {"procedures/pe_c.json", R"({"procedure": {"key": "pe_c"}, "form": []})", "unknown member \"form\""},
        {"procedures/pe_c.json", R"({"procedure": {"key": "pe_c"}, "forms": {}})", "\"forms\" is not an array"},
        {"procedures/pe_c.json", R"({"forms": []})", "no \"procedure\" object"},
        {"procedures/pe_c.json", "{\"procedure\": {\n}", "incomplete JSON at line 2 column 2"},
        {"procedures/pe_c.json", "[]", "not a JSON object"},
        {"model.json", R"({"relations": [], "kinds": {}})", "\"kinds\" comes from its own source files"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one bad file from affecting the next; model.json and
        // kinds.json are the minimum accepted contents.
        ScratchDir bad;
        bad.write("model.json", R"({"relations": []})");
        bad.write("kinds.json", "{}");
        bad.write(c.file, c.text);
        Result<PackSources> r = read_pack_sources(bad.path);
        ASSERT_FALSE(r.ok()) << c.text;
        const std::string& msg = r.error().message;
        EXPECT_NE(msg.find(c.file), std::string::npos) << msg;
        EXPECT_TRUE(msg.size() >= c.message_end.size() &&
                    msg.compare(msg.size() - c.message_end.size(), c.message_end.size(), c.message_end) == 0)
            << msg;
    }

    // A document the loader refuses stops the assembly.
    ScratchDir broken;
    // Relations as an object still passes read_pack_sources, which checks only the shape of the
    // files; load_model refuses it, and assemble_pack prefixes the loader's message.
    broken.write("model.json", R"({"relations": {}})");
    broken.write("kinds.json", "{}");
    Result<PackSources> s = read_pack_sources(broken.path);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(assemble_pack(s.value()).error().message, "the assembled pack does not load: no relations");
}

TEST(PackAssembly, CppSourceEscapes) {
    std::string src = pack_cpp_source("{\"a\":\"\\u0001 é ?\\\\\"}");
    EXPECT_NE(src.find(R"("{\"a\":\"\\u0001 \303\251 ?\\\\\"}")"), std::string::npos) << src;
    EXPECT_NE(src.find("std::string_view builtin_pack_text()"), std::string::npos);
}

}  // namespace
}  // namespace qv
