// Start-up and command line.
#include "launch.hpp"

#include "model_table.hpp"

#include <algorithm>

namespace qv::desktop {

std::string product_title() { return product_title_of(index_models()); }

std::string product_title_of(std::span<const IndexModel> rows) {
    for (const IndexModel& m : rows) {
        // The first row with the built-in id decides; its display text follows the word after one
        // space.
        if (m.id == kBuiltinModelId) return "Quorvel " + m.display;
    }
    return "Quorvel";
}

std::string executable_name() { return "quorvel-" + std::string("power-electronics"); }

std::string version_line() {
    // The model id comes from the model table's first row, not from the catalogue.
    return product_title() + " " + std::string(kAppVersion) + " (model " + std::string(builtin_models()[0].id) + ")\n";
}

std::string usage_line() {
    return "usage: " + executable_name() +
           " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version\n";
}

namespace {

// With b empty only a is matched.
bool has_arg(std::span<const std::string> args, std::string_view a, std::string_view b = {}) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& s) { return s == a || (!b.empty() && s == b); });
}

// The argument after the first occurrence of the switch, if any.
std::optional<std::string> option_value(std::span<const std::string> args, std::string_view name) {
    auto it = std::find(args.begin(), args.end(), name);
    // A switch given as the last argument yields nothing; the next argument is taken even if it is
    // itself a switch, so ["--open", "--theme"] gives open "--theme".
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
}

}  // namespace

LaunchChoice read_launch(std::span<const std::string> args) {
    LaunchChoice choice;
    // The order of these tests is the precedence: "--help --version" still takes the version path.
    if (has_arg(args, "--version", "-V")) {
        choice.path = StartPath::Version;
    } else if (has_arg(args, "--help", "-h")) {
        choice.path = StartPath::Help;
    } else if (has_arg(args, "--selftest")) {
        choice.path = StartPath::Selftest;
    } else {
        choice.path = StartPath::Window;
        choice.options.open = option_value(args, "--open");
        choice.options.theme = option_value(args, "--theme");
        choice.options.ask = option_value(args, "--ask");
    }
    return choice;
}

void attach_parent_console() {}

}  // namespace qv::desktop
