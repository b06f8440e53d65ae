// Coordinate bounds of an SVG page: the attribute scan, the number rule and
// the path clipping (Liang–Barsky against the grown page).
#include "svg_bounds.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace qv::desktop {

namespace {

constexpr double kNumberBound = 100000.0;
constexpr double kPathReach = 3000.0;
// The 520 × 340 page grown by 4000 on every side.
constexpr double kClipLeft = -4000.0;
constexpr double kClipRight = 4520.0;
constexpr double kClipTop = -4000.0;
constexpr double kClipBottom = 4340.0;

// A token of digits, ".", signs and exponent letters read as a double; the
// whole token must read (one leading "+" is allowed). Out-of-range values
// read as ±infinity or ±0.
std::optional<double> read_token(std::string_view token) {
    std::string_view body = token;
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
            return std::nullopt;
        }
    }
    if (body.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* first = body.data();
    const char* last = body.data() + body.size();
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ptr != last) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset here: decide by the exponent's sign.
        bool negative = body.front() == '-';
        size_t e = body.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        if (tiny) {
            return negative ? -0.0 : 0.0;
        }
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_coordinate_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"d",  "x",  "y",  "r",  "cx",    "cy",     "x1",    "y1",
                                                  "x2", "y2", "rx", "ry", "width", "height", "points"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

struct PathSegment {
    char command = 0;
    std::vector<double> numbers;
};

void write_point(std::string& out, char command, double x, double y) {
    out += command;
    out += short_decimal_text(x);
    out += ',';
    out += short_decimal_text(y);
    out += ' ';
}

// Liang–Barsky: narrows [t0, t1] by one edge; false when the line is out.
bool clip_edge(double p, double q, double& t0, double& t1) {
    if (p == 0.0) {
        return q >= 0.0;
    }
    double r = q / p;
    if (p < 0.0) {
        if (r > t1) {
            return false;
        }
        t0 = std::max(t0, r);
    } else {
        if (r < t0) {
            return false;
        }
        t1 = std::min(t1, r);
    }
    return t0 <= t1;
}

// The rectangle's edges in the order left, right, top, bottom.
constexpr double kEdges[4] = {kClipLeft, kClipRight, kClipTop, kClipBottom};

// The parameter range of a line kept by the four edges (p[k], q[k] as in
// clip_edge) and the edge that cut each end of it (-1 where none did).
struct KeptRange {
    double t0 = 0.0, t1 = 1.0;
    int start_edge = -1, end_edge = -1;
};

std::optional<KeptRange> clip_range(const double (&p)[4], const double (&q)[4]) {
    KeptRange range;
    for (int k = 0; k < 4; ++k) {
        const double before0 = range.t0;
        const double before1 = range.t1;
        if (!clip_edge(p[k], q[k], range.t0, range.t1)) return std::nullopt;
        if (range.t0 != before0) range.start_edge = k;
        if (range.t1 != before1) range.end_edge = k;
    }
    return range;
}

bool inside_clip(double x, double y) {
    return x >= kClipLeft && x <= kClipRight && y >= kClipTop && y <= kClipBottom;
}

// How far a point lies from the page, for choosing the end a line is
// measured from.
double reach(double x, double y) {
    return std::max(std::fabs(x), std::fabs(y));
}

// The kept part S..E of the line from (px, py) to (qx, qy), both finite.
struct ClippedLine {
    double sx = 0, sy = 0, ex = 0, ey = 0;
};

