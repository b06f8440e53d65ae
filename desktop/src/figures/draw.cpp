// Drawing the figures of a computed request.
#include "draw.hpp"

#include "engine.hpp"
#include "figures.hpp"
#include "lib.hpp"

#include <charconv>
#include <cmath>

namespace qv::desktop {

namespace {

// A request with more inputs than this keeps only the first 64.
constexpr size_t kMaxFigureInputs = 64;

// Returns an empty string when the member is missing or not a string, so callers never handle
// null.
std::string string_member(const JsonValue& object, std::string_view name) {
    const JsonValue* v = json_find(object, name);
    return v != nullptr && v->is_string() ? v->text : std::string();
}

// The planner's figures as the figure answer text: one object per figure,
// keys "slug", "title", "svg", "caption" in this order.
std::string figures_answer_text(const std::vector<Figure>& figures) {
    // Example: one figure with slug "a" and empty other texts gives
    // [{"slug":"a","title":"","svg":"","caption":""}]. Each text is written as a JSON string by
    // json_quote_to.
    std::string out = "[";
    for (size_t i = 0; i < figures.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "{\"slug\":";
        json_quote_to(out, figures[i].slug);
        out += ",\"title\":";
        json_quote_to(out, figures[i].title);
        out += ",\"svg\":";
        json_quote_to(out, figures[i].svg);
        out += ",\"caption\":";
        json_quote_to(out, figures[i].caption);
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace

std::optional<uint64_t> read_figure_budget(const JsonValue* budget) {
    if (budget == nullptr || !budget->is_number()) {
        return std::nullopt;
    }
    std::string_view text = budget->text;
    // A single leading "+" is allowed. "-5", "1e3" and "2.0" all fail the digit check below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    uint64_t value = 0;
    // from_chars reports overflow, so "18446744073709551616" (2^64) gives none instead of
    // wrapping.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> read_figure_ms(const JsonValue* ms) {
    if (ms == nullptr || !ms->is_number()) {
        return std::nullopt;
    }
    InputValue value = input_value_from_json(*ms);
    // An integer input is widened to double; the form check that follows rejects every other kind
    // of input.
    double x = value.form == InputForm::Integer ? static_cast<double>(value.integer) : value.number;
    if (value.form != InputForm::Integer && value.form != InputForm::Number) {
        return std::nullopt;
    }
    // isfinite rejects NaN and infinities; !(x > 0.0) rejects zero and negatives.
    if (!std::isfinite(x) || !(x > 0.0)) {
        return std::nullopt;
    }
    return x;
}

std::vector<FigureImage> draw_figures(ModelAccessor model_accessor, std::string_view request_text, bool dark,
                                      float scale) {
    const Model& model = model_accessor();
    // Defaults to "[]", so a request that does not parse, or is not an object, goes straight to an
    // empty list.
    std::string answer_text = "[]";
    Result<JsonValue> parsed = json_parse(request_text);
    if (parsed.ok() && parsed.value().is_object()) {
        const JsonValue& request = parsed.value();
        std::vector<InputEntry> inputs;
        if (const JsonValue* members = json_find(request, "inputs")) {
            inputs = read_request_inputs(*members);
        }
        if (inputs.size() > kMaxFigureInputs) {
            inputs.resize(kMaxFigureInputs);
        }
        std::optional<uint64_t> budget = read_figure_budget(json_find(request, "budget"));
        std::optional<double> ms = read_figure_ms(json_find(request, "ms"));
        // When an answer is recalled, its answer and cost become the prior solve the planner
        // starts from. `prior` points into `recalled`, which stays alive until plan_figures
        // returns.
        std::optional<RecalledAnswer> recalled = recall_answer(request);
        std::optional<PriorSolve> prior;
        if (recalled) {
            prior = PriorSolve{&recalled->answer, recalled->cost};
        }
        const JsonValue* target_member = json_find(request, "target");
        // A target that is missing or not a string is passed as none.
        std::optional<std::string> target;
        if (target_member != nullptr && target_member->is_string()) {
            target = target_member->text;
        }
        std::vector<Figure> figures =
            plan_figures(model, string_member(request, "key"), inputs, target, budget, ms, prior);
        // The figures become JSON answer text here, and the loop below reads the images back from
        // that text.
        answer_text = figures_answer_text(figures);
        drop_figures(figures);
    }

    std::vector<FigureImage> images;
    Result<JsonValue> list = json_parse(answer_text);
    if (!list.ok() || !list.value().is_array()) {
        return images;
    }
    for (const JsonValue& item : list.value().items) {
        FigureImage image;
        // An item that is not an object still yields an entry with empty texts. Its empty SVG
        // renders nothing, so it keeps its place in the list without an image.
        if (item.is_object()) {
            image.svg = string_member(item, "svg");
            image.slug = string_member(item, "slug");
            image.title = string_member(item, "title");
            image.caption = string_member(item, "caption");
        }
        // The pixels are held as shared and const, so copies of the FigureImage reuse one raster.
        if (std::optional<FigurePixels> pixels = render_figure_svg(image.svg, dark, scale)) {
            image.image = std::make_shared<const FigurePixels>(std::move(*pixels));
        }
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace qv::desktop
