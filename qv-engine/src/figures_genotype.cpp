// Genotype figures: text inputs such as AaBb (one gene per pair of letters)
// varied gene by gene. Bars give the plotted output for the three genotypes
// of each gene of the last genotype input; cells cross the three genotypes
// of the first gene of the first two genotype inputs.
#include "figures_plots.hpp"

#include "num.hpp"
#include "utf8.hpp"

#include <array>
#include <cmath>

namespace qv {

namespace {

// One text input whose trimmed value reads as a genotype: its name, that trimmed text, and its
// letter pairs in the order and case entered.
struct GenotypeInput {
    std::string name;
    std::string genotype;                       // trimmed
    std::vector<std::pair<char, char>> genes;   // the pairs as entered
};

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 to 8 genes of two letters each, the same letter up to case. Only ASCII
// letters qualify, so bytes and characters coincide.
std::optional<std::vector<std::pair<char, char>>> read_genotype(std::string_view text) {
    // An even length from 2 to 16 gives 1 to 8 pairs; "AaBb" gives (A,a),(B,b), while "Ab" fails
    // because its two letters differ beyond case.
    if (text.size() < 2 || text.size() > 16 || text.size() % 2 != 0) return std::nullopt;
    std::vector<std::pair<char, char>> genes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const char a = text[i], b = text[i + 1];
        if (!ascii_letter(a) || !ascii_letter(b) || ascii_lower(a) != ascii_lower(b)) return std::nullopt;
        genes.emplace_back(a, b);
    }
    return genes;
}

std::string gene_letters(const std::vector<std::pair<char, char>>& genes) {
    std::string out;
    // The lowercased first letter of each pair, such as "ab" for "AaBB"; inputs agree on their
    // genes only when these strings are equal.
    for (const auto& g : genes) out.push_back(ascii_lower(g.first));
    return out;
}

// Dominant pair, the mixed pair (as entered when mixed), recessive pair.
std::array<std::string, 3> gene_genotypes(char c0, char c1) {
    const char u = ascii_upper(c0), l = ascii_lower(c0);
    // A mixed pair keeps its entered order ("aA" stays "aA"), otherwise it becomes upper then
    // lower; for 'b','b' the three are "BB", "Bb", "bb".
    std::string mixed = c0 != c1 ? std::string{c0, c1} : std::string{u, l};
    return {std::string{u, u}, std::move(mixed), std::string{l, l}};
}

// Copies the genotype with pair k replaced by text; for "AaBb", k = 1 and "BB" the result is
// "AaBB".
std::string genotype_with_gene(const std::vector<std::pair<char, char>>& genes, size_t k, std::string_view text) {
    std::string out;
    for (size_t i = 0; i < genes.size(); ++i) {
        if (i == k) {
            out += text;
        } else {
            out.push_back(genes[i].first);
            out.push_back(genes[i].second);
        }
    }
    return out;
}

std::vector<GenotypeInput> genotype_inputs(const FigureContext& context) {
    std::vector<GenotypeInput> out;
    for (const InputEntry& entry : context.inputs) {
        const FormInput* form = form_input_of(context, entry.name);
        if (!form) continue;
        std::optional<std::string> text = figure_input_text(entry.value);
        // Only inputs of form type "text" that have a text value are read.
        if (!text || form->type != "text") continue;
        // Surrounding white space is cut before parsing, and the trimmed text is what the captions
        // later show.
        const std::string_view trimmed = trim_unicode_space(*text);
        std::optional<std::vector<std::pair<char, char>>> genes = read_genotype(trimmed);
        if (!genes) continue;
        out.push_back(GenotypeInput{entry.name, std::string(trimmed), std::move(*genes)});
    }
    return out;
}

// Solves at the given inputs and reads the chosen output; nothing when the solve fails or the
// output gives no number.
std::optional<double> sample_number(FigurePlan& plan, const std::vector<InputEntry>& inputs, const OutputRef& which) {
    std::optional<SolveAnswer> answer = solve_sample_point(plan, inputs);
    if (!answer) return std::nullopt;
    return output_number(output_rows(*plan.model, plan.key, *answer), which);
}

std::string output_name_text(const OutputRef& which) {
    // Indexed outputs are shown with a 1-based index, such as "x[1]" for index 0.
    return which.index ? which.name + "[" + std::to_string(*which.index + 1) + "]" : which.name;
}

}  // namespace

