// Figures of the built-in model at requests whose pages once wrote text over
// text: tick labels as wide as their spacing, y tick labels of many digits
// beside the y-axis label. Every page must read (the page checker finds
// nothing).
#include "builtin.hpp"
#include "figure_page_check.hpp"
#include "figures.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TEST(ReadableFigures, TickLabelsApartAndClearOfTheAxisLabel) {
    struct Case {
        const char* key;
        const char* inputs;
    };
    const Case cases[] = {
        // x tick labels about as wide as their spacing
        {"pe_boost_dcm", R"({"Vin": 7.2902483125752084, "L": 0.00011174052880895828, "fs": 43632.65088005158,
                            "R": 217.0283062376229, "D": 0.6741637708969224})"},
        {"pe_rc_snubber_ringing", R"({"f0": 10773496.739227744, "f1": 4239190.889288409, "Cadd": 1.202454568424636e-12,
                                     "k": 4.128064699032075, "V": 790.9921346257828, "fs": 80756.64283967542})"},
        // outputs flat to their 8th digit, or of labels too wide for the room beside the axis label
        {"pe_dowell_proximity_factor", R"({"h": 3.337663182989806e-05, "f": 807.3546634700557,
                                          "rho": 1.8040396088919853e-08, "m": 2})"},
        {"pe_skin_effect_round_wire", R"({"d": "1.1218009200385795e-06 m", "f": "15364947.294017654 Hz",
                                         "rho": "5.9157489168478491e-08 ohm*m", "length": "0.011028205994985796 m"})"},
        {"pe_llc_resonant_gain", R"({"Lr": "13.232652655635921 H", "Cr": "6.0533127820323369e-09 F",
                                    "Lm": "2.9375737341033283e-07 H", "n": 8, "R": "5.3078827572369445 ohm",
                                    "f": "38428.733213660998 Hz"})"},
    };
    for (const Case& c : cases) {
        const std::vector<InputEntry> inputs = read_request_inputs(json_parse(c.inputs).value());
        const std::vector<Figure> figures = plan_figures(builtin_model(), c.key, inputs, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt, [] { return MonoInstant{}; });
        ASSERT_GE(figures.size(), 1u) << c.key;
        for (const Figure& f : figures) {
            for (const std::string& fault : figtest::page_text_faults(f.svg)) ADD_FAILURE() << f.slug << ": " << fault;
        }
    }
}

}  // namespace
