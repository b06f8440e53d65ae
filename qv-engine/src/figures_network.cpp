// The network graph: the edges of an "edges" input (or of outputs whose
// name holds "edge") between nodes on an ellipse or at the coordinates of a
// matrix input; nodes the answer names are filled, nodes other inputs name
// are ringed, and a per-node list of numbers can be written under the nodes.
#include "figures_place.hpp"
#include "figures_plots.hpp"

#include "coerce.hpp"
#include "num.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr size_t kMaxEdges = 60;
constexpr size_t kMaxNodes = 32;
constexpr size_t kMaxWeightedEdges = 30;

struct GraphEdge {
    std::string from;
    std::string to;
    std::optional<double> weight;
};

struct EdgeList {
    std::vector<GraphEdge> edges;
    std::string source;
    bool from_input = false;
};

// A JSON string's text, any other value's compact JSON.
std::string edge_end_text(const JsonValue& v) { return v.is_string() ? v.text : json_write(v); }

// Nothing when an output's edge array is malformed (no figure at all).
std::optional<EdgeList> find_edges(const FigureContext& context) {
    EdgeList list;
    for (const InputEntry& entry : context.inputs) {
        const FormInput* form = form_input_of(context, entry.name);
        if (!form || form->type != "edges" || !form->spec) continue;
        Result<CoercedValue> v = coerce_input(*form->spec, entry.value);
        if (!v.ok() || v.value().tag != CoercedTag::Edges) continue;
        const std::vector<Edge>& edges = v.value().edges;
        if (edges.empty()) break;
        for (const Edge& e : edges) {
            list.edges.push_back(GraphEdge{e.from_node, e.to_node,
                                           e.has_weight ? std::optional<double>(e.weight) : std::nullopt});
        }
        list.source = entry.name;
        list.from_input = true;
        return list;
    }
    for (const OutputRow& row : context.rows) {
        if (row.name.find("edge") == std::string::npos || !row.value.is_array()) continue;
        const std::vector<JsonValue>& items = row.value.items;
        for (size_t i = 0; i < items.size() && i < kMaxEdges; ++i) {
            if (!items[i].is_array() || items[i].items.size() < 2) return std::nullopt;
            list.edges.push_back(GraphEdge{edge_end_text(items[i].items[0]), edge_end_text(items[i].items[1]), {}});
        }
        list.source = row.name;
    }
    return list;
}

bool contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

size_t index_of(const std::vector<std::string>& list, std::string_view text) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), text) - list.begin());
}

// The node positions from the last matrix input with one two-entry row per
// node index; nothing when no matrix fits.
std::optional<std::vector<std::pair<double, double>>> matrix_coordinates(const FigureContext& context,
                                                                        const std::vector<std::string>& nodes) {
    std::optional<std::vector<std::pair<double, double>>> found;
    for (const InputEntry& entry : context.inputs) {
        const FormInput* form = form_input_of(context, entry.name);
        if (!form || form->type != "matrix" || !form->spec) continue;
        Result<CoercedValue> v = coerce_input(*form->spec, entry.value);
        if (!v.ok() || v.value().tag != CoercedTag::Matrix) continue;
        const std::vector<std::vector<double>>& m = v.value().matrix;
        if (m.empty() || m.front().size() != 2) continue;
        std::vector<std::pair<double, double>> at;
        for (const std::string& node : nodes) {
            std::optional<uint64_t> k = decimal_to_u64(node);
            if (!k || *k >= m.size()) break;
            at.emplace_back(m[*k][0], m[*k][1]);
        }
        if (at.size() == nodes.size()) found = std::move(at);
    }
    return found;
}

// Page positions of coordinates, one data unit as long across as up (the
// extent of the plane figures).
std::vector<std::pair<double, double>> scaled_positions(const std::vector<std::pair<double, double>>& at) {
    const auto [xa, ya] = plane_axes(at);
    const double x0 = xa.lo, x1 = xa.hi, y0 = ya.lo, y1 = ya.hi;
    std::vector<std::pair<double, double>> out;
    for (const auto& [x, y] : at) {
        double px = 96.0 + 408.0 * (x - x0) / (x1 - x0);
        double py = 278.0 - 234.0 * (y - y0) / (y1 - y0);
        // Differences too large for a double: the axes' own mapping, which
        // takes them from the halves.
        if (!std::isfinite(px) || !std::isfinite(x1 - x0)) px = plot_map(xa, x);
        if (!std::isfinite(py) || !std::isfinite(y1 - y0)) py = plot_map(ya, y);
        out.emplace_back(px, py);
    }
    return out;
}

