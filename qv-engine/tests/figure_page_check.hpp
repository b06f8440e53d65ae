// A figure page read as its reader sees it: where every text is drawn and
// how far it reaches, what is drawn beneath it, the tick labels of each
// axis, the swatches of its legends and every coordinate. The figure tests
// of the engine and of the built-in model check pages with it; link the
// test with libxml2.
//
// Texts are measured with the DejaVu advance widths the figures use
// (`text_width`), from the baseline 0.76 em up and 0.24 em down; colours
// come from the page's own style sheet, drawn on the figure card of the
// light theme (#ffffff) and of the dark one (#1d1c25, with the desktop's
// grey swaps).
//
// Contents:
//   PageText, PageShape, PageScan, scan_page - the texts and filled shapes of a page
//   page_texts                               - the texts of a page with their extents
//   finite_number, coordinate_fault          - coordinates that are numbers
//   significant_digits                       - the digits a number text shows
//   Rgba, read_colour, contrast_ratio        - colours as the reader sees them
//   page_text_faults                         - everything that keeps a page from
//                                              being read (see there)
#pragma once

#include "figures_svg.hpp"
#include "figures_text.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::figtest {

// One text element: its class, its characters, the box it covers on the page
// (from the advance widths of its face, 0.76 em above and 0.24 em below its
// baseline, turned as its transform turns it), its font size, its fill
// colour as written, its place in drawing order and, for a tick label, its
// axis ('x' or 'y').
struct PageText {
    std::string cls;
    std::string text;
    double left = 0, right = 0, top = 0, bottom = 0;
    char axis = 0;
    double size = 12;
    std::string fill;
    double opacity = 1;
    size_t order = 0;
};

// One filled rectangle, circle, path or polygon: its box, the circle's
// centre and radius, the outlines of a path (corner points; a curve counts
// by its end points) with its fill rule, its fill colour and opacity, its
// place in drawing order, and whether it is a legend swatch (a small
// rectangle with a legend text just to its right).
struct PageShape {
    std::string cls;
    bool circle = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    double cx = 0, cy = 0, r = 0;
    std::vector<std::vector<std::pair<double, double>>> outlines;
    bool evenodd = false;
    std::string fill;
    double opacity = 1;
    size_t order = 0;
    bool swatch = false;
    std::string legend;  // the swatch's text
    std::optional<std::array<double, 4>> clip;  // nothing outside it shows
};

// The lines of unfilled frames (class qvp-f rectangles): x1, y1, x2, y2.
using FrameEdge = std::array<double, 4>;

struct PageScan {
    std::vector<PageText> texts;
    std::vector<PageShape> shapes;
    std::vector<FrameEdge> frame_edges;
    std::vector<std::string> faults;  // coordinates that are not numbers, XML that does not read
};

inline bool finite_number(std::string_view text) {
    double x = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    return ec == std::errc() && p == text.data() + text.size() && std::isfinite(x);
}

// What is wrong with a coordinate attribute (position, size, path data,
// transform): empty when every number in it is finite.
inline std::string coordinate_fault(std::string_view name, std::string_view value) {
    static constexpr std::string_view kNumbers[] = {"x",  "y",  "x1",    "y1",     "x2", "y2",
                                                    "cx", "cy", "width", "height", "r"};
    if (std::find(std::begin(kNumbers), std::end(kNumbers), name) != std::end(kNumbers)) {
        return finite_number(value) ? "" : std::string(name) + "=" + std::string(value);
    }
    if (name != "d" && name != "transform") return "";
    const std::string fault = std::string(name) + "=" + std::string(value);
    std::string lower(value);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) return fault;
    // Numbers run between command letters, function names, brackets, commas
    // and blanks; a sign starts a new one unless an exponent letter comes before it.
    std::string number;
    for (char c : std::string(value) + " ") {
        const bool digit = (c >= '0' && c <= '9') || c == '.';
        const bool sign = c == '-' || c == '+';
        const bool exponent = !number.empty() && (number.back() == 'e' || number.back() == 'E');
        if (digit || (sign && exponent) || (!number.empty() && (c == 'e' || c == 'E'))) {
            number.push_back(c);
            continue;
        }
        if (!number.empty() && !finite_number(number)) return fault;
        number.clear();
        if (sign) number.push_back(c);
    }
    return "";
}

