// The figures of the built-in model: every worked example, parsed as XML with
// a real parser, checked for the style sheet, its classes, finite
// coordinates and slugs, byte-identical on a second run and on other threads.
#include "worked_examples.hpp"

#include "builtin.hpp"
#include "figure_page_check.hpp"
#include "engine.hpp"
#include "figures.hpp"
#include "figures_svg.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace qv;

namespace {

// Parses the inputs object text and reads it into request entries the way a request body is read.
// The callers pass literal or generated text that they expect to parse.
std::vector<InputEntry> request_inputs_of(std::string_view json) {
    return read_request_inputs(json_parse(json).take());
}

// Plans the figures of one worked example against the built-in model. The optional budget is
// passed through and the other optional arguments are left empty. The clock lambda returns the
// same default-constructed instant on every call, and the tests below rely on this when they
// compare two runs byte for byte.
std::vector<Figure> figures_of(const WorkedExample& e, std::optional<uint64_t> budget = std::nullopt) {
    return plan_figures(builtin_model(), e.key, e.inputs, std::nullopt, budget, std::nullopt, std::nullopt,
                        [] { return MonoInstant{}; });
}

// Collects the class names that the figure style sheet defines. The set starts with qvp, so
// page_fault accepts that class whether or not the sheet has a selector for it.
std::set<std::string> sheet_classes() {
    std::set<std::string> out = {"qvp"};
    const std::string_view sheet = figure_style_sheet();
    // Each rule: selectors ".a,.b" up to "{", then declarations up to "}".
    size_t i = 0;
    // Assumes the sheet is a run of rules with no whitespace between them. Each selector is one
    // leading dot and a name. For example, ".a,.b{...}" yields "a" and then "b".
    while (i < sheet.size()) {
        const size_t open = sheet.find('{', i);
        std::string_view selectors = sheet.substr(i, open - i);
        while (!selectors.empty()) {
            const size_t comma = selectors.find(',');
            // With a comma at position 2 in ".a,.b", substr(1, 1) gives "a". With no comma left,
            // substr(1, npos) takes the rest of the selector.
            out.insert(std::string(selectors.substr(1, comma == std::string_view::npos ? comma : comma - 1)));
            selectors = comma == std::string_view::npos ? std::string_view() : selectors.substr(comma + 1);
        }
        // Skips past the closing brace of this rule's declarations, so the next rule's selectors
        // start there.
        i = sheet.find('}', open) + 1;
    }
    return out;
}

// A handler that does nothing, so libxml2 prints nothing for the malformed pages this check is
// meant to catch.
void swallow_xml_error(void*, const char*, ...) {}

// What is wrong with a page: empty when nothing.
std::string page_fault(const std::string& svg) {
    // The sheet is parsed once, on the first call, and is shared by every later call.
    static const std::set<std::string> classes = sheet_classes();
    // Routes libxml2's generic error messages to the silent handler. A bad page then shows up only
    // in the returned text.
    xmlSetGenericErrorFunc(nullptr, swallow_xml_error);
    // NONET keeps the parser off the network. NOERROR and NOWARNING stop its reports. The size is
    // narrowed to int, as this call takes it.
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "figure.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return "not well-formed XML";
    std::string fault;
    // Walks the elements depth-first with an explicit stack, starting at the root. The loop stops
    // once a fault is found. Within one element, every attribute is still read, so a later fault
    // there replaces an earlier one.
    std::vector<xmlNodePtr> stack = {xmlDocGetRootElement(doc)};
    while (!stack.empty() && fault.empty()) {
        xmlNodePtr node = stack.back();
        stack.pop_back();
        for (xmlNodePtr c = node->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
        }
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            // The attribute's value with entity references substituted. It is freed at once and
            // read as empty when null.
            xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
            const std::string name = reinterpret_cast<const char*>(a->name);
            const std::string value = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            // The whole class value must be one known name. A value that holds two names separated
            // by a space is refused as it stands.
            if (name == "class" && classes.count(value) == 0) fault = "class " + value;
            // Each attribute is also handed by name and value to the shared coordinate check. Any
            // answer that is not empty becomes the fault.
            if (std::string f = figtest::coordinate_fault(name, value); !f.empty()) fault = f;
        }
    }
    // The document is freed before the style-sheet test, which reads only the svg text.
    xmlFreeDoc(doc);
    // Only a page with no structural fault is searched for the exact sheet text inside a style
    // element, with no whitespace around it.
    if (fault.empty() && svg.find(std::string("<style>") + std::string(figure_style_sheet()) + "</style>") ==
                             std::string::npos) {
        fault = "no style sheet";
    }
    return fault;
}

