/*
 * Runs run_selftest_with on hand-built model rows, writing into string streams, and checks the
 * exit code, the report lines, the last line's summary and the verbose progress on the error
 * stream. One case has a model whose id has no catalogue row. Another adds one procedure that the
 * model's index text does not list, so the run covers fewer capabilities than the model has. Both
 * runs must end in FAIL with exit code 1.
 */
#include "selftest.hpp"

#include "builtin.hpp"
#include "model_table.hpp"
#include "pack.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using qv::desktop::format_fixed;
using qv::desktop::ModelEntry;
using qv::desktop::run_selftest_with;
using qv::desktop::SelftestOptions;
using qv::desktop::selftest_workers;

namespace {

// The built-in model with one more procedure than the index document lists.
const qv::Model& model_with_extra_procedure() {
    // Built once on first call and kept for the program's life, so the row's function pointer can
    // hand out a reference to it.
    static const qv::Model model = [] {
        qv::Model m = qv::builtin_model();
        // The copy keeps every field of the first procedure; only the key changes, to one that the
        // index text does not name.
        qv::Procedure extra = m.procedures.front();
        extra.key = "pe_zz_unlisted";
        m.procedures.push_back(extra);
        return m;
    }();
    return model;
}

std::string last_line(const std::string& text) {
    // Trailing newlines are cut first, then the text after the last remaining newline is taken.
    // For example, "a\nb\n\n" is cut to "a\nb" and gives "b". A text with no newline comes back
    // whole, because npos + 1 wraps to 0.
    std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

}  // namespace

TEST(Selftest, NumbersOfTheReport) {
    EXPECT_EQ(selftest_workers(0), 2u);
    EXPECT_EQ(selftest_workers(4), 4u);
    EXPECT_EQ(selftest_workers(16), 8u);
    // format_fixed rounds to the given count of decimals and pads with zeros: 1234.5678 at 0
    // decimals gives "1235", and 100.0 at 2 gives "100.00".
    EXPECT_EQ(format_fixed(0.0, 1), "0.0");
    EXPECT_EQ(format_fixed(100.0, 2), "100.00");
    EXPECT_EQ(format_fixed(1234.5678, 0), "1235");
}

// A model without a catalogue row runs nothing: that is no pass.
TEST(Selftest, ModelWithoutCatalogueRowFails) {
    // The row's id matches no catalogue record and its index text is empty, so its table line
    // shows zeros and it is reported as not tested.
    const ModelEntry rows[] = {{"other_model", &qv::builtin_model, ""}};
    std::ostringstream out;
    std::ostringstream err;
    SelftestOptions options;
    options.out = &out;
    options.err = &err;
    options.verbose = true;
    // The processor count reaches the summary as threads=3.
    options.processors = 3;
    options.rows = rows;
    EXPECT_EQ(run_selftest_with(options), 1);
    std::string text = out.str();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Quorvel Power Electronics 1.2.0 self-test: 1 models");
    EXPECT_NE(text.find("\nother_model                    0       0        0        0         0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  not tested: other_model: the model has no row in the catalogue\n"), std::string::npos);
    EXPECT_NE(text.find("ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)\n"),
              std::string::npos);
    EXPECT_NE(text.find("MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 "
                        "conditions_with_typeset_math=0 failed=0\n"),
              std::string::npos);
    std::string summary = last_line(text);
    EXPECT_EQ(summary.substr(0, 30), "SUMMARY models=1 capabilities=");
    EXPECT_NE(summary.find(" threads=3 => FAIL"), std::string::npos) << summary;
    // With verbose set, the error stream gets one start line per model and nothing else.
    EXPECT_EQ(err.str(), "start other_model\n");
}

// A model with a capability that its index document does not list: the run
// covers fewer capabilities than the model has, which is no pass either.
TEST(Selftest, CapabilityMissingFromTheIndexFails) {
    // The first built-in row's index text lists the 79 original capabilities, so the extra
    // procedure makes it 79 of 80.
    const ModelEntry rows[] = {{"power_electronics", &model_with_extra_procedure, qv::desktop::builtin_models()[0].index_json}};
    std::ostringstream out;
    SelftestOptions options;
    options.out = &out;
    options.rows = rows;
    EXPECT_EQ(run_selftest_with(options), 1);
    std::string text = out.str();
    EXPECT_NE(text.find("  not tested: power_electronics: 79 of 80 capabilities run\n"), std::string::npos) << text;
    // All 79 listed capabilities solve, yet the summary still fails because one capability went
    // unrun.
    EXPECT_NE(last_line(text).find("capabilities=79 solved=79 not_answered=0 crashed=0"), std::string::npos);
    EXPECT_NE(last_line(text).find("=> FAIL"), std::string::npos);
}
