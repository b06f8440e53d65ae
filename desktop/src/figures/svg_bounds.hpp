// Coordinate bounds of an SVG page before it is rasterised.
//
// A figure page may carry coordinates far outside the page (a curve that
// shoots up near a pole, an axis of 1e300); the rasteriser would spend its
// time or its precision on them. The rewrite clamps every number of the
// coordinate attributes to ±100000 (a number that is not finite becomes 0)
// and clips a path of straight moves and lines that reaches beyond 3000 to
// the 520 × 340 page grown by 4000 on every side. All other text is copied
// byte for byte.
//
// Contents:
//   rewrite_svg_coordinates  - the whole page: scans the attributes
//   clamp_svg_numbers        - one attribute value: the number rule
//   flush_number_token       - one number token of that rule
//   short_decimal_text       - a number with at most two decimals
//   clip_svg_path            - one d attribute: the path rule
#pragma once

#include <string>
#include <string_view>

namespace qv::desktop {

// The page with its coordinate attributes bounded. Never fails.
std::string rewrite_svg_coordinates(std::string_view svg);

// One attribute value with each number token bounded to ±100000.
std::string clamp_svg_numbers(std::string_view value);

// Appends the bounded form of one number token to `out` and empties it.
void flush_number_token(std::string& token, std::string& out);

// x with exactly two decimals, trailing zeros and a trailing "." removed;
// "0" when nothing (or a lone "-") would be left.
std::string short_decimal_text(double x);

// One path value, clipped to the grown page when it is made only of "M" and
// "L" commands and reaches beyond 3000 (a point inside the grown page is
// written as given, a cut end lies on its edge); any other path goes through
// the number rule.
std::string clip_svg_path(std::string_view d);

}  // namespace qv::desktop