// Turns a capability key into a slug stem. For example, "pe_buck_ccm" becomes "pe-buck-ccm", as in
// the slug "pe-buck-ccm-live-1".
std::string stem_of(std::string key) {
    for (char& c : key) c = c == '_' ? '-' : c;
    return key;
}

TEST(ModelFigures, EveryWorkedExampleGetsWellFormedFigures) {
    const std::vector<WorkedExample> examples = worked_examples();
    // The count pins the worked-example list, so the totals below stay meaningful.
    ASSERT_EQ(examples.size(), 79u);
    std::map<size_t, size_t> per_count;
    for (const WorkedExample& e : examples) {
        const std::vector<Figure> figures = figures_of(e);
        EXPECT_GE(figures.size(), 1u) << e.key;
        EXPECT_LE(figures.size(), 4u) << e.key;
        ++per_count[figures.size()];
        for (size_t i = 0; i < figures.size(); ++i) {
            // Pages are numbered from 1 in the order the planner returns them.
            EXPECT_EQ(figures[i].slug, stem_of(e.key) + "-live-" + std::to_string(i + 1));
            EXPECT_EQ(page_fault(figures[i].svg), "") << e.key << " " << figures[i].slug;
        }
        // A second plan of the same request must give identical svg and captions.
        const std::vector<Figure> again = figures_of(e);
        ASSERT_EQ(again.size(), figures.size()) << e.key;
        for (size_t i = 0; i < figures.size(); ++i) {
            EXPECT_EQ(again[i].svg, figures[i].svg) << e.key;
            EXPECT_EQ(again[i].caption, figures[i].caption) << e.key;
        }
    }
    // Prints the histogram of figure counts, so a change in the totals can be traced.
    for (auto [count, n] : per_count) std::printf("capabilities with %zu figures: %zu\n", count, n);
    // 64 + 15 = 79, so although the bounds above allow one to four figures, every example has two
    // or three.
    EXPECT_EQ(per_count[2], 64u);
    EXPECT_EQ(per_count[3], 15u);
}

TEST(ModelFigures, EveryWorkedExampleFigureIsReadableToThePageEdge) {
    // Text inside the page, units whole, tick labels that differ, finite coordinates.
    size_t pages = 0;
    for (const WorkedExample& e : worked_examples()) {
        for (const Figure& f : figures_of(e)) {
            ++pages;
            for (const std::string& fault : figtest::page_text_faults(f.svg)) ADD_FAILURE() << f.slug << ": " << fault;
        }
    }
    // 64 × 2 + 15 × 3 = 173, which agrees with the histogram of the previous test.
    EXPECT_EQ(pages, 173u);
}

TEST(ModelFigures, NarrowRangesAndSaturatingCurvesGiveReadableAxes) {
    // A tiny inductance (y ticks within 1e-4 of 180), a small displacement
    // angle (ticks near 0.9004), a pulse long enough that the temperature
    // rise saturates (its rise a third of the curve).
    const WorkedExample requests[] = {
        {"pe_half_wave_rl_rectifier",
         request_inputs_of(R"({"Vs": "120 V", "f": "60 Hz", "R": "100 ohm", "L": "1 uH"})")},
        {"pe_power_factor_distortion", request_inputs_of(R"({"THD": 0.483, "phi": "0 deg"})")},
        {"pe_foster_transient_thermal", request_inputs_of(R"({"R": [0.05, 0.1, 0.15], "tau": [0.0001, 0.003, 0.05],
                                                               "P": "500 W", "tp": "1.9 s"})")},
    };
    for (const WorkedExample& e : requests) {
        const std::vector<Figure> figures = figures_of(e);
        EXPECT_GE(figures.size(), 2u) << e.key;
        for (const Figure& f : figures) {
            for (const std::string& fault : figtest::page_text_faults(f.svg)) ADD_FAILURE() << f.slug << ": " << fault;
            // Every point of every curve on the plot area.
            for (size_t at = f.svg.find(" d=\""); at != std::string::npos; at = f.svg.find(" d=\"", at + 1)) {
                const std::string d = f.svg.substr(at + 4, f.svg.find('"', at + 4) - at - 4);
                for (size_t c = d.find(','); c != std::string::npos; c = d.find(',', c + 1)) {
                    // The number after each comma is the y of an x,y pair. stod stops at the
                    // following space or letter. The band 44 to 278 is the vertical extent these
                    // pages give the plot area.
                    const double py = std::stod(d.substr(c + 1));
                    EXPECT_TRUE(py >= 44.0 && py <= 278.0) << f.slug << " y " << py;
                }
            }
        }
    }
}

