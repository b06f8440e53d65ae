// Start-up: the program's texts, the argument logic and the window icon.
#include "icon.hpp"
#include "launch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::desktop {
namespace {

TEST(DesktopLaunch, NamesVersionAndUsage) {
    // The texts are compared exactly, including the trailing newline on the version and usage
    // lines.
    EXPECT_EQ(product_title(), "Quorvel Power Electronics");
    EXPECT_EQ(executable_name(), "quorvel-power-electronics");
    EXPECT_EQ(version_line(), "Quorvel Power Electronics 1.2.0 (model power_electronics)\n");
    EXPECT_EQ(usage_line(),
              "usage: quorvel-power-electronics [--open <model>/<capability>] [--theme dark|light] "
              "[--ask \"question\"] | --selftest | --version\n");
}

TEST(DesktopLaunch, SwitchPrecedenceAndOptions) {
    using Opt = std::optional<std::string>;
    struct Case {
        std::vector<std::string> args;
        StartPath path;
        Opt open, theme, ask;
    };
    // Version switches (--version, -V) win over help (--help, -h) in either order. Help wins over
    // --selftest, and --selftest wins over the window. Options are filled only on the window path.
    // An option takes the next argument even if it looks like a switch, the first value of a
    // repeated option stays, and an option with no argument left is ignored. Forms with "=", other
    // letter cases and stray words are ignored. An empty value is kept.
    const Case cases[] = {
        {{}, StartPath::Window, {}, {}, {}},
        {{"--help", "--version"}, StartPath::Version, {}, {}, {}},
        {{"--version", "--help"}, StartPath::Version, {}, {}, {}},
        {{"--ask", "q", "-V"}, StartPath::Version, {}, {}, {}},
        {{"--selftest", "--help"}, StartPath::Help, {}, {}, {}},
        {{"-h", "--selftest"}, StartPath::Help, {}, {}, {}},
        {{"--open", "x", "--selftest"}, StartPath::Selftest, {}, {}, {}},
        {{"--open"}, StartPath::Window, {}, {}, {}},
        {{"--open", "--theme", "dark"}, StartPath::Window, "--theme", "dark", {}},
        {{"--theme", "dark", "--theme", "light"}, StartPath::Window, {}, "dark", {}},
        {{"--theme", "dark", "--theme"}, StartPath::Window, {}, "dark", {}},
        {{"-v", "-H", "--version=1", "--help=x", "--open=a/b"}, StartPath::Window, {}, {}, {}},
        {{"stray", "--ask", "  What is D?  ", "--open", "power_electronics/pe_buck_ccm"},
         StartPath::Window, "power_electronics/pe_buck_ccm", {}, "  What is D?  "},
        {{"--ask", "--ask", "--ask"}, StartPath::Window, {}, {}, "--ask"},
        {{"--theme", ""}, StartPath::Window, {}, "", {}},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const std::string& a : c.args) where += "[" + a + "]";
        // where lists the arguments in brackets, so a failing case shows exactly which argument
        // list it came from.
        const LaunchChoice choice = read_launch(c.args);
        EXPECT_EQ(choice.path, c.path) << where;
        EXPECT_EQ(choice.options.open, c.open) << where;
        EXPECT_EQ(choice.options.theme, c.theme) << where;
        EXPECT_EQ(choice.options.ask, c.ask) << where;
    }
}

TEST(DesktopLaunch, WindowIconDecodes) {
    std::optional<IconImage> icon = decode_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
    // The image is 256 by 256 pixels with four bytes (RGBA) each.
    ASSERT_EQ(icon->rgba.size(), 256u * 256u * 4u);
    // Corners outside the rounded square are transparent, the centre is opaque.
    EXPECT_EQ(icon->rgba[3], 0);
    EXPECT_EQ(icon->rgba[(128 * 256 + 128) * 4 + 3], 255);

    const unsigned char not_png[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    // A short buffer the decoder does not accept and an empty span both give no image instead of
    // an error.
    EXPECT_FALSE(decode_png_rgba(not_png).has_value());
    EXPECT_FALSE(decode_png_rgba({}).has_value());
}

}  // namespace
}  // namespace qv::desktop
