// Formula layout: the box model, dispatch by tag, texts, groups, spaces,
// scripts with primes, fractions and roots. See math.hpp.
#include "math.hpp"

#include "math_nodes.hpp"
#include "utf8.hpp"

#include <cmath>

namespace qv {

namespace {

// Characters that reach the capital height, and those that reach below the baseline.
constexpr std::u32string_view kTallChars = U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂";
constexpr std::u32string_view kDeepChars = U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋";
// One-character operators spaced as binary operators (0.22 em, none when unary).
constexpr std::u32string_view kBinaryOps = U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔";

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

bool is_tall(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || contains(kTallChars, c) || unicode_uppercase(c);
}

// The only code point of a text of exactly one, else nothing.
std::optional<char32_t> single_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t i = 0;
    const char32_t c = utf8_decode_at(text, i);
    if (i != text.size()) return std::nullopt;
    return c;
}

// An ASCII letter or an Alphabetic one.
bool is_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || unicode_alphabetic(c); }

// "cos", "sin", "degrees", "Re": at least two characters, each a letter.
bool is_word(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        if (!is_letter(utf8_decode_at(text, i))) return false;
        ++count;
    }
    return count >= 2;
}

// Kinds after which a word earns a thin space, and node tags before which it does.
bool is_atom_kind(std::string_view kind) {
    return kind == "close" || kind == "^_" || kind == "^" || kind == "_" || kind == "a" || kind == "d" ||
           kind == "f" || kind == "g" || kind == "i" || kind == "k" || kind == "n" || kind == "q";
}

// What is spaced like a word: a word, a big or named operator ("L"), and
// either of them with scripts ("sin⁻¹", "∑ with its limits").
bool is_word_like(const JsonValue& node) {
    const std::string_view tag = node_tag(node);
    if (tag == "r") return is_word(text_arg(node, 1));
    if (tag == "L") return true;
    if (tag == "_" || tag == "^" || tag == "^_") {
        const JsonValue* base = node_arg(node, 1);
        return base != nullptr && is_node(*base) && is_word_like(*base);
    }
    return false;
}

// A node a word keeps a thin space from: an atom, or upright text that starts
// with a letter (another word, or a symbol such as "Δ" in "sinh Δ"); never a
// bracket.
bool is_spaced_after_word(const JsonValue& node) {
    if (!is_node(node)) return false;
    const std::string_view tag = node_tag(node);
    if (is_atom_kind(tag)) return true;
    const std::string_view text = text_arg(node, 1);
    if (tag != "r" || text.empty()) return false;
    size_t i = 0;
    return is_letter(utf8_decode_at(text, i));
}

MathBox empty_box(float width) {
    MathBox b;
    b.width = width;
    return b;
}

bool is_prime(std::string_view p) { return p == "′" || p == "″" || p == "‴"; }

// The prime that starts a superscript (["r", p] or a group whose first item is
// one) and what is left of the superscript after it.
struct PrimeSplit {
    std::string_view prime;
    std::optional<JsonValue> rest;  // group of the remaining items, when any
};

std::optional<PrimeSplit> split_prime(const JsonValue* sup) {
    if (sup == nullptr || !is_node(*sup)) return std::nullopt;
    const std::string_view tag = node_tag(*sup);
    if (tag == "r") {
        const std::string_view p = text_arg(*sup, 1);
        if (is_prime(p)) return PrimeSplit{p, std::nullopt};
        return std::nullopt;
    }
    if (tag != "g") return std::nullopt;
    const JsonValue* list = node_arg(*sup, 1);
    if (list == nullptr || !list->is_array() || list->items.empty()) return std::nullopt;
    const JsonValue& first = list->items.front();
    if (!is_node(first) || node_tag(first) != "r" || !is_prime(text_arg(first, 1))) return std::nullopt;
    PrimeSplit split{text_arg(first, 1), std::nullopt};
    if (list->items.size() > 1) {
        split.rest = group_node(std::vector<JsonValue>(list->items.begin() + 1, list->items.end()));
    }
    return split;
}

}  // namespace