// The significant digits a number text shows: "1.00000015" 9, "1.2e+07" 2,
// "-0.0001305" 4, "120000" 2, "0" 1; nothing for a text that is not a
// finite number.
inline std::optional<int> significant_digits(std::string_view text) {
    if (!finite_number(text)) return std::nullopt;
    std::string_view mantissa = text.substr(0, std::min(text.find_first_of("eE"), text.size()));
    if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
    const bool point = mantissa.find('.') != std::string_view::npos;
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    digits.erase(0, first);
    if (!point) digits.erase(digits.find_last_not_of('0') + 1);
    return static_cast<int>(digits.size());
}

// A colour with straight channels 0..255 and alpha 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// "#rgb", "#rrggbb", "#rrggbbaa", "white", "black"; nothing for "none" and
// anything else.
inline std::optional<Rgba> read_colour(std::string_view text) {
    if (text == "white") return Rgba{255, 255, 255, 1};
    if (text == "black") return Rgba{0, 0, 0, 1};
    if (text.empty() || text.front() != '#') return std::nullopt;
    std::string hex(text.substr(1));
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    auto byte = [&](size_t at) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(hex.data() + at, hex.data() + at + 2, v, 16);
        return ec == std::errc() && p == hex.data() + at + 2 ? static_cast<int>(v) : -1;
    };
    Rgba c{static_cast<double>(byte(0)), static_cast<double>(byte(2)), static_cast<double>(byte(4)),
           hex.size() == 8 ? byte(6) / 255.0 : 1.0};
    if (c.r < 0 || c.g < 0 || c.b < 0 || c.a < 0) return std::nullopt;
    return c;
}

// `top` drawn over the opaque colour `under`.
inline Rgba over(const Rgba& top, const Rgba& under) {
    auto mix = [&](double t, double u) { return t * top.a + u * (1 - top.a); };
    return Rgba{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

// The contrast of two opaque colours as readers of text measure it: (L1 +
// 0.05) / (L2 + 0.05) of their relative luminances, the lighter over the darker.
inline double contrast_ratio(const Rgba& a, const Rgba& b) {
    auto luminance = [](const Rgba& c) {
        auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace page_check_detail {

inline void swallow(void*, const char*, ...) {}

inline std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

inline double number_or(std::string_view text, double fallback) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double x = fallback;
    std::from_chars(text.data(), text.data() + text.size(), x);
    return x;
}

inline std::string trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \n\t");
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(" \n\t;") + 1 - first));
}

// Declarations "a:b;c:d" into `into`, later ones winning.
using Style = std::map<std::string, std::string, std::less<>>;

inline void read_declarations(std::string_view text, Style& into) {
    while (!text.empty()) {
        const size_t semi = std::min(text.find(';'), text.size());
        const std::string_view decl = text.substr(0, semi);
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos) into[trimmed(decl.substr(0, colon))] = trimmed(decl.substr(colon + 1));
        text = semi < text.size() ? text.substr(semi + 1) : std::string_view();
    }
}

// The page's style sheet by class: ".a,.b{...}" rules, later rules winning.
inline std::map<std::string, Style, std::less<>> read_sheet(std::string_view sheet) {
    std::map<std::string, Style, std::less<>> out;
    size_t i = 0;
    while (i < sheet.size()) {
        const size_t open = sheet.find('{', i);
        const size_t close = sheet.find('}', open);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        std::string_view selectors = sheet.substr(i, open - i);
        const std::string_view body = sheet.substr(open + 1, close - open - 1);
        while (!selectors.empty()) {
            const size_t comma = std::min(selectors.find(','), selectors.size());
            std::string selector = trimmed(selectors.substr(0, comma));
            if (!selector.empty() && selector.front() == '.') read_declarations(body, out[selector.substr(1)]);
            selectors = comma < selectors.size() ? selectors.substr(comma + 1) : std::string_view();
        }
        i = close + 1;
    }
    return out;
}