// Returns zero, one or two figures: bars for the last genotype input, then a 3 x 3 grid crossing
// the first genes of the first two genotype inputs.
std::vector<DrawnFigure> draw_genotype_figures(FigurePlan& plan, const FigureContext& context) {
    std::vector<DrawnFigure> figures;
    if (context.series.empty()) return figures;
    const OutputRef& plotted = context.series.front();
    const std::vector<GenotypeInput> genotypes = genotype_inputs(context);
    if (genotypes.size() < 2) return figures;
    const std::string letters = gene_letters(genotypes.front().genes);
    for (const GenotypeInput& g : genotypes) {
        // If any genotype input has different genes, such as "AaBb" against "Aa" ("ab" against
        // "a"), neither figure is drawn.
        if (gene_letters(g.genes) != letters) return figures;
    }
    const std::optional<double> user_value = output_number(context.rows, plotted);
    const std::string label = output_label(context.rows, plotted);
    const std::string bare = strip_paren_suffix(label);
    const std::string phrase = lower_first_word(bare);
    const std::string output_name = output_name_text(plotted);
    // Left empty when the user's own output is not a number, so the captions end in "= ." in that
    // case.
    const std::string value_text = user_value ? format_number(*user_value, 4) : std::string();

    const GenotypeInput& last = genotypes.back();
    const uint64_t g = last.genes.size();
    // Each gene's three genotypes include the entered one exactly once, and that one reuses the
    // user's answer, so a gene needs two solves; three genes need six.
    if (remaining_sample_solves(plan) >= 2 * g) {
        std::vector<std::string> labels;
        std::vector<std::optional<double>> values;
        std::vector<uint64_t> highlights;
        for (size_t k = 0; k < last.genes.size(); ++k) {
            const auto [c0, c1] = last.genes[k];
            const std::string own{c0, c1};
            for (const std::string& t : gene_genotypes(c0, c1)) {
                // The user's own genotype is not solved again: its bar takes the user's value, and
                // its position is recorded for highlighting.
                if (t == own) {
                    highlights.push_back(labels.size());
                    values.push_back(user_value);
                } else {
                    // Only gene k of the last genotype input changes; all other inputs keep their
                    // entered values.
                    const std::vector<InputEntry> inputs =
                        inputs_with_text(context.inputs, last.name, genotype_with_gene(last.genes, k, t));
                    values.push_back(sample_number(plan, inputs, plotted));
                }
                labels.push_back(t);
            }
        }
        size_t present = 0;
        for (const std::optional<double>& v : values) present += v ? 1 : 0;
        // A failed solve leaves a bar without a value; the figure needs at least two bars that
        // have one.
        if (present >= 2) {
            DrawnFigure f;
            f.body = draw_bars(labels, {BarSeries{"", std::move(values)}}, highlights,
                               "Genotype of one gene of " + last.name, label, context.summary);
            f.title = shorten_label(capitalize_first(bare), 50) + " for each genotype of each gene of " + last.name;
            f.caption = "Each bar: " + phrase + " with one gene of " + last.name +
                        " changed to the genotype under it, every other gene and input as you entered them. "
                        "Highlighted: your " +
                        last.name + " = " + last.genotype + ", which gives " + output_name + " = " + value_text +
                        ".";
            figures.push_back(std::move(f));
        }
    }

    // Eight solves are needed: the nine cells minus the one matching both entered genotypes, which
    // takes the user's value.
    if (remaining_sample_solves(plan) >= 8) {
        const GenotypeInput& a = genotypes[0];
        const GenotypeInput& b = genotypes[1];
        const auto rows = gene_genotypes(a.genes[0].first, a.genes[0].second);
        const auto columns = gene_genotypes(b.genes[0].first, b.genes[0].second);
        const std::string own_a{a.genes[0].first, a.genes[0].second};
        const std::string own_b{b.genes[0].first, b.genes[0].second};
        // Cells start as NaN, so a failed solve leaves a cell that counts as not finite.
        std::vector<std::vector<double>> grid(3, std::vector<double>(3, std::nan("")));
        size_t finite = 0;
        for (size_t r = 0; r < 3; ++r) {
            for (size_t c = 0; c < 3; ++c) {
                std::optional<double> v;
                if (rows[r] == own_a && columns[c] == own_b) {
                    v = user_value;
                } else {
                    // The first gene of a is replaced first, and the first gene of b is then
                    // replaced in that already changed input list.
                    const std::vector<InputEntry> with_a =
                        inputs_with_text(context.inputs, a.name, genotype_with_gene(a.genes, 0, rows[r]));
                    const std::vector<InputEntry> inputs =
                        inputs_with_text(with_a, b.name, genotype_with_gene(b.genes, 0, columns[c]));
                    v = sample_number(plan, inputs, plotted);
                }
                if (v) {
                    grid[r][c] = *v;
                    // The user's own value counts toward the finite cells only when it is finite.
                    if (std::isfinite(*v)) ++finite;
                }
            }
        }
        // At least four of the nine cells must be finite for the grid to be drawn.
        if (finite >= 4) {
            std::vector<std::string> row_labels, column_labels;
            // Labels join the input name and the genotype, such as "x Aa".
            for (const std::string& t : rows) row_labels.push_back(a.name + " " + t);
            for (const std::string& t : columns) column_labels.push_back(b.name + " " + t);
            DrawnFigure f;
            f.body = draw_value_grid(grid, row_labels, column_labels, context.summary);
            f.title = shorten_label(capitalize_first(bare), 40) + " for every genotype of the first gene of " +
                      a.name + " and " + b.name;
            f.caption = "Each cell: " + phrase + " with the first gene of " + a.name + " (row) and of " + b.name +
                        " (column) as labelled, every other gene and input as you entered them (your " + a.name +
                        " = " + a.genotype + ", " + b.name + " = " + b.genotype + "; " + output_name + " = " +
                        value_text + ").";
            figures.push_back(std::move(f));
        }
    }
    return figures;
}

}  // namespace qv