// An item of an answer list as a node text: a string, or an integer number.
std::optional<std::string> node_text_of(const JsonValue& v) {
    if (v.is_string()) return v.text;
    if (v.is_number()) {
        if (std::optional<int64_t> i = decimal_to_i64(v.text)) return std::to_string(*i);
    }
    return std::nullopt;
}

bool names_a_node(std::string_view name) {
    for (std::string_view word : {"best", "most", "node", "nearest", "farthest"}) {
        if (name.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// The pieces of an input text split at commas, semicolons and blanks.
std::vector<std::string> split_pieces(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',' || text[i] == ';' || text[i] == ' ') {
            std::string_view piece = trim_unicode_space(text.substr(start, i - start));
            if (!piece.empty()) pieces.emplace_back(piece);
            start = i + 1;
        }
    }
    return pieces;
}

// The texts of a graph and the node discs they keep clear of. A text's box
// reaches from its cap height above the baseline to its descent below.
constexpr double kGraphTextSize = 13.0;
constexpr double kTextAbove = 0.76 * kGraphTextSize;
constexpr double kTextBelow = 0.24 * kGraphTextSize;

struct Disc {
    double x = 0, y = 0, r = 0;
};

// A text placed on the page: its anchor point and box.
struct PlacedText {
    TextPlace at;
    double y = 0;
    PlotBox box;
};

PlacedText place_text(double x, double baseline, double width) {
    const LabelSpan span = centred_span(x, width);
    return PlacedText{centred_in_page(x, width), baseline,
                      PlotBox{span.left, baseline - kTextAbove, span.right, baseline + kTextBelow}};
}

// Where the graph's texts may go: inside the page, apart from the texts
// already placed and off every node's disc (a text on a node's fill cannot
// be read).
struct GraphSpace {
    std::vector<Disc> discs;
    std::vector<PlotBox> taken;

    bool clear(const PlotBox& b) const {
        if (b.left < 0.0 || b.right > kPageWidth || b.top < 0.0 || b.bottom > kPageHeight) return false;
        for (const PlotBox& t : taken) {
            if (boxes_meet(b, t, kTextGap)) return false;
        }
        for (const Disc& d : discs) {
            const double nx = std::clamp(d.x, b.left, b.right);
            const double ny = std::clamp(d.y, b.top, b.bottom);
            if (std::hypot(nx - d.x, ny - d.y) < d.r + kTextGap) return false;
        }
        return true;
    }

    // The text at x with its baseline at y when that place is clear.
    std::optional<PlacedText> try_at(double x, double y, double width) {
        PlacedText p = place_text(x, y, width);
        if (!clear(p.box)) return std::nullopt;
        taken.push_back(p.box);
        return p;
    }

    // The text just outside the disc around (x, y) of radius `reach`, in the
    // first of eight directions, tried from the one nearest `angle`, where it
    // is clear.
    std::optional<PlacedText> beside(double x, double y, double reach, double angle, double width) {
        constexpr double kStep = std::numbers::pi / 4.0;
        const double first = std::round(angle / kStep);
        for (int k = 0; k < 8; ++k) {
            const double turn = (k % 2 == 0 ? 1.0 : -1.0) * static_cast<double>((k + 1) / 2);
            const double a = (first + turn) * kStep;
            const double dx = std::cos(a);
            const double dy = std::sin(a);
            // Out from the centre until the box clears the disc.
            const double half_w = width / 2.0;
            const double half_h = (kTextAbove + kTextBelow) / 2.0;
            double t = 0.0;
            double cx = x;
            double cy = y;
            for (; t < 120.0; t += 1.0) {
                cx = x + t * dx;
                cy = y + t * dy;
                const double nx = std::clamp(x, cx - half_w, cx + half_w);
                const double ny = std::clamp(y, cy - half_h, cy + half_h);
                if (std::hypot(nx - x, ny - y) >= reach + kTextGap) break;
            }
            const double baseline = cy + (kTextAbove - kTextBelow) / 2.0;
            const double at_x = std::round(cx * 10.0) / 10.0;
            const double at_y = std::round(baseline * 10.0) / 10.0;
            if (std::optional<PlacedText> p = try_at(at_x, at_y, width)) return p;
        }
        return std::nullopt;
    }
};

// A node's name or value, or an edge's weight, as placed.
void append_placed_text(std::string& body, std::string_view cls, std::string_view text, const PlacedText& p) {
    body += "<text class=\"";
    body += cls;
    body += '"';
    append_attr(body, "x", p.at.x);
    append_attr(body, "y", p.y);
    body += " text-anchor=\"";
    body += p.at.anchor;
    body += "\">";
    body += xml_escape(text);
    body += "</text>";
}

}  // namespace