// A 2-D affine map: page = (a c e; b d f) · local.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Affine then(const Affine& inner) const {
        return Affine{a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
                      b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    std::pair<double, double> at(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// The transform attribute as one map: translate, rotate (about a point),
// scale and matrix, applied right to left.
inline Affine read_transform(std::string_view text) {
    Affine m;
    while (true) {
        const size_t open = text.find('(');
        const size_t close = text.find(')', open);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        const std::string name = trimmed(text.substr(0, open));
        std::vector<double> args;
        std::string list(text.substr(open + 1, close - open - 1));
        for (char& ch : list) ch = ch == ',' ? ' ' : ch;
        size_t at = 0;
        while (at < list.size()) {
            while (at < list.size() && list[at] == ' ') ++at;
            if (at >= list.size()) break;
            double v = 0;
            auto [p, ec] = std::from_chars(list.data() + at, list.data() + list.size(), v);
            if (ec != std::errc()) break;
            args.push_back(v);
            at = static_cast<size_t>(p - list.data());
        }
        auto arg = [&](size_t k, double fallback) { return k < args.size() ? args[k] : fallback; };
        Affine step;
        if (name == "translate") {
            step.e = arg(0, 0);
            step.f = arg(1, 0);
        } else if (name == "scale") {
            step.a = arg(0, 1);
            step.d = arg(1, step.a);
        } else if (name == "rotate") {
            const double t = arg(0, 0) * M_PI / 180.0;
            const double cx = arg(1, 0), cy = arg(2, 0);
            Affine turn{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
            step = Affine{1, 0, 0, 1, cx, cy}.then(turn).then(Affine{1, 0, 0, 1, -cx, -cy});
        } else if (name == "matrix" && args.size() == 6) {
            step = Affine{args[0], args[1], args[2], args[3], args[4], args[5]};
        }
        m = m.then(step);
        text = text.substr(close + 1);
    }
    return m;
}

// The page box of a local box under a map.
inline std::array<double, 4> mapped_box(const Affine& m, double l, double r, double t, double b) {
    std::array<double, 4> out = {1e300, -1e300, 1e300, -1e300};
    for (auto [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{l, b}, std::pair{r, b}}) {
        auto [px, py] = m.at(x, y);
        out[0] = std::min(out[0], px);
        out[1] = std::max(out[1], px);
        out[2] = std::min(out[2], py);
        out[3] = std::max(out[3], py);
    }
    return out;
}

// The outlines of path data: each subpath's corner points, absolute or
// relative moves, lines (also horizontal and vertical) and the end points
// of curves and arcs.
inline std::vector<std::vector<std::pair<double, double>>> path_outlines(std::string_view d) {
    std::vector<std::vector<std::pair<double, double>>> out;
    std::vector<double> numbers;
    char command = 0;
    double x = 0, y = 0, sx = 0, sy = 0;
    auto flush = [&]() {
        const bool rel = command >= 'a' && command <= 'z';
        const char c = static_cast<char>(rel ? command - 32 : command);
        auto point = [&](double px, double py) {
            x = rel ? x + px : px;
            y = rel ? y + py : py;
            if (out.empty()) out.emplace_back();
            out.back().push_back({x, y});
        };
        const size_t step = c == 'H' || c == 'V' ? 1 : c == 'C' ? 6 : c == 'S' || c == 'Q' ? 4 : c == 'A' ? 7 : 2;
        for (size_t i = 0; c != 'Z' && i + step <= numbers.size(); i += step) {
            if (c == 'M' && i == 0) {
                out.emplace_back();
                point(numbers[0], numbers[1]);
                sx = x;
                sy = y;
            } else if (c == 'H') {
                point(numbers[i], rel ? 0 : y);
            } else if (c == 'V') {
                point(rel ? 0 : x, numbers[i]);
            } else {
                point(numbers[i + step - 2], numbers[i + step - 1]);
            }
        }
        if (c == 'Z') {
            x = sx;
            y = sy;
        }
        numbers.clear();
    };
    size_t i = 0;
    while (i < d.size()) {
        const char c = d[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z' && c != 'e')) {
            flush();
            command = c;
            ++i;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            double v = 0;
            auto [p, ec] = std::from_chars(d.data() + i, d.data() + d.size(), v);
            if (ec != std::errc() || p == d.data() + i) {
                ++i;
                continue;
            }
            numbers.push_back(v);
            i = static_cast<size_t>(p - d.data());
        } else {
            ++i;
        }
    }
    flush();
    return out;
}

// What an element inherits from its ancestors.
struct Inherited {
    Style style;  // inherited properties: fill, font-*, text-anchor
    Affine map;
    double opacity = 1;
    bool hidden = false;  // inside a clip path or definitions: coordinates checked, nothing drawn
    // Inside a group clipped to a rectangle: left, top, right, bottom on the page.
    std::optional<std::array<double, 4>> clip;
};

inline constexpr std::string_view kInheritedProperties[] = {"fill",      "fill-opacity", "font-family",
                                                            "font-size", "font-weight",  "text-anchor"};

}  // namespace page_check_detail

// The texts and filled shapes of the page in drawing order; empty with a
// fault when the page is not well-formed.
inline PageScan scan_page(const std::string& svg) {
    using namespace page_check_detail;
    PageScan scan;
    xmlSetGenericErrorFunc(nullptr, swallow);
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "figure.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        scan.faults.push_back("not well-formed XML");
        return scan;
    }
    std::map<std::string, Style, std::less<>> sheet;
    // The rectangle of each clip path, by its id.
    std::map<std::string, std::array<double, 4>, std::less<>> clip_rects;
    for (std::vector<xmlNodePtr> todo = {xmlDocGetRootElement(doc)}; !todo.empty();) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (xmlNodePtr c = node->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            todo.push_back(c);
            if (std::string_view(reinterpret_cast<const char*>(node->name)) == "clipPath" &&
                std::string_view(reinterpret_cast<const char*>(c->name)) == "rect") {
                const double x = number_or(attribute(c, "x"), 0), y = number_or(attribute(c, "y"), 0);
                clip_rects[attribute(node, "id")] = {x, y, x + number_or(attribute(c, "width"), 0),
                                                     y + number_or(attribute(c, "height"), 0)};
            }
        }
    }
    std::vector<std::pair<xmlNodePtr, Inherited>> stack = {{xmlDocGetRootElement(doc), Inherited{}}};
    stack.back().second.style["fill"] = "black";
    stack.back().second.style["font-size"] = "12";
    size_t order = 0;
    while (!stack.empty()) {
        auto [node, inherited] = std::move(stack.back());
        stack.pop_back();
        const std::string name = reinterpret_cast<const char*>(node->name);
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            const std::string value = attribute(node, reinterpret_cast<const char*>(a->name));
            std::string fault = coordinate_fault(reinterpret_cast<const char*>(a->name), value);
            if (!fault.empty()) scan.faults.push_back(fault);
        }
        if (name == "style") {
            xmlChar* content = xmlNodeGetContent(node);
            sheet = read_sheet(content ? reinterpret_cast<const char*>(content) : "");
            xmlFree(content);
            continue;
        }
        // Children pushed last to first, so that they come in page order.
        auto push_children = [&](const Inherited& with) {
            std::vector<xmlNodePtr> children;
            for (xmlNodePtr c = node->children; c; c = c->next) {
                if (c->type == XML_ELEMENT_NODE) children.push_back(c);
            }
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, with});
        };
        if (inherited.hidden || name == "clipPath" || name == "defs") {
            Inherited hidden;
            hidden.hidden = true;
            push_children(hidden);
            continue;
        }
        // The element's own style: presentation attributes, then its class's
        // rules, then its style attribute.
        Style own;
        for (std::string_view property : {"fill", "fill-opacity", "fill-rule", "opacity", "font-family", "font-size",
                                          "font-weight", "text-anchor"}) {
            std::string v = attribute(node, std::string(property).c_str());
            if (!v.empty()) own[std::string(property)] = v;
        }
        const std::string cls = attribute(node, "class");
        for (size_t at = 0; at < cls.size();) {
            const size_t end = std::min(cls.find(' ', at), cls.size());
            auto rule = sheet.find(std::string_view(cls).substr(at, end - at));
            if (rule != sheet.end()) {
                for (const auto& [k, v] : rule->second) own[k] = v;
            }
            at = end + 1;
        }
        read_declarations(attribute(node, "style"), own);
        Inherited here = inherited;
        for (const auto& [k, v] : own) {
            if (std::find(std::begin(kInheritedProperties), std::end(kInheritedProperties), k) !=
                std::end(kInheritedProperties)) {
                here.style[k] = v;
            }
        }
        here.opacity *= own.count("opacity") ? number_or(own["opacity"], 1) : 1.0;
        if (std::string t = attribute(node, "transform"); !t.empty()) here.map = here.map.then(read_transform(t));
        if (std::string c = attribute(node, "clip-path"); c.rfind("url(#", 0) == 0 && c.back() == ')') {
            auto rect = clip_rects.find(std::string_view(c).substr(5, c.size() - 6));
            if (rect != clip_rects.end()) here.clip = rect->second;
        }
        auto property = [&](std::string_view k) {
            auto it = here.style.find(k);
            return it == here.style.end() ? std::string() : it->second;
        };
        const double fill_opacity = property("fill-opacity").empty() ? 1.0 : number_or(property("fill-opacity"), 1);

        if (name == "text") {
            PageText t;
            t.cls = cls;
            xmlChar* content = xmlNodeGetContent(node);
            t.text = content ? reinterpret_cast<const char*>(content) : "";
            xmlFree(content);
            const double size = number_or(property("font-size"), 12.0);
            const std::string family = property("font-family");
            const std::string weight = property("font-weight");
            const bool mono = family.find("mono") != std::string::npos;
            const bool bold = weight == "bold" || number_or(weight, 400) >= 600;
            const FigureFace face = mono ? FigureFace::Mono : bold ? FigureFace::Bold : FigureFace::Sans;
            double width = text_width(t.text, face, size);
            // Tick labels must fit when a reader without a monospace face
            // shows them in DejaVu Sans, which is wider for digits.
            if (mono && cls == "qvp-t") width = std::max(width, text_width(t.text, FigureFace::Sans, size));
            const std::string anchor = property("text-anchor");
            const double shift = anchor == "middle" ? width / 2.0 : anchor == "end" ? width : 0.0;
            const double x = number_or(attribute(node, "x"), 0.0);
            const double y = number_or(attribute(node, "y"), 0.0);
            const auto box = mapped_box(here.map, x - shift, x - shift + width, y - 0.76 * size, y + 0.24 * size);
            t.left = box[0];
            t.right = box[1];
            t.top = box[2];
            t.bottom = box[3];
            t.size = size;
            t.fill = property("fill");
            t.opacity = here.opacity * fill_opacity;
            t.order = order++;
            xmlNodePtr before = nullptr;
            for (xmlNodePtr p = node->prev; p && !before; p = p->prev) {
                if (p->type == XML_ELEMENT_NODE) before = p;
            }
            if (cls == "qvp-t" && before && attribute(before, "class") == "qvp-g") {
                t.axis = attribute(before, "x1") == attribute(before, "x2") ? 'x' : 'y';
            }
            scan.texts.push_back(std::move(t));
            continue;
        }
        if (name == "path" || name == "polygon") {
            PageShape s;
            s.cls = cls;
            s.fill = property("fill");
            s.opacity = here.opacity * fill_opacity;
            s.order = order++;
            s.clip = here.clip;
            s.evenodd =
                own.count("fill-rule") ? own["fill-rule"] == "evenodd" : attribute(node, "fill-rule") == "evenodd";
            s.outlines = path_outlines(name == "path" ? attribute(node, "d") : "M" + attribute(node, "points") + "Z");
            s.left = s.top = 1e300;
            s.right = s.bottom = -1e300;
            for (auto& outline : s.outlines) {
                for (auto& [px, py] : outline) {
                    std::tie(px, py) = here.map.at(px, py);
                    s.left = std::min(s.left, px);
                    s.right = std::max(s.right, px);
                    s.top = std::min(s.top, py);
                    s.bottom = std::max(s.bottom, py);
                }
            }
            if (read_colour(s.fill) && !s.outlines.empty()) scan.shapes.push_back(std::move(s));
            continue;
        }
        if (name == "rect" || name == "circle") {
            PageShape s;
            s.cls = cls;
            s.circle = name == "circle";
            if (s.circle) {
                auto [cx, cy] = here.map.at(number_or(attribute(node, "cx"), 0), number_or(attribute(node, "cy"), 0));
                s.cx = cx;
                s.cy = cy;
                s.r = number_or(attribute(node, "r"), 0) *
                      std::sqrt(std::abs(here.map.a * here.map.d - here.map.b * here.map.c));
                s.left = cx - s.r;
                s.right = cx + s.r;
                s.top = cy - s.r;
                s.bottom = cy + s.r;
            } else {
                const double x = number_or(attribute(node, "x"), 0), y = number_or(attribute(node, "y"), 0);
                const auto box = mapped_box(here.map, x, x + number_or(attribute(node, "width"), 0), y,
                                            y + number_or(attribute(node, "height"), 0));
                s.left = box[0];
                s.right = box[1];
                s.top = box[2];
                s.bottom = box[3];
            }
            s.fill = property("fill");
            s.opacity = here.opacity * fill_opacity;
            s.order = order++;
            s.clip = here.clip;
            if (!s.circle && cls == "qvp-f") {
                scan.frame_edges.push_back({s.left, s.top, s.right, s.top});
                scan.frame_edges.push_back({s.left, s.bottom, s.right, s.bottom});
                scan.frame_edges.push_back({s.left, s.top, s.left, s.bottom});
                scan.frame_edges.push_back({s.right, s.top, s.right, s.bottom});
            }
            if (read_colour(s.fill)) scan.shapes.push_back(std::move(s));
            continue;
        }
        push_children(here);
    }
    xmlFreeDoc(doc);
    // A legend swatch: a small filled rectangle of a bar or shading class
    // with a legend text starting just to its right on its row.
    for (PageShape& s : scan.shapes) {
        if (s.circle || s.right - s.left > 20 || s.bottom - s.top > 20) continue;
        if (s.cls.rfind("qvp-b", 0) != 0 && s.cls.rfind("qvp-s", 0) != 0) continue;
        for (const PageText& t : scan.texts) {
            if (t.cls == "qvp-lt" && t.left >= s.right && t.left <= s.right + 12 && t.top < s.bottom &&
                t.bottom > s.top) {
                s.swatch = true;
                s.legend = t.text;
            }
        }
    }
    return scan;
}