// Liang–Barsky on the line; nothing when no part of it lies in the rectangle.
std::optional<ClippedLine> clip_line(double px, double py, double qx, double qy) {
    double dx = qx - px;
    double dy = qy - py;
    if (std::isfinite(dx) && std::isfinite(dy)) {
        // The line is measured from its end nearer the page (an end inside
        // the rectangle first): a cut near that end then keeps its digits
        // however far the other end lies, and an end inside is reached at
        // t = 0 or t = 1 and is written exactly as given.
        const bool from_q = !inside_clip(px, py) && (inside_clip(qx, qy) || reach(qx, qy) < reach(px, py));
        const double ax = from_q ? qx : px;
        const double ay = from_q ? qy : py;
        const double bx = from_q ? px : qx;
        const double by = from_q ? py : qy;
        if (from_q) {
            dx = -dx;
            dy = -dy;
        }
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - kClipLeft, kClipRight - ax, ay - kClipTop, kClipBottom - ay};
        const std::optional<KeptRange> range = clip_range(p, q);
        if (!range) return std::nullopt;
        // An end no edge cut is the line's own end; a cut end takes its
        // edge's value exactly. Either is held to the rectangle against the
        // last bit of rounding.
        auto point_at = [&](double t, int edge, double& x, double& y) {
            if (edge < 0) {
                x = t == 0.0 ? ax : bx;
                y = t == 0.0 ? ay : by;
            } else {
                x = edge < 2 ? kEdges[edge] : ax + t * dx;
                y = edge < 2 ? ay + t * dy : kEdges[edge];
            }
            x = std::clamp(x, kClipLeft, kClipRight);
            y = std::clamp(y, kClipTop, kClipBottom);
        };
        ClippedLine line;
        point_at(range->t0, range->start_edge, line.sx, line.sy);
        point_at(range->t1, range->end_edge, line.ex, line.ey);
        if (from_q) {
            std::swap(line.sx, line.ex);
            std::swap(line.sy, line.ey);
        }
        return line;
    }
    // The ends lie so far apart that their difference overflows: the same
    // clip on the line at half scale, where it cannot. Interpolating between
    // ends near the largest doubles leaves no digit near the page, so an end
    // cut by an edge takes that edge's value exactly and the other
    // coordinate is held to the rectangle.
    const double hx = px * 0.5;
    const double hy = py * 0.5;
    dx = qx * 0.5 - hx;
    dy = qy * 0.5 - hy;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {hx - kClipLeft * 0.5, kClipRight * 0.5 - hx, hy - kClipTop * 0.5, kClipBottom * 0.5 - hy};
    const std::optional<KeptRange> range = clip_range(p, q);
    if (!range) return std::nullopt;
    auto point_at = [&](double t, int edge, double& x, double& y) {
        x = std::clamp(2.0 * (hx + t * dx), kClipLeft, kClipRight);
        y = std::clamp(2.0 * (hy + t * dy), kClipTop, kClipBottom);
        if (edge == 0 || edge == 1) x = kEdges[edge];
        if (edge == 2 || edge == 3) y = kEdges[edge];
    };
    ClippedLine line;
    point_at(range->t0, range->start_edge, line.sx, line.sy);
    point_at(range->t1, range->end_edge, line.ex, line.ey);
    return line;
}

}  // namespace

std::string short_decimal_text(double x) {
    char buffer[400];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    std::string text = ec == std::errc() ? std::string(buffer, ptr) : std::string();
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    if (text.empty() || text == "-") {
        return "0";
    }
    return text;
}

void flush_number_token(std::string& token, std::string& out) {
    if (token.empty()) {
        return;
    }
    std::optional<double> value = read_token(token);
    if (!value || std::fabs(*value) <= kNumberBound) {
        out += token;
    } else if (!std::isfinite(*value)) {
        out += '0';
    } else {
        out += short_decimal_text(std::clamp(*value, -kNumberBound, kNumberBound));
    }
    token.clear();
}

std::string clamp_svg_numbers(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::string token;
    for (char c : value) {
        bool joins = false;
        if ((c >= '0' && c <= '9') || c == '.') {
            joins = true;
        } else if (c == '+' || c == '-') {
            joins = token.empty() || token.back() == 'e' || token.back() == 'E';
        } else if (c == 'e' || c == 'E') {
            joins = !token.empty();
        }
        if (joins) {
            token += c;
        } else {
            flush_number_token(token, out);
            out += c;
        }
    }
    flush_number_token(token, out);
    return out;
}