// The stored SOLVED forms of the model, by capability, each as its key and
// its inputs object.
std::map<std::string, std::vector<JsonValue>> stored_solved_forms() {
    // Forms whose outcome is not the string SOLVED, or whose key or inputs are not a string and an
    // object, are skipped without notice. Forms keep their stored order within each key.
    std::map<std::string, std::vector<JsonValue>> out;
    for (const JsonValue& form : builtin_model().forms) {
        const JsonValue* outcome = json_find(form, "outcome");
        const JsonValue* key = json_find(form, "key");
        const JsonValue* inputs = json_find(form, "inputs");
        if (!outcome || !outcome->is_string() || outcome->text != "SOLVED" || !key || !key->is_string() || !inputs ||
            !inputs->is_object()) {
            continue;
        }
        out[key->text].push_back(*inputs);
    }
    return out;
}

// Every page of the figures of a request through the page checker: one
// failure per fault, naming the capability, the inputs and the page.
size_t check_request_pages(const std::string& key, const std::string& inputs_json) {
    // Unlike figures_of, this plans with no budget. It returns the number of pages whatever faults
    // were found, so callers can total the pages.
    const std::vector<InputEntry> inputs = request_inputs_of(inputs_json);
    const std::vector<Figure> figures = plan_figures(builtin_model(), key, inputs, std::nullopt, std::nullopt,
                                                     std::nullopt, std::nullopt, [] { return MonoInstant{}; });
    for (const Figure& f : figures) {
        for (const std::string& fault : figtest::page_text_faults(f.svg)) {
            ADD_FAILURE() << key << " " << inputs_json << " " << f.slug << ": " << fault;
        }
    }
    return figures.size();
}

TEST(ModelFigures, EveryStoredSolvedFormGivesReadablePages) {
    size_t forms = 0;
    size_t pages = 0;
    for (const auto& [key, inputs] : stored_solved_forms()) {
        for (const JsonValue& form : inputs) {
            ++forms;
            // Each stored inputs object is written back to JSON text, so it takes the same reading
            // path as a request.
            pages += check_request_pages(key, json_write(form));
        }
    }
    std::printf("stored SOLVED forms: %zu, pages: %zu\n", forms, pages);
    // The counts pin both the stored form set and the number of pages it yields.
    EXPECT_EQ(forms, 166u);
    EXPECT_EQ(pages, 366u);
}

// A number as text that reads back as the same double.
std::string round_trip(double x) {
    // 17 significant digits are enough for any double to read back unchanged. For example, 0.1
    // prints as 0.10000000000000001. 32 chars hold the longest such form, with its sign and
    // exponent.
    char out[32];
    std::snprintf(out, sizeof out, "%.17g", x);
    return out;
}