MathStyle script_style(MathStyle style) {
    return {std::fmax(0.71f * style.size, 0.5f * style.base_size), style.base_size, false};
}

void place_box(MathBox& target, MathBox&& source, float dx, float dy) {
    const ImVec2 d(dx, dy);
    auto shift = [&](ImVec2 p) { return ImVec2(p.x + d.x, p.y + d.y); };
    for (MathItem& item : source.items) {
        std::visit(
            [&](auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, MathText>) {
                    it.pos = shift(it.pos);
                } else if constexpr (std::is_same_v<T, MathRule>) {
                    it.min = shift(it.min);
                    it.max = shift(it.max);
                } else if constexpr (std::is_same_v<T, MathPolyline>) {
                    for (ImVec2& p : it.points) p = shift(p);
                } else {
                    it.centre = shift(it.centre);
                }
            },
            item);
        target.items.push_back(std::move(item));
    }
    // A measure that is not a number leaves the target's as it was.
    const float a = source.ascent - dy;
    const float b = source.descent + dy;
    if (!std::isnan(a)) target.ascent = std::fmax(target.ascent, a);
    if (!std::isnan(b)) target.descent = std::fmax(target.descent, b);
}

void push_item(MathBox& box, MathItem item) { box.items.push_back(std::move(item)); }

JsonValue group_node(std::vector<JsonValue> nodes) {
    std::vector<JsonValue> items;
    items.reserve(2);
    items.push_back(json_string("g"));
    items.push_back(json_array(std::move(nodes)));
    return json_array(std::move(items));
}

MathBox layout_text_run(const MathFonts& fonts, std::string_view text, MathFace face, float size, ImU32 colour) {
    MathBox box;
    const float b = text.empty() ? 0.93f * size : fonts.baseline(fonts.self, face, size, text);
    box.width = text.empty() ? 0.0f : fonts.text_width(fonts.self, face, size, text);
    bool tall = false;
    bool deep = false;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = utf8_decode_at(text, i);
        tall = tall || is_tall(c);
        deep = deep || contains(kDeepChars, c);
    }
    box.ascent = (tall ? 0.74f : 0.54f) * size;
    box.descent = (deep ? 0.22f : 0.02f) * size;
    if (!text.empty() && fonts.overhang != nullptr) {
        const MathOverhang o = fonts.overhang(fonts.self, face, size, text);
        box.overhang = {std::fmax(o.left, 0.0f), std::fmax(o.right, 0.0f)};
    }
    MathText item;
    item.pos = ImVec2(0.0f, -b);
    item.text = std::string(text);
    item.font = fonts.font != nullptr ? fonts.font(fonts.self, face) : nullptr;
    item.size = size;
    item.colour = colour;
    box.items.emplace_back(std::move(item));
    return box;
}