std::optional<DrawnFigure> draw_network_graph(FigurePlan&, const FigureContext& context) {
    std::optional<EdgeList> found = find_edges(context);
    if (!found || found->edges.empty() || found->edges.size() > kMaxEdges) return std::nullopt;
    const EdgeList& list = *found;
    std::vector<std::string> nodes;
    for (const GraphEdge& e : list.edges) {
        for (const std::string* t : {&e.from, &e.to}) {
            if (!contains(nodes, *t)) nodes.push_back(*t);
        }
    }
    if (nodes.size() > kMaxNodes) return std::nullopt;
    const size_t n = nodes.size();

    std::optional<std::vector<std::pair<double, double>>> coordinates = matrix_coordinates(context, nodes);
    std::vector<std::pair<double, double>> at;
    if (coordinates) {
        at = scaled_positions(*coordinates);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const double a = static_cast<double>(i) * 2.0 * std::numbers::pi / static_cast<double>(n) -
                             std::numbers::pi / 2.0;
            at.emplace_back(300.0 + 136.25 * std::cos(a), 165.0 + 109.0 * std::sin(a));
        }
    }

    std::vector<std::string> filled;
    std::optional<std::string> values_name;
    std::vector<std::string> values;
    for (const OutputRow& row : context.rows) {
        if (row.value.is_array() && !row.value.items.empty() && row.value.items.size() <= 64) {
            const std::vector<JsonValue>& items = row.value.items;
            std::vector<std::optional<std::string>> texts;
            bool all_nodes = true;
            for (const JsonValue& v : items) {
                texts.push_back(node_text_of(v));
                if (!texts.back() || !contains(nodes, *texts.back())) all_nodes = false;
            }
            std::optional<std::vector<double>> numbers = json_finite_numbers(items);
            if (items.size() == n && numbers && !values_name && !all_nodes) {
                values_name = row.name;
                for (double x : *numbers) values.push_back(format_number(x, 3));
            } else if (all_nodes && items.size() < n) {
                for (const std::optional<std::string>& t : texts) {
                    if (!contains(filled, *t)) filled.push_back(*t);
                }
            }
            continue;
        }
        std::optional<std::string> text;
        if (row.value.is_string()) text = row.value.text;
        if (row.value.is_number()) {
            if (std::optional<int64_t> i = decimal_to_i64(row.value.text)) text = std::to_string(*i);
        }
        if (text && contains(nodes, *text) && names_a_node(row.name)) filled.push_back(*text);
    }

    std::vector<std::string> ringed;
    for (const InputEntry& entry : context.inputs) {
        if (entry.name == list.source) continue;
        const FormInput* form = form_input_of(context, entry.name);
        if (!form) continue;
        const std::string text = figure_input_text(entry.value).value_or("");
        std::vector<std::string> pieces;
        if (form->type == "text" || form->type == "integer" || form->type == "vector") {
            pieces = split_pieces(text);
        } else if (form->type == "number") {
            std::string_view whole = trim_unicode_space(text);
            if (!whole.empty()) pieces.emplace_back(whole);
        }
        if (pieces.empty() || pieces.size() >= n) continue;
        if (!std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return contains(nodes, p); })) {
            continue;
        }
        for (const std::string& p : pieces) {
            if (!contains(ringed, p)) ringed.push_back(p);
        }
    }

    std::string body;
    push_headline(body, context.summary);
    const double r = n <= 16 ? 13.0 : 9.0;

    // The texts are placed before anything is written: the node names
    // first, beside their nodes and off every node; then the values under
    // the nodes (else beside them); then the weights at the middle of their
    // edges. A text with no clear place is left out.
    GraphSpace space;
    if (!context.summary.empty()) {
        const double width = text_width(context.summary, FigureFace::Mono, 15.0);
        space.taken.push_back(PlotBox{96.0, 20.0 - 0.76 * 15.0, 96.0 + width, 20.0 + 0.24 * 15.0});
    }
    for (size_t i = 0; i < n; ++i) {
        // A ring's stroke reaches a pixel past its radius.
        const double reach = contains(ringed, nodes[i]) ? r + 6.0 : r;
        space.discs.push_back(Disc{at[i].first, at[i].second, reach});
    }
    double mid_x = 0.0;
    double mid_y = 0.0;
    for (const auto& [x, y] : at) {
        mid_x += x / static_cast<double>(n);
        mid_y += y / static_cast<double>(n);
    }
    std::vector<std::string> names(n);
    std::vector<std::optional<PlacedText>> name_at(n);
    for (size_t i = 0; i < n; ++i) {
        names[i] = shorten_label(nodes[i], 4);
        const auto [x, y] = at[i];
        // Outward from the middle of the nodes; straight up from it when
        // the node is there.
        const double angle =
            std::hypot(x - mid_x, y - mid_y) > 1e-9 ? std::atan2(y - mid_y, x - mid_x) : -std::numbers::pi / 2.0;
        name_at[i] = space.beside(x, y, space.discs[i].r, angle,
                                  text_width(names[i], FigureFace::Bold, kGraphTextSize));
    }
    std::vector<std::optional<PlacedText>> value_at(n);
    if (values_name) {
        for (size_t i = 0; i < n && i < values.size(); ++i) {
            const double width = text_width(values[i], FigureFace::Mono, kGraphTextSize);
            value_at[i] = space.try_at(at[i].first, at[i].second + r + 15.0, width);
            if (!value_at[i]) {
                value_at[i] = space.beside(at[i].first, at[i].second, space.discs[i].r, std::numbers::pi / 2.0, width);
            }
        }
    }
    const bool write_weights = list.edges.size() <= kMaxWeightedEdges;
    bool weights_drawn = false;
    for (const GraphEdge& e : list.edges) {
        const auto [x1, y1] = at[index_of(nodes, e.from)];
        const auto [x2, y2] = at[index_of(nodes, e.to)];
        body += "<line class=\"qvp-k\"";
        append_attr(body, "x1", x1);
        append_attr(body, "y1", y1);
        append_attr(body, "x2", x2);
        append_attr(body, "y2", y2);
        body += "/>";
        if (write_weights && e.weight) {
            const std::string weight = format_number(*e.weight, 4);
            // At the middle of the edge, else further along it, above or below.
            const double width = text_width(weight, FigureFace::Mono, kGraphTextSize);
            std::optional<PlacedText> p;
            for (double t : {0.5, 0.35, 0.65, 0.25, 0.75}) {
                for (double dy : {-4.0, 4.0 + kTextAbove}) {
                    if (!p) p = space.try_at(x1 + t * (x2 - x1) + 4.0, y1 + t * (y2 - y1) + dy, width);
                }
            }
            if (p) {
                append_placed_text(body, "qvp-vt", weight, *p);
                weights_drawn = true;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const auto [x, y] = at[i];
        if (contains(ringed, nodes[i])) {
            body += "<circle class=\"qvp-k\"";
            append_attr(body, "cx", x);
            append_attr(body, "cy", y);
            append_attr(body, "r", r + 5.0);
            body += "/>";
        }
        body += "<circle class=\"";
        body += contains(filled, nodes[i]) ? "qvp-d" : "qvp-d4";
        body += '"';
        append_attr(body, "cx", x);
        append_attr(body, "cy", y);
        body += " r=\"";
        append_plain(body, r);
        body += "\"/>";
        if (name_at[i]) append_placed_text(body, "qvp-bt", names[i], *name_at[i]);
        if (value_at[i]) append_placed_text(body, "qvp-vt", values[i], *value_at[i]);
    }

    DrawnFigure figure;
    figure.body = std::move(body);
    figure.title = list.from_input ? "The network of " + list.source + " (" + std::to_string(n) + " nodes, " +
                                         std::to_string(list.edges.size()) + " edges)"
                                   : "The computed " + list.source + " as a graph";
    // The weights phrase only when the weights are on the figure.
    std::string caption = "The " + std::to_string(list.edges.size()) + " edges as given";
    if (weights_drawn) caption += " (weights written on them)";
    caption += coordinates ? ", drawn at the given coordinates." : ", drawn with the nodes on a circle.";
    if (!filled.empty()) caption += " Filled: nodes named by the answer (" + join_with(filled, ", ") + ").";
    if (!ringed.empty()) caption += " Ringed: nodes named in the inputs (" + join_with(ringed, ", ") + ").";
    if (values_name) caption += " Under each node: its " + *values_name + ".";
    figure.caption = std::move(caption);
    return figure;
}

}  // namespace qv