// A random valid-looking request from a stored form: every number scaled by
// a factor of its own (1/4..4, or 1e-6..1e6 when `extreme`), whole numbers
// rounded after a mild scaling, each list of a random length (1..16, within
// the input's own limit) of scaled entries of the stored list, a random
// choice word. The inputs as a JSON object text.
std::string generated_inputs(const Procedure& p, const JsonValue& form, bool extreme, std::mt19937_64& rng) {
    // The factor is log-uniform: exp of a uniform draw in [−span, span]. A draw of 0.5·ln 4 gives
    // a factor of 2. With mild set, the draw stays within 1/4 to 4 even for an extreme request.
    auto factor = [&](bool mild) {
        const double span = mild || !extreme ? std::log(4.0) : std::log(1e6);
        return std::exp(std::uniform_real_distribution<double>(-span, span)(rng));
    };
    std::string json = "{";
    for (const JsonMember& m : form.members) {
        const InputSpec* spec = nullptr;
        for (const InputSpec& s : p.inputs) {
            // Matches the stored member to the input spec by symbol, and the last match wins.
            // Without a spec, the value is treated as a plain number.
            if (s.symbol == m.key) spec = &s;
        }
        // The text is still just "{" before the first member, so every later member is preceded by
        // a comma.
        if (json.size() > 1) json += ", ";
        json_quote_to(json, m.key);
        json += ": ";
        // A choice input ignores its stored value and takes any listed choice with equal chance.
        if (spec && !spec->choices.empty()) {
            json_quote_to(json, spec->choices[std::uniform_int_distribution<size_t>(0, spec->choices.size() - 1)(rng)]);
            continue;
        }
        // A string value keeps its text, such as "24 V". Any other value is written as JSON, such
        // as "[0.05, 0.1]" or "0.483".
        const std::string text = m.value.is_string() ? m.value.text : json_write(m.value);
        const bool integer = spec && spec->type == "integer";
        if (!text.empty() && text.front() == '[') {
            const auto parsed = json_parse(text);
            std::vector<double> entries;
            if (parsed.ok()) {
                for (const JsonValue& v : parsed.value().items) {
                    if (std::optional<double> x = json_number_value(v)) entries.push_back(*x);
                }
            }
            // A list with no numeric items, or text that does not parse, is copied through
            // unchanged.
            if (entries.empty()) {
                json += json_write(m.value);
                continue;
            }
            // The length cap is the smaller of 16 and the input's max_length. max(most, 1) keeps
            // the draw range valid when max_length is 0.
            const uint64_t most = std::min<uint64_t>(16, spec && spec->max_length ? *spec->max_length : 16);
            const size_t n = std::uniform_int_distribution<size_t>(1, std::max<uint64_t>(most, 1))(rng);
            std::string list = "[";
            for (size_t i = 0; i < n; ++i) {
                // Entries are drawn with replacement from the stored list, each scaled by its own
                // factor. They are never rounded, even for an integer input.
                const double x = entries[std::uniform_int_distribution<size_t>(0, entries.size() - 1)(rng)];
                list += (i ? ", " : "") + round_trip(x * factor(false));
            }
            list += "]";
            // A list stored as a string stays a string, so the request reads it back the same way.
            if (m.value.is_string()) {
                json_quote_to(json, list);
            } else {
                json += list;
            }
            continue;
        }
        // A number, alone or before its unit.
        const char* start = text.c_str();
        char* end = nullptr;
        // strtod reads the leading number and leaves end at the unit. For "24 V", end points at "
        // V". Text with no leading number is copied unchanged.
        const double x = std::strtod(start, &end);
        if (end == start) {
            json += json_write(m.value);
            continue;
        }
        // Whole numbers always take the mild factor and are rounded, so a stored 1 can become 0.
        // Other numbers take the full factor.
        const double scaled = integer ? std::round(x * factor(true)) : x * factor(false);
        const std::string number = integer ? std::to_string(static_cast<long long>(scaled)) : round_trip(scaled);
        if (m.value.is_string()) {
            // The unit is reattached, so "24 V" scaled by 2 becomes "48 V".
            json_quote_to(json, number + std::string(end));
        } else {
            json += number;
        }
    }
    return json + "}";
}

// QV_FIGURE_SWEEP requests per capability (24 when unset), from the seed
// QV_FIGURE_SWEEP_SEED (1 when unset): even ones scaled mildly, odd ones
// by up to a million either way; refused requests are passed over.
TEST(ModelFigures, GeneratedRequestsGiveReadablePages) {
    auto env = [](const char* name, uint64_t fallback) {
        const char* v = std::getenv(name);
        // An unset or empty variable gives the fallback. Text with no leading digits reads as 0,
        // which runs no generated requests.
        return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
    };
    const uint64_t per_capability = env("QV_FIGURE_SWEEP", 24);
    const uint64_t seed = env("QV_FIGURE_SWEEP_SEED", 1);
    const Model& model = builtin_model();
    const auto forms = stored_solved_forms();
    size_t solved = 0;
    size_t pages = 0;
    for (const Procedure& p : model.procedures) {
        auto it = forms.find(p.key);
        // Every procedure needs at least one stored SOLVED form to draw from, or the test stops
        // here.
        ASSERT_NE(it, forms.end()) << p.key;
        // Each capability gets its own stream from the seed and its key, so its draws do not
        // depend on the order of the other capabilities. std::hash values differ between standard
        // libraries, so a seed replays only on the same one.
        std::mt19937_64 rng(seed * 1000003u + std::hash<std::string>{}(p.key));
        for (uint64_t k = 0; k < per_capability; ++k) {
            const JsonValue& form = it->second[std::uniform_int_distribution<size_t>(0, it->second.size() - 1)(rng)];
            const std::string inputs = generated_inputs(p, form, k % 2 == 1, rng);
            const std::vector<InputEntry> entries = request_inputs_of(inputs);
            // Only requests that solve are checked. A refused scaled request is not a figure
            // fault.
            if (solve(model, p.key, entries, std::nullopt).outcome != "SOLVED") continue;
            ++solved;
            pages += check_request_pages(p.key, inputs);
        }
    }
    std::printf("generated requests solved: %zu, pages: %zu\n", solved, pages);
    // At least a quarter must solve. For example, 10 procedures at 24 requests each need 60.
    EXPECT_GE(solved, model.procedures.size() * per_capability / 4);
}