std::string clip_svg_path(std::string_view d) {
    std::vector<PathSegment> segments;
    std::string number;
    bool number_before_command = false;
    bool unreadable = false;
    auto end_number = [&]() {
        if (number.empty()) {
            return;
        }
        std::optional<double> value = read_token(number);
        if (!value) {
            unreadable = true;
        } else if (segments.empty()) {
            number_before_command = true;
        } else {
            segments.back().numbers.push_back(*value);
        }
        number.clear();
    };
    for (char c : d) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter && c != 'e' && c != 'E') {
            end_number();
            segments.push_back(PathSegment{c, {}});
        } else if (c == ' ' || c == ',') {
            end_number();
        } else if (c == '-') {
            if (!number.empty() && number.back() != 'e' && number.back() != 'E') {
                end_number();
            }
            number += c;
        } else {
            number += c;
        }
    }
    end_number();

    bool simple = !unreadable && !number_before_command;
    for (const PathSegment& segment : segments) {
        if ((segment.command != 'M' && segment.command != 'L') || segment.numbers.size() % 2 != 0) {
            simple = false;
        }
    }
    if (!simple) {
        return clamp_svg_numbers(d);
    }
    bool reaches = false;
    for (const PathSegment& segment : segments) {
        for (double v : segment.numbers) {
            if (std::fabs(v) > kPathReach) {
                reaches = true;
            }
        }
    }
    if (segments.empty() || !reaches) {
        return std::string(d);
    }

    std::string out;
    bool have_previous = false;
    double px = 0.0;
    double py = 0.0;
    bool pen_down = false;
    bool have_written = false;
    double wx = 0.0;
    double wy = 0.0;
    for (const PathSegment& segment : segments) {
        for (size_t i = 0; i + 1 < segment.numbers.size(); i += 2) {
            // A number beyond the double range counts as the largest double,
            // so that every clipped point is finite.
            double qx = std::clamp(segment.numbers[i], -DBL_MAX, DBL_MAX);
            double qy = std::clamp(segment.numbers[i + 1], -DBL_MAX, DBL_MAX);
            bool move = (segment.command == 'M' && i == 0) || !have_previous;
            if (move) {
                pen_down = false;
                if (inside_clip(qx, qy)) {
                    write_point(out, 'M', qx, qy);
                    wx = qx;
                    wy = qy;
                    have_written = true;
                    pen_down = true;
                }
            } else {
                if (std::optional<ClippedLine> kept = clip_line(px, py, qx, qy)) {
                    if (!pen_down || !have_written || kept->sx != wx || kept->sy != wy) {
                        write_point(out, 'M', kept->sx, kept->sy);
                    }
                    write_point(out, 'L', kept->ex, kept->ey);
                    wx = kept->ex;
                    wy = kept->ey;
                    have_written = true;
                    pen_down = true;
                }
            }
            px = qx;
            py = qy;
            have_previous = true;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    if (out.empty()) {
        return "M0,0";
    }
    return out;
}

std::string rewrite_svg_coordinates(std::string_view svg) {
    std::string out;
    out.reserve(svg.size());
    size_t copied = 0;
    size_t pos = 0;
    while (true) {
        size_t eq = svg.find("=\"", pos);
        if (eq == std::string_view::npos) {
            break;
        }
        size_t value_start = eq + 2;
        size_t value_end = svg.find('"', value_start);
        if (value_end == std::string_view::npos) {
            break;
        }
        size_t name_start = eq;
        while (name_start > 0 && is_name_char(svg[name_start - 1])) {
            --name_start;
        }
        std::string_view name = svg.substr(name_start, eq - name_start);
        bool rewrite = name_start > 0 && svg[name_start - 1] == ' ' && is_coordinate_name(name);
        if (rewrite) {
            out.append(svg.substr(copied, value_start - copied));
            std::string_view value = svg.substr(value_start, value_end - value_start);
            out += name == "d" ? clip_svg_path(value) : clamp_svg_numbers(value);
            copied = value_end;
        }
        pos = value_end + 1;
    }
    out.append(svg.substr(copied));
    return out;
}

}  // namespace qv::desktop