// Every text element of the page in document order; empty when the page is
// not well-formed. `faults` (optional) gets each coordinate fault.
inline std::vector<PageText> page_texts(const std::string& svg, std::vector<std::string>* faults = nullptr) {
    PageScan scan = scan_page(svg);
    if (faults) faults->insert(faults->end(), scan.faults.begin(), scan.faults.end());
    return std::move(scan.texts);
}

namespace page_check_detail {

// The figure card's colour and the desktop's grey swaps of the dark theme.
struct Theme {
    const char* name;
    Rgba card;
    bool dark;
};

inline constexpr Theme kThemes[] = {{"light", {255, 255, 255, 1}, false}, {"dark", {0x1d, 0x1c, 0x25, 1}, true}};

inline std::optional<Rgba> themed_colour(std::string colour, const Theme& theme) {
    for (char& c : colour) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (theme.dark) {
        static constexpr std::pair<std::string_view, std::string_view> kSwaps[] = {
            {"#85828f", "#b4b1bf"}, {"#7f7c8a", "#b9b6c4"}, {"#8a8794", "#a19eac"}};
        for (auto [from, to] : kSwaps) {
            if (colour.rfind(from, 0) == 0) colour = std::string(to) + colour.substr(from.size());
        }
    }
    return read_colour(colour);
}

inline bool same_colour(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

inline bool covers(const PageShape& s, double x, double y) {
    if (s.clip && (x < (*s.clip)[0] || x > (*s.clip)[2] || y < (*s.clip)[1] || y > (*s.clip)[3])) return false;
    if (s.circle) return (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy) <= s.r * s.r;
    if (x < s.left || x > s.right || y < s.top || y > s.bottom) return false;
    if (s.outlines.empty()) return true;
    // The winding number of the outlines about (x, y), each closed.
    int winding = 0;
    for (const auto& outline : s.outlines) {
        for (size_t i = 0; i < outline.size(); ++i) {
            auto [x1, y1] = outline[i];
            auto [x2, y2] = outline[(i + 1) % outline.size()];
            if ((y1 <= y) == (y2 <= y)) continue;
            const double at = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
            if (at > x) winding += y2 > y1 ? 1 : -1;
        }
    }
    return s.evenodd ? winding % 2 != 0 : winding != 0;
}

// What shows at (x, y) of the shapes drawn before `order`, over the card;
// `cover` gets how much of it the shapes decide (their combined alpha).
// Shapes narrower than `least` (a dot under a line of text) are passed over.
inline Rgba colour_at(const std::vector<PageShape>& shapes, size_t order, double x, double y, const Theme& theme,
                      double* cover = nullptr, double least = 0) {
    Rgba out = theme.card;
    double clear = 1;
    for (const PageShape& s : shapes) {
        if (s.order >= order || !covers(s, x, y)) continue;
        if (std::min(s.right - s.left, s.bottom - s.top) < least) continue;
        std::optional<Rgba> c = themed_colour(s.fill, theme);
        if (!c) continue;
        c->a *= s.opacity;
        out = over(*c, out);
        clear *= 1 - c->a;
    }
    if (cover) *cover = 1 - clear;
    return out;
}

inline std::string hex_of(const Rgba& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::lround(c.r)),
                  static_cast<int>(std::lround(c.g)), static_cast<int>(std::lround(c.b)));
    return out;
}

