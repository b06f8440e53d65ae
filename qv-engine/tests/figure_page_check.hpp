// A figure page read as its reader sees it: where every text is drawn and
// how far it reaches, the tick labels of each axis, and every coordinate.
// The figure tests of the engine and of the built-in model check pages with
// it; link the test with libxml2.
//
// Contents:
//   PageText, page_texts             - the texts of a page with their extents
//   finite_number, coordinate_fault  - coordinates that are numbers
//   page_text_faults                 - text past the page, a cut parenthesis,
//                                      a repeated tick label, a coordinate
//                                      that is not a finite number
#pragma once

#include "figures_svg.hpp"
#include "figures_text.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::figtest {

// One text element: its class, its characters, the box it covers on the page
// (from the advance widths of its face, the cap height above and the
// descent below its baseline) and, for a tick label, its axis ('x' or 'y').
struct PageText {
    std::string cls;
    std::string text;
    double left = 0, right = 0, top = 0, bottom = 0;
    char axis = 0;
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

namespace page_check_detail {

inline void swallow(void*, const char*, ...) {}

inline std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

inline double number_or(const std::string& text, double fallback) {
    double x = fallback;
    std::from_chars(text.data(), text.data() + text.size(), x);
    return x;
}

// The face and size of a class as the style sheet gives them; `size` 0 when
// the sheet sets none (the element's own font-size, else the page's 12, applies).
struct ClassFont {
    FigureFace face = FigureFace::Sans;
    double size = 0;
    bool tick = false;  // measured in DejaVu Sans as well: the wider counts
};

inline ClassFont class_font(std::string_view cls) {
    static const std::map<std::string, ClassFont, std::less<>> kFonts = {
        {"qvp-t", {FigureFace::Mono, 14, true}},  {"qvp-l", {FigureFace::Bold, 15}},
        {"qvp-mt", {FigureFace::Mono, 15}},       {"qvp-bt", {FigureFace::Bold, 13}},
        {"qvp-lt", {FigureFace::Sans, 13}},       {"qvp-vt", {FigureFace::Mono, 13}},
        {"qvp-ht", {FigureFace::Mono, 0}},
    };
    auto it = kFonts.find(cls);
    return it == kFonts.end() ? ClassFont{} : it->second;
}

inline xmlNodePtr previous_element(xmlNodePtr node) {
    for (xmlNodePtr p = node->prev; p; p = p->prev) {
        if (p->type == XML_ELEMENT_NODE) return p;
    }
    return nullptr;
}

}  // namespace page_check_detail

// Every text element of the page in document order; empty when the page is
// not well-formed. `faults` (optional) gets each coordinate fault.
inline std::vector<PageText> page_texts(const std::string& svg, std::vector<std::string>* faults = nullptr) {
    using namespace page_check_detail;
    std::vector<PageText> out;
    xmlSetGenericErrorFunc(nullptr, swallow);
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "figure.svg", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        if (faults) faults->push_back("not well-formed XML");
        return out;
    }
    std::vector<xmlNodePtr> stack = {xmlDocGetRootElement(doc)};
    std::vector<xmlNodePtr> texts;
    while (!stack.empty()) {
        xmlNodePtr node = stack.back();
        stack.pop_back();
        // Children pushed last to first, so that texts come in page order.
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr c = node->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) children.push_back(c);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        for (xmlAttrPtr a = node->properties; a && faults; a = a->next) {
            const std::string value = attribute(node, reinterpret_cast<const char*>(a->name));
            std::string fault = coordinate_fault(reinterpret_cast<const char*>(a->name), value);
            if (!fault.empty()) faults->push_back(fault);
        }
        if (std::string_view(reinterpret_cast<const char*>(node->name)) == "text") texts.push_back(node);
    }
    for (xmlNodePtr node : texts) {
        PageText t;
        t.cls = attribute(node, "class");
        xmlChar* content = xmlNodeGetContent(node);
        t.text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        ClassFont font = class_font(t.cls);
        const double size = font.size > 0 ? font.size : number_or(attribute(node, "font-size"), 12.0);
        double width = text_width(t.text, font.face, size);
        if (font.tick) width = std::max(width, text_width(t.text, FigureFace::Sans, size));
        const std::string anchor = attribute(node, "text-anchor");
        const double shift = anchor == "middle" ? width / 2.0 : anchor == "end" ? width : 0.0;
        const double above = 0.73 * size;
        const double below = 0.24 * size;
        const std::string transform = attribute(node, "transform");
        if (transform.empty()) {
            const double x = number_or(attribute(node, "x"), 0.0);
            const double y = number_or(attribute(node, "y"), 0.0);
            t.left = x - shift;
            t.right = x - shift + width;
            t.top = y - above;
            t.bottom = y + below;
        } else {
            // "translate(X,Y) rotate(-90)": the text runs up the page from (X, Y).
            double x = 0;
            double y = 0;
            std::sscanf(transform.c_str(), "translate(%lf,%lf)", &x, &y);
            t.left = x - above;
            t.right = x + below;
            t.top = y + shift - width;
            t.bottom = y + shift;
        }
        xmlNodePtr before = previous_element(node);
        if (t.cls == "qvp-t" && before && attribute(before, "class") == "qvp-g") {
            t.axis = attribute(before, "x1") == attribute(before, "x2") ? 'x' : 'y';
        }
        out.push_back(std::move(t));
    }
    xmlFreeDoc(doc);
    return out;
}

// What keeps a page from being read: a text reaching past the 520 x 340
// page, an axis label that leaves a parenthesis open (a cut unit), two equal
// tick labels on one axis, a coordinate that is not a finite number. Empty
// when nothing.
inline std::vector<std::string> page_text_faults(const std::string& svg) {
    std::vector<std::string> faults;
    const std::vector<PageText> texts = page_texts(svg, &faults);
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
        }
    }
    return faults;
}

}  // namespace qv::figtest
