// Start-up and command line: the texts that name the program, the version
// and usage lines, and the reading of the arguments into the path the
// process takes and the options of the window.
//
// Contents:
//   kAppVersion, product_title, product_title_of,
//   executable_name                                - names and version
//   version_line, usage_line                       - the informational texts
//   LaunchOptions, StartPath, LaunchChoice         - what the arguments ask for
//   read_launch                                    - the argument logic
//   attach_parent_console                          - before any console output
#pragma once

#include "catalogue.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::desktop {

inline constexpr std::string_view kAppVersion = "1.2.0";

// "Quorvel {display}" of the catalogue row of "power_electronics"; the bare
// word "Quorvel" when the catalogue has no such row.
std::string product_title();
// The same for given catalogue rows.
std::string product_title_of(std::span<const IndexModel> rows);

// "quorvel-power-electronics": the usage line's program and the window's
// application id.
std::string executable_name();

// "{title} {version} (model {id})" and a line break.
std::string version_line();

// The usage line and a line break.
std::string usage_line();

// The three start-up options, each the argument that follows the first
// occurrence of its switch, copied unchanged.
struct LaunchOptions {
    std::optional<std::string> open;
    std::optional<std::string> theme;
    std::optional<std::string> ask;
};

enum class StartPath { Version, Help, Selftest, Window };

struct LaunchChoice {
    StartPath path = StartPath::Window;
    LaunchOptions options;  // read only for the window path
};

// The arguments without the program name. "--version"/"-V" anywhere wins,
// then "--help"/"-h", then "--selftest"; otherwise the window with the
// options. Switches match whole arguments exactly; nothing is ever refused.
LaunchChoice read_launch(std::span<const std::string> args);

// Attaches the process to its parent's console before a path prints. The
// platforms this build runs on give every process its parent's standard
// streams, so there is nothing to do; the call marks where it matters.
void attach_parent_console();

}  // namespace qv::desktop