// The kind of a figure, read from its title.
std::string kind_of(const Figure& f) {
    // The tests run in order and the first match wins. A title with " over " counts as a heat map
    // only if the page also has a qvp-k circle; otherwise it falls through to the later tests.
    // rfind(s, 0) == 0 tests for a prefix.
    auto has = [&](std::string_view s) { return f.title.find(s) != std::string::npos; };
    if (has(" for each choice of ")) return "choice";
    if (has(" over ") && f.svg.find("<circle class=\"qvp-k\"") != std::string::npos) return "heat map";
    if (has(" varies")) return "sweep";
    if (f.title == "The vectors in the plane") return "vectors";
    if (f.title == "The computed values side by side") return "side by side";
    if (f.caption.rfind("Every entry of ", 0) == 0) return "list entries";
    return "other";
}

TEST(ModelFigures, KindsOfFiguresOverTheModel) {
    std::map<std::string, size_t> kinds;
    std::map<std::string, std::vector<std::string>> titles;
    for (const WorkedExample& e : worked_examples()) {
        for (const Figure& f : figures_of(e)) {
            ++kinds[kind_of(f)];
            titles[e.key].push_back(f.title);
        }
    }
    for (auto [kind, n] : kinds) std::printf("%s: %zu\n", kind.c_str(), n);
    // 156 + 11 + 2 + 2 + 1 + 1 = 173, the page total of the worked examples, which is why no page
    // may be left as "other".
    EXPECT_EQ(kinds["sweep"], 156u);
    EXPECT_EQ(kinds["choice"], 11u);
    EXPECT_EQ(kinds["heat map"], 2u);
    EXPECT_EQ(kinds["list entries"], 2u);
    EXPECT_EQ(kinds["vectors"], 1u);
    EXPECT_EQ(kinds["side by side"], 1u);
    EXPECT_EQ(kinds["other"], 0u);
    EXPECT_EQ(titles["pe_peak_current_mode_slope"][1], "Stable or unstable over Vout and L");
    EXPECT_EQ(titles["pe_parallel_mosfet_sharing"],
              (std::vector<std::string>{"Total conduction loss as total current varies", "The vectors in the plane",
                                        "The computed current in each device, amperes"}));
    EXPECT_EQ(titles["pe_thermal_shared_heatsink"][1], "The computed junction temperature of each device, kelvin");
    for (const std::string& t : titles["pe_bridge_converter"]) EXPECT_EQ(t.find("for each choice"), std::string::npos);
}

TEST(ModelFigures, ChoiceFigureOfTheConversionRatio) {
    const WorkedExample e{"pe_conversion_ratio", request_inputs_of(R"({"topology": "boost", "Vin": "12 V", "D": 0.6})")};
    const std::vector<Figure> figures = figures_of(e);
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[1].caption,
              "Conversion ratio Vout/Vin for every choice of topology, every other input as you entered it "
              "(highlighted: your choice). buck: 0.6; boost: 2.5; buck-boost: 1.5; Cuk: 1.5; SEPIC: 1.5. "
              "Your inputs: topology = boost, Vin = 12 V, D = 0.6.");
}