MathBox layout_node(const MathEnv& env, const JsonValue* node, MathStyle style) {
    if (node == nullptr || !is_node(*node)) return MathBox{};
    const JsonValue& n = *node;
    const std::string_view tag = node_tag(n);
    const float s = style.size;

    if (tag == "g") {
        const JsonValue* list = node_arg(n, 1);
        if (list == nullptr || !list->is_array()) return layout_row(env, {}, style);
        return layout_row(env, list->items, style);
    }
    if (tag == "i") {
        const std::string_view text = text_arg(n, 1);
        MathBox box = layout_text_run(env.fonts, text, MathFace::MathIt, s, env.colour);
        box.italic_single = char_count(text) == 1;
        return box;
    }
    if (tag == "k") return layout_text_run(env.fonts, text_arg(n, 1), MathFace::MathBf, s, env.colour);
    if (tag == "n" || tag == "o" || tag == "p" || tag == "r") {
        return layout_text_run(env.fonts, text_arg(n, 1), MathFace::Math, s, env.colour);
    }
    if (tag == "t") return layout_text_run(env.fonts, text_arg(n, 1), MathFace::Prose, 0.94f * s, env.prose_colour);
    if (tag == "s") {
        double v = 0.0;
        const JsonValue* em = node_arg(n, 1);
        if (em != nullptr && em->is_number()) {
            const std::optional<double> d = decimal_to_f64(em->text);
            if (d && std::isfinite(*d)) v = *d;
        }
        return empty_box(static_cast<float>(v) * s);
    }
    if (tag == "_") return layout_scripts(env, node_arg(n, 1), node_arg(n, 2), nullptr, style);
    if (tag == "^") return layout_scripts(env, node_arg(n, 1), nullptr, node_arg(n, 2), style);
    if (tag == "^_") return layout_scripts(env, node_arg(n, 1), node_arg(n, 2), node_arg(n, 3), style);
    if (tag == "f") {
        // A third argument whose number text reads as the integer 0 removes the bar.
        const JsonValue* third = node_arg(n, 3);
        const bool no_bar = third != nullptr && third->is_number() && decimal_to_i64(third->text) == int64_t{0};
        return layout_fraction(env, node_arg(n, 1), node_arg(n, 2), !no_bar, style);
    }
    if (tag == "q") return layout_root(env, node_arg(n, 1), node_arg(n, 2), style);
    if (tag == "d") {
        MathBox body = layout_node(env, node_arg(n, 3), style);
        return layout_delimited(env.fonts, env.colour, text_arg(n, 1), text_arg(n, 2), std::move(body), s);
    }
    if (tag == "a") return layout_accent(env, text_arg(n, 1), node_arg(n, 2), style);
    if (tag == "L") {
        return layout_big_operator(env, text_arg(n, 1), non_null(node_arg(n, 2)), non_null(node_arg(n, 3)), style);
    }
    if (tag == "m") {
        const JsonValue* rows = node_arg(n, 1);
        const JsonValue* align = node_arg(n, 4);
        static const JsonValue kNoRows = json_array();
        return layout_matrix(env, rows != nullptr ? *rows : kNoRows, text_arg(n, 2), text_arg(n, 3),
                             align != nullptr && align->is_string() ? std::string_view(align->text) : "c", s,
                             style.base_size);
    }
    return MathBox{};
}

MathBox layout_row(const MathEnv& env, std::span<const JsonValue> nodes, MathStyle style) {
    const float w = style.size;
    const bool full = w >= 0.99f * style.base_size || style.display;
    const float thin = 0.2f * w;
    // At full size a comma mostly parts two formulas ("a = b, c = d") and
    // takes a word's space; in scripts it parts indices ("L,max").
    const float after_punct = (full ? 0.3f : 0.17f) * w;

    MathBox row;
    float x = 0.0f;
    float overhang = 0.0f;  // past the item placed last: the next item clears it
    bool spaced = false;    // a word's thin space follows the item placed last
    std::string_view prev;  // empty: no item yet
    for (size_t i = 0; i < nodes.size(); ++i) {
        const JsonValue& item = nodes[i];
        if (!is_node(item)) continue;
        x += overhang;
        const std::string_view tag = node_tag(item);
        const std::string_view text = text_arg(item, 1);
        if (tag == "o") {
            const bool unary = prev.empty() || prev == "open" || prev == "o" || prev == "p" || prev == "s";
            const std::optional<char32_t> c = single_char(text);
            float k = 0.28f;
            if (c && contains(kBinaryOps, *c)) k = unary ? 0.0f : 0.22f;
            float f = k * w;
            if (!full) f *= 0.6f;
            MathBox op = layout_text_run(env.fonts, text, MathFace::Math, w, env.colour);
            const float op_width = op.width;
            overhang = op.overhang.right;
            if (x == 0.0f && f == 0.0f) row.overhang.left = op.overhang.left;
            place_box(row, std::move(op), x + f, 0.0f);
            x += f + op_width + f;
            prev = "o";
            spaced = false;
            continue;
        }
        const bool word = is_word_like(item);
        if (word && is_atom_kind(prev) && !spaced) x += thin;
        MathBox box = layout_node(env, &item, style);
        // A subscript sits low at the right, where a slanted letter's foot
        // (the tail of an f) reaches back: keep them apart.
        if (prev == "_" || prev == "^_") x += box.overhang.left;
        if (x == 0.0f) row.overhang.left = box.overhang.left;
        const float box_width = box.width;
        overhang = box.overhang.right;
        place_box(row, std::move(box), x, 0.0f);
        x += box_width;
        if (tag == "p") x += after_punct;
        spaced = word && i + 1 < nodes.size() && is_spaced_after_word(nodes[i + 1]);
        if (spaced) x += thin;
        if (tag == "r" && (text == "(" || text == "[" || text == "{")) {
            prev = "open";
        } else if (tag == "r" && (text == ")" || text == "]" || text == "}")) {
            prev = "close";
        } else {
            prev = tag;
        }
    }
    row.width = x;
    row.italic_single = false;
    row.overhang.right = overhang;
    return row;
}