inline std::string quoted(const PageText& t) {
    char box[96];
    std::snprintf(box, sizeof box, " [%.1f..%.1f, %.1f..%.1f]", t.left, t.right, t.top, t.bottom);
    return t.cls + " '" + t.text + "'" + box;
}

// How far apart two boxes are across and down (negative: they overlap).
inline std::pair<double, double> gaps(double l1, double r1, double t1, double b1, double l2, double r2, double t2,
                                      double b2) {
    return {std::max(l1, l2) - std::min(r1, r2), std::max(t1, t2) - std::min(b1, b2)};
}

}  // namespace page_check_detail

// What keeps a page from being read, each as one line naming the texts:
// - a text reaching past the 520 x 340 page;
// - an axis label that leaves a parenthesis open (a cut unit);
// - two equal tick labels on one axis, a tick label showing more than 8
//   significant digits;
// - two texts whose boxes overlap or come within 1 px of each other, or
//   within 2 px for neighbouring tick labels of one axis;
// - a text over a legend swatch or right up against one, a text run across
//   the line of a frame;
// - a text whose contrast with what is drawn beneath it is below 4.5:1 in
//   either theme, where the page's own shapes, each at least 3/4 of the
//   text's height across, decide at least half of that background and make
//   it other than the card (text on the card keeps the colours the desktop
//   gives the card's texts);
// - a legend swatch over a filled shape that shows through it, so that it
//   is not drawn in its region's colour;
// - a coordinate that is not a finite number.
// Empty when nothing.
inline std::vector<std::string> page_text_faults(const std::string& svg) {
    using namespace page_check_detail;
    PageScan scan = scan_page(svg);
    std::vector<std::string> faults = std::move(scan.faults);
    const std::vector<PageText>& texts = scan.texts;
    std::map<char, std::vector<std::string>> ticks;
    for (const PageText& t : texts) {
        constexpr double kSlack = 1e-9;
        if (t.left < -kSlack || t.right > kPageWidth + kSlack || t.top < -kSlack || t.bottom > kPageHeight + kSlack) {
            char where[96];
            std::snprintf(where, sizeof where, " reaches %.1f..%.1f across, %.1f..%.1f down", t.left, t.right, t.top,
                          t.bottom);
            faults.push_back(t.cls + " '" + t.text + "'" + where);
        }
        const auto opened = std::count(t.text.begin(), t.text.end(), '(');
        if (t.cls == "qvp-l" && opened != std::count(t.text.begin(), t.text.end(), ')')) {
            faults.push_back("cut parenthesis: '" + t.text + "'");
        }
        if (t.axis) {
            std::vector<std::string>& seen = ticks[t.axis];
            if (std::find(seen.begin(), seen.end(), t.text) != seen.end()) {
                faults.push_back(std::string("repeated tick label on the ") + t.axis + " axis: " + t.text);
            }
            seen.push_back(t.text);
            if (std::optional<int> digits = significant_digits(t.text); digits && *digits > 8) {
                faults.push_back(std::string("tick label of ") + std::to_string(*digits) +
                                 " significant digits on the " + t.axis + " axis: " + t.text);
            }
        }
    }
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t\n") == std::string::npos; };
    for (size_t i = 0; i < texts.size(); ++i) {
        const PageText& a = texts[i];
        if (blank(a.text)) continue;
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const PageText& b = texts[j];
            if (blank(b.text)) continue;
            const bool same_axis = a.axis && a.axis == b.axis;
            const double room = same_axis ? 2.0 : 1.0;
            auto [across, down] = gaps(a.left, a.right, a.top, a.bottom, b.left, b.right, b.top, b.bottom);
            if (across < room && down < room) {
                faults.push_back((same_axis ? std::string("tick labels closer than 2 px on the ") + a.axis + " axis: "
                                            : std::string("texts touch: ")) +
                                 quoted(a) + " and " + quoted(b));
            }
        }
    }
    for (const PageText& t : texts) {
        if (blank(t.text)) continue;
        for (const PageShape& s : scan.shapes) {
            if (!s.swatch) continue;
            auto [across, down] = gaps(t.left, t.right, t.top, t.bottom, s.left, s.right, s.top, s.bottom);
            if (across < 1 && down < 1) {
                faults.push_back("text against the swatch of legend entry '" + s.legend + "': " + quoted(t));
            }
        }
        for (const FrameEdge& e : scan.frame_edges) {
            // Across a line a glyph's side bearings keep about 1.5 px of
            // its advance clear of ink.
            const bool vertical = e[0] == e[2];
            const bool crosses = vertical
                                     ? t.left < e[0] - 1.5 && t.right > e[0] + 1.5 && t.bottom > e[1] && t.top < e[3]
                                     : t.top < e[1] - 0.5 && t.bottom > e[1] + 0.5 && t.right > e[0] && t.left < e[2];
            if (crosses) {
                char where[64];
                std::snprintf(where, sizeof where, "%s line at %.1f", vertical ? "vertical" : "horizontal",
                              vertical ? e[0] : e[1]);
                faults.push_back(std::string("text across a frame's ") + where + ": " + quoted(t));
                break;
            }
        }
    }
    // Contrast: at the middle of a text and halfway to each end.
    for (const PageText& t : texts) {
        if (blank(t.text)) continue;
        const bool upright = t.right - t.left >= t.bottom - t.top;
        const double mx = (t.left + t.right) / 2, my = (t.top + t.bottom) / 2;
        const double qx = upright ? (t.right - t.left) / 4 : 0, qy = upright ? 0 : (t.bottom - t.top) / 4;
        for (const Theme& theme : kThemes) {
            std::optional<Rgba> ink = themed_colour(t.fill, theme);
            if (!ink) continue;
            double worst = 1e9;
            Rgba worst_ground;
            for (auto [x, y] : {std::pair{mx, my}, std::pair{mx - qx, my - qy}, std::pair{mx + qx, my + qy}}) {
                double cover = 0;
                const Rgba ground = colour_at(scan.shapes, t.order, x, y, theme, &cover, 0.75 * t.size);
                if (cover < 0.5 || same_colour(ground, theme.card)) continue;
                Rgba seen = *ink;
                seen.a *= t.opacity;
                const double ratio = contrast_ratio(over(seen, ground), ground);
                if (ratio < worst) {
                    worst = ratio;
                    worst_ground = ground;
                }
            }
            if (worst < 4.5) {
                char what[128];
                std::snprintf(what, sizeof what, "contrast %.2f:1 (%s theme, %s on %s): ", worst, theme.name,
                              hex_of(*ink).c_str(), hex_of(worst_ground).c_str());
                faults.push_back(what + quoted(t));
            }
        }
    }
    // A swatch must show its own colour: whatever is drawn beneath it must
    // not show through, in either theme.
    for (const PageShape& s : scan.shapes) {
        if (!s.swatch) continue;
        for (const Theme& theme : kThemes) {
            std::optional<Rgba> own = themed_colour(s.fill, theme);
            if (!own) continue;
            own->a *= s.opacity;
            const Rgba plain = over(*own, theme.card);
            bool differs = false;
            Rgba shown;
            const double inset = 1.5;
            for (auto [x, y] :
                 {std::pair{(s.left + s.right) / 2, (s.top + s.bottom) / 2}, std::pair{s.left + inset, s.top + inset},
                  std::pair{s.right - inset, s.top + inset}, std::pair{s.left + inset, s.bottom - inset},
                  std::pair{s.right - inset, s.bottom - inset}}) {
                const Rgba here = colour_at(scan.shapes, s.order + 1, x, y, theme);
                if (!same_colour(here, plain)) {
                    differs = true;
                    shown = here;
                }
            }
            if (differs) {
                faults.push_back("legend swatch of '" + s.legend + "' shows " + hex_of(shown) + ", its region " +
                                 hex_of(plain) + " (" + theme.name + " theme)");
            }
        }
    }
    return faults;
}

}  // namespace qv::figtest