TEST(ModelFigures, BuckConverterUnderSmallBudgets) {
    const WorkedExample buck{"pe_buck_ccm", request_inputs_of(R"({"Vin": "24 V", "Vout": "5 V", "L": "2.2e-05 H",
                                                                  "fs": "200000 Hz", "Io": "3 A"})")};
    // Budgets 0 to 2 leave only the summary figure. Budget 3 adds one sweep of 3 solutions over
    // 16.8 to 31.2 V, which is 24 V × 0.7 to 24 V × 1.3. Budget 40 gives two sweeps and no
    // summary.
    for (uint64_t budget : {0, 1, 2}) {
        const std::vector<Figure> figures = figures_of(buck, budget);
        ASSERT_EQ(figures.size(), 1u) << budget;
        EXPECT_EQ(figures[0].title, "The computed values side by side");
    }
    std::vector<Figure> three = figures_of(buck, 3);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].caption.rfind("Peak-to-peak inductor ripple as Vin runs from 16.8 to 31.2 V, every other "
                                     "input as you entered it (3 solutions).",
                                     0),
              0u);
    EXPECT_EQ(three[1].title, "The computed values side by side");
    std::vector<Figure> forty = figures_of(buck, 40);
    ASSERT_EQ(forty.size(), 2u);
    EXPECT_EQ(forty[0].title, "Peak-to-peak inductor ripple as input voltage varies");
    EXPECT_EQ(forty[1].title, "Peak-to-peak inductor ripple as inductance varies");
}

TEST(ModelFigures, SameFiguresOnOtherThreads) {
    const std::vector<WorkedExample> examples = worked_examples();
    std::vector<std::vector<Figure>> expected;
    for (const WorkedExample& e : examples) expected.push_back(figures_of(e));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    // Thread t plans the examples t, t + 2 and so on. Threads 0 and 2 both take the even indices
    // and threads 1 and 3 the odd ones, so each example is planned by two threads at once.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < examples.size(); i += 2) {
                const std::vector<Figure> got = figures_of(examples[i]);
                bool same = got.size() == expected[i].size();
                for (size_t k = 0; same && k < got.size(); ++k) same = got[k].svg == expected[i][k].svg;
                // Each thread writes only its own counter. The expected figures were built before
                // any thread started.
                if (!same) ++mismatches[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(ModelFigures, BuckConverterAtItsWorkedExample) {
    // Inputs as the desktop sends them.
    WorkedExample buck{"pe_buck_ccm", request_inputs_of(R"({"Vin": "24 V", "Vout": "5 V", "L": "2.2e-05 H",
                                                            "fs": "200000 Hz", "Io": "3 A"})")};
    const std::vector<Figure> figures = figures_of(buck);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].slug, "pe-buck-ccm-live-1");
    EXPECT_EQ(figures[0].title, "Valley inductor current as load (output) current varies");
    // The sweep runs from 0.25 to 1.75 times Io = 3 A. IL_min = 2.55 matches Io − dIL/2 = 3 −
    // 0.4498.
    EXPECT_EQ(figures[0].caption,
              "Valley inductor current as Io runs from 0.75 to 5.25 A, every other input as you entered it "
              "(41 solutions). Marked: your Io = 3 A gives IL_min = 2.55. Your inputs: Vin = 24 V, Vout = 5 V, "
              "L = 2.2e-05 H, fs = 200000 Hz, Io = 3 A.");
    EXPECT_NE(figures[0].svg.find(">IL_min = 2.55 at Io = 3</text>"), std::string::npos);
    EXPECT_NE(figures[0].svg.find(">Load (output) current (A)</text>"), std::string::npos);
    EXPECT_EQ(figures[1].title, "Peak-to-peak inductor ripple as input voltage varies");
    // 6 to 42 V is 0.25 to 1.75 times Vin. dIL = 0.8996 matches 5 × (1 − 5/24) / (2.2e-5 × 2e5) =
    // 3.958 / 4.4.
    EXPECT_EQ(figures[1].caption.rfind("Peak-to-peak inductor ripple as Vin runs from 6 to 42 V, every other input "
                                       "as you entered it (29 solutions). Marked: your Vin = 24 V gives dIL = 0.8996.",
                                       0),
              0u);
    EXPECT_NE(figures[1].svg.find(">Value (A)</text>"), std::string::npos);
    // Each quantity of the second figure is named by its own text label on the page.
    for (const char* name : {">dIL</text>", ">IL_max</text>", ">IL_min</text>"}) {
        EXPECT_NE(figures[1].svg.find(name), std::string::npos) << name;
    }
    EXPECT_NE(figures[1].svg.find("<path class=\"qvp-c3\""), std::string::npos);
}

}  // namespace