MathBox layout_scripts(const MathEnv& env, const JsonValue* base, const JsonValue* sub, const JsonValue* sup,
                       MathStyle style) {
    if (base != nullptr && is_node(*base) && node_tag(*base) == "L") {
        return layout_big_operator(env, text_arg(*base, 1), sub, sup, style);
    }
    const float s = style.size;
    MathBox out;
    MathBox base_box = layout_node(env, base, style);
    float w_base = base_box.width;
    bool italic = base_box.italic_single;
    const float base_ascent = base_box.ascent;
    const float base_descent = base_box.descent;
    float ink_right = w_base + base_box.overhang.right;  // rightmost ink of the base (and prime)
    out.overhang.left = base_box.overhang.left;
    place_box(out, std::move(base_box), 0.0f, 0.0f);

    // Primes at the start of the superscript sit right after the base's ink.
    std::optional<JsonValue> rest_of_sup;
    if (std::optional<PrimeSplit> split = split_prime(sup)) {
        MathBox prime = layout_text_run(env.fonts, split->prime, MathFace::Math, 0.92f * s, env.colour);
        const float px = ink_right + 0.04f * s;
        const float prime_width = prime.width;
        ink_right = px + prime_width + prime.overhang.right;
        place_box(out, std::move(prime), px, -0.06f * s);
        w_base = px + prime_width;
        rest_of_sup = std::move(split->rest);
        sup = rest_of_sup ? &*rest_of_sup : nullptr;
        italic = false;
        if (sub == nullptr && sup == nullptr) {
            out.width = w_base;
            out.italic_single = false;
            out.overhang.right = ink_right - w_base;
            return out;
        }
    }

    const MathStyle ss = script_style(style);
    std::optional<MathBox> sup_box;
    std::optional<MathBox> sub_box;
    if (sup != nullptr) sup_box = layout_node(env, sup, ss);
    if (sub != nullptr) sub_box = layout_node(env, sub, ss);

    float u = 0.0f;
    if (sup_box) u = std::fmax(std::fmax(0.42f * s, base_ascent - 0.3f * s), sup_box->descent + 0.25f * s);
    float shift = 0.0f;
    if (sub_box) {
        const float r = std::fmax(std::fmax(0.18f * s, base_descent + 0.06f * s), sub_box->ascent - 0.55f * s);
        shift = r;
        if (sup_box) {
            const float v = std::fmax(r, 0.25f * s);
            const float gap = (u - sup_box->descent) - (sub_box->ascent - v);
            shift = gap < 0.12f * s ? v + (0.12f * s - gap) : v;
        }
    }

    // The scripts' widths count their ink, so that the space after them
    // parts a subscript f from the letter that follows.
    const float sup_kern = (italic ? 0.06f : 0.02f) * s;
    float n = 0.0f;
    if (sup_box) {
        n = std::fmax(n, sup_kern + sup_box->width + sup_box->overhang.right);
        place_box(out, std::move(*sup_box), w_base + sup_kern, -u);
    }
    if (sub_box) {
        n = std::fmax(n, 0.02f * s + sub_box->width + sub_box->overhang.right);
        place_box(out, std::move(*sub_box), w_base + 0.02f * s, shift);
    }
    out.width = w_base + n + 0.04f * s;
    out.italic_single = false;
    out.overhang.right = std::fmax(ink_right - out.width, 0.0f);
    return out;
}

MathBox layout_fraction(const MathEnv& env, const JsonValue* num, const JsonValue* den, bool bar, MathStyle style) {
    const float s = style.size;
    const MathStyle parts = style.display ? MathStyle{s, style.base_size, false} : script_style(style);
    MathBox nb = layout_node(env, num, parts);
    MathBox db = layout_node(env, den, parts);
    const float wn = nb.width;
    const float wd = db.width;

    const float t = std::fmax(0.055f * s, 1.0f);
    const float h = t / 2.0f;
    const float gap = (style.display ? 0.16f : 0.1f) * s;
    const float pad = 0.12f * s;
    const float axis = 0.3f * s;
    const float w = 2.0f * pad + std::fmax(wn, wd);

    MathBox out;
    const float num_y = -(axis + h + gap + nb.descent);
    const float den_y = gap + h - axis + db.ascent;
    place_box(out, std::move(nb), (w - wn) / 2.0f, num_y);
    place_box(out, std::move(db), (w - wd) / 2.0f, den_y);
    if (bar) push_item(out, MathRule{ImVec2(pad / 2.0f, -axis - h), ImVec2(w - pad / 2.0f, h - axis)});
    out.width = w;
    out.italic_single = false;
    return out;
}

MathBox layout_root(const MathEnv& env, const JsonValue* radicand, const JsonValue* index, MathStyle style) {
    const float s = style.size;
    const float b = style.base_size;
    // The sign starts a little right of the box's edge, so that its stroke
    // clears the letter before it (the R of "R√x").
    const float lead = 0.08f * s;
    MathBox rb = layout_node(env, radicand, style);
    const float wr = rb.width;
    const float u = 0.62f * s;
    const float d = rb.ascent + 0.16f * s;
    const float v = rb.descent + 0.04f * s;

    MathBox out;
    float g = 0.0f;
    if (index != nullptr) {
        // The script rule applied twice.
        const MathStyle is{std::fmax(0.71f * std::fmax(0.71f * s, 0.5f * b), 0.5f * b), b, false};
        MathBox ib = layout_node(env, index, is);
        const float iw = ib.width;
        const float iy = -(0.1f * s + 0.15f * d + ib.descent);
        place_box(out, std::move(ib), lead, iy);
        g = std::fmax(iw - 0.35f * u, 0.0f);
    }
    g += lead;
    const float stroke = std::fmax(0.06f * s, 1.0f);
    push_item(out, MathPolyline{{ImVec2(g, -0.3f * d), ImVec2(g + 0.18f * u, -0.4f * d), ImVec2(g + 0.48f * u, v),
                                 ImVec2(g + u, -d), ImVec2(g + u + wr + 0.1f * s, -d)},
                                stroke});
    place_box(out, std::move(rb), g + u + 0.05f * s, 0.0f);
    out.ascent = std::fmax(out.ascent, d + stroke);
    out.descent = std::fmax(out.descent, v);
    out.width = g + u + wr + 0.16f * s;
    out.italic_single = false;
    return out;
}

}  // namespace qv
