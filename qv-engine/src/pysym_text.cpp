// Expression text (the string printer), the display order of sums, the
// float value of an expression, and the repr of expressions and polynomials.
#include "py_convert.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"
#include "pysym.hpp"
#include "pysym_stack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace {

void append_int(std::string& out, const ExactInt& n) { out += n.get_str(10); }

void append_rational(std::string& out, const ExactRational& q) {
    append_int(out, q.get_num());
    if (q.get_den() != 1) {
        out += '/';
        append_int(out, q.get_den());
    }
}

// Display order: by degree, highest first; on equal degrees a term that is
// not a number first; otherwise the canonical order stays.
bool display_before(const Expr& a, const ExactRational& da, const Expr& b, const ExactRational& db) {
    if (da != db) return da > db;
    return a.form != SymForm::Number && b.form == SymForm::Number;
}

// The terms of a sum in display order: a stable sort, by insertion up to 20
// terms and by the library's stable sort above.
std::vector<const Expr*> display_order(const Expr& x) {
    struct Keyed {
        const Expr* term;
        ExactRational degree;
    };
    std::vector<Keyed> terms;
    terms.reserve(x.args.size());
    for (const ExprRef& t : x.args) terms.push_back(Keyed{t.get(), display_degree(*t)});
    auto less = [](const Keyed& a, const Keyed& b) { return display_before(*a.term, a.degree, *b.term, b.degree); };
    if (terms.size() <= 20) {
        for (size_t i = 1; i < terms.size(); ++i) {
            Keyed k = std::move(terms[i]);
            size_t j = i;
            while (j > 0 && less(k, terms[j - 1])) {
                terms[j] = std::move(terms[j - 1]);
                --j;
            }
            terms[j] = std::move(k);
        }
    } else {
        std::stable_sort(terms.begin(), terms.end(), less);
    }
    std::vector<const Expr*> out;
    out.reserve(terms.size());
    for (const Keyed& k : terms) out.push_back(k.term);
    return out;
}

// The first term of a sum in display order, without sorting the others.
const Expr& first_displayed(const Expr& x) {
    const Expr* best = x.args[0].get();
    ExactRational best_degree = display_degree(*best);
    for (size_t i = 1; i < x.args.size(); ++i) {
        ExactRational d = display_degree(*x.args[i]);
        if (display_before(*x.args[i], d, *best, best_degree)) {
            best = x.args[i].get();
            best_degree = std::move(d);
        }
    }
    return *best;
}

bool is_half(const ExactRational& q) { return q.get_den() == 2 && q.get_num() == 1; }
// The numerator of a product's leading Number is 1 or -1.
bool unit_numerator(const Expr& coeff) { return mpz_cmpabs_ui(coeff.q.get_num().get_mpz_t(), 1) == 0; }
bool is_minus_half(const ExactRational& q) { return q.get_den() == 2 && q.get_num() == -1; }

// A factor of a product that is written in its denominator: a power with a
// negative number as exponent.
bool goes_below(const Expr& f) {
    return f.form == SymForm::Pow && f.args[1]->form == SymForm::Number && sgn(f.args[1]->q) < 0;
}

// The base of a power is written in parentheses when it is a sum, product or
// power, or a number that is negative or not an integer.
bool base_in_parens(const Expr& b) {
    return b.form == SymForm::Add || b.form == SymForm::Mul || b.form == SymForm::Pow ||
           (b.form == SymForm::Number && (sgn(b.q) < 0 || b.q.get_den() != 1));
}

// Whether the text of x begins with "-", found from the leftmost pieces of
// the text alone (a few steps, whatever the size of x). A further term of a
// sum decides its separator with it before its text is written.
bool text_starts_with_minus(const Expr& root) {
    const Expr* x = &root;
    for (;;) {
        switch (x->form) {
            case SymForm::Number: return sgn(x->q) < 0;
            case SymForm::Symbol: return !x->name.empty() && x->name[0] == '-';
            case SymForm::Add: x = &first_displayed(*x); continue;
            case SymForm::Mul: {
                const bool led = x->args[0]->form == SymForm::Number;
                if (led && sgn(x->args[0]->q) < 0) return true;
                const Expr* first = nullptr;  // the first factor of the numerator
                for (size_t i = led ? 1 : 0; i < x->args.size() && first == nullptr; ++i)
                    if (!goes_below(*x->args[i])) first = x->args[i].get();
                // The numerator starts with the coefficient's digits, or with
                // a sum's "(".
                if (first == nullptr || (led && !unit_numerator(*x->args[0]))) return false;
                if (first->form == SymForm::Add) return false;
                x = first;
                continue;
            }
            case SymForm::Pow: {
                const Expr& b = *x->args[0];
                const Expr& e = *x->args[1];
                if (base_in_parens(b)) return false;  // "(", "sqrt(" or "1/"
                if (e.form == SymForm::Number && (is_half(e.q) || e.q == -1 || is_minus_half(e.q))) return false;
                x = &b;
                continue;
            }
            default: return false;  // pi, E, zoo, nan, a function's name
        }
    }
}

// One step of the printer: a literal piece of text, the text of a node, a
// further term of a sum (its sign joins the separator), the denominator of a
// product's coefficient (the Number node), or turning the minus sign at a
// position of the output into the space of " - ".
struct PrintStep {
    enum class Kind : uint8_t { Text, Node, Term, Denominator, Unsign };
    Kind kind;
    union {
        const char* text;  // Text
        const Expr* x;     // Node, Term, Denominator
        size_t at;         // Unsign
    };
};

PrintStep text_step(const char* t) {
    PrintStep s;
    s.kind = PrintStep::Kind::Text;
    s.text = t;
    return s;
}

PrintStep node_step(PrintStep::Kind kind, const Expr& x) {
    PrintStep s;
    s.kind = kind;
    s.x = &x;
    return s;
}

PrintStep unsign_step(size_t at) {
    PrintStep s;
    s.kind = PrintStep::Kind::Unsign;
    s.at = at;
    return s;
}

// The printer: each node's text is written once, straight into out, in
// writing order. A node's step writes what comes before its first child and
// pushes the rest of its pieces, so the stack holds what is still to write.
class Printer {
public:
    explicit Printer(std::string& out) : out_(out) {}

    void write(const Expr& root) {
        steps_.push(node_step(PrintStep::Kind::Node, root));
        while (!steps_.empty()) {
            const PrintStep s = steps_.pop();
            switch (s.kind) {
                case PrintStep::Kind::Text: out_ += s.text; break;
                case PrintStep::Kind::Node: write_node(*s.x); break;
                case PrintStep::Kind::Term:
                    if (text_starts_with_minus(*s.x)) {
                        // " -" now; the term's own "-" becomes the space.
                        out_ += " -";
                        steps_.push(unsign_step(out_.size()));
                    } else {
                        out_ += " + ";
                    }
                    steps_.push(node_step(PrintStep::Kind::Node, *s.x));
                    break;
                case PrintStep::Kind::Denominator: append_int(out_, s.x->q.get_den()); break;
                case PrintStep::Kind::Unsign: out_[s.at] = ' '; break;
            }
        }
    }

private:
    // Pieces in writing order, turned round once the node has pushed them all.
    void begin() { begin_ = steps_.size(); }
    void end() { steps_.reverse_from(begin_); }
    void text(const char* t) { steps_.push(text_step(t)); }
    void node(const Expr& x) { steps_.push(node_step(PrintStep::Kind::Node, x)); }
    void in_parens(const Expr& x) {
        text("(");
        node(x);
        text(")");
    }
    // A factor of a product: a sum in parentheses.
    void factor(const Expr& x) {
        if (x.form == SymForm::Add) {
            in_parens(x);
        } else {
            node(x);
        }
    }

    void write_node(const Expr& x) {
        switch (x.form) {
            case SymForm::Number: append_rational(out_, x.q); return;
            case SymForm::Pi: out_ += "pi"; return;
            case SymForm::E: out_ += "E"; return;
            case SymForm::ComplexInfinity: out_ += "zoo"; return;
            case SymForm::NaN: out_ += "nan"; return;
            case SymForm::Symbol: out_ += x.name; return;
            case SymForm::Func:
                out_ += sym_func_name(x.code);
                out_ += '(';
                begin();
                node(*x.args[0]);
                text(")");
                end();
                return;
            case SymForm::Add: write_add(x); return;
            case SymForm::Mul: write_mul(x); return;
            case SymForm::Pow: write_pow(x); return;
        }
    }

    // The first term as it is; each further term after " + ", or after " - "
    // without its own leading "-".
    void write_add(const Expr& x) {
        const std::vector<const Expr*> terms = display_order(x);
        begin();
        node(*terms[0]);
        for (size_t i = 1; i < terms.size(); ++i) steps_.push(node_step(PrintStep::Kind::Term, *terms[i]));
        end();
    }

    // sign, numerator pieces joined by "*", then "/" and the one denominator
    // piece or "/(" and several joined by "*" and ")".
    void write_mul(const Expr& x) {
        // The coefficient split of a product: a leading Number, then the rest.
        const bool led = x.args[0]->form == SymForm::Number;
        const Expr* coeff = led ? x.args[0].get() : nullptr;
        std::vector<const Expr*> numer;
        std::vector<const Expr*> denom;
        for (size_t i = led ? 1 : 0; i < x.args.size(); ++i) {
            const ExprRef& f = x.args[i];
            if (goes_below(*f)) {
                made_.push_back(expr_pow(f->args[0], expr_number(ExactRational(-f->args[1]->q))));
                denom.push_back(made_.back().get());
            } else {
                numer.push_back(f.get());
            }
        }
        const bool negative = led && sgn(coeff->q) < 0;
        const bool den_piece = led && coeff->q.get_den() != 1;
        if (negative) out_ += '-';
        bool first = true;
        // The coefficient's digits lead unless they are 1 before a factor.
        if (numer.empty() || (led && !unit_numerator(*coeff))) {
            if (led) {
                append_int(out_, abs(coeff->q.get_num()));
            } else {
                out_ += '1';
            }
            first = false;
        }
        begin();
        for (const Expr* f : numer) {
            if (!first) text("*");
            first = false;
            factor(*f);
        }
        const size_t pieces = (den_piece ? 1 : 0) + denom.size();
        if (pieces == 1) {
            text("/");
        } else if (pieces > 1) {
            text("/(");
        }
        bool first_below = true;
        if (den_piece) {
            steps_.push(node_step(PrintStep::Kind::Denominator, *coeff));
            first_below = false;
        }
        for (const Expr* f : denom) {
            if (!first_below) text("*");
            first_below = false;
            factor(*f);
        }
        if (pieces > 1) text(")");
        end();
    }

    void write_pow(const Expr& x) {
        const Expr& b = *x.args[0];
        const Expr& e = *x.args[1];
        auto base = [&] {
            if (base_in_parens(b)) {
                in_parens(b);
            } else {
                node(b);
            }
        };
        begin();
        if (e.form != SymForm::Number) {
            base();
            text("**");
            const bool eparen = e.form == SymForm::Add || e.form == SymForm::Mul || e.form == SymForm::Pow ||
                                e.form == SymForm::Func || e.form == SymForm::ComplexInfinity ||
                                e.form == SymForm::NaN;
            if (eparen) {
                in_parens(e);
            } else {
                node(e);
            }
        } else if (is_half(e.q)) {
            out_ += "sqrt(";
            node(b);
            text(")");
        } else if (e.q == -1) {
            out_ += "1/";
            base();
        } else if (is_minus_half(e.q)) {
            out_ += "1/sqrt(";
            node(b);
            text(")");
        } else if (e.q.get_den() == 1 && sgn(e.q) >= 0) {
            base();
            text("**");
            node(e);  // the decimal of the integer
        } else {
            base();
            text("**(");
            node(e);
            text(")");
        }
        end();
    }

    std::string& out_;
    WalkStack<PrintStep, 64> steps_;
    size_t begin_ = 0;
    ExprVec made_;  // the denominator powers built for printing, kept until the text is done
};

// ---------------------------------------------------------------------------
// Float value
// ---------------------------------------------------------------------------

std::optional<double> finite(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// b to the integer power n by binary powering: the squares of b multiplied
// in for the set bits of |n|.
std::optional<double> integer_power(double b, long n) {
    if (b == 0.0 && n < 0) return std::nullopt;
    unsigned long m = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
    double acc = 1.0;
    double sq = b;
    while (m != 0) {
        if (m & 1) acc = acc * sq;
        m >>= 1;
        if (m != 0) sq = sq * sq;
    }
    return finite(n < 0 ? 1.0 / acc : acc);
}

std::optional<double> func_value(SymFunc code, double a) {
    switch (code) {
        case SymFunc::Sin: return finite(std::sin(a));
        case SymFunc::Cos: return finite(std::cos(a));
        case SymFunc::Tan: return finite(std::tan(a));
        case SymFunc::Sec: return finite(1.0 / std::cos(a));
        case SymFunc::Csc: return finite(1.0 / std::sin(a));
        case SymFunc::Cot: return finite(std::cos(a) / std::sin(a));
        case SymFunc::Asin:
            if (std::fabs(a) > 1.0) return std::nullopt;
            return finite(std::asin(a));
        case SymFunc::Acos:
            if (std::fabs(a) > 1.0) return std::nullopt;
            return finite(std::acos(a));
        case SymFunc::Atan: return finite(std::atan(a));
        case SymFunc::Sinh: return finite(std::sinh(a));
        case SymFunc::Cosh: return finite(std::cosh(a));
        case SymFunc::Tanh: return finite(std::tanh(a));
        case SymFunc::Exp: return finite(std::exp(a));
        case SymFunc::Log:
            if (a <= 0.0) return std::nullopt;
            return finite(std::log(a));
        case SymFunc::Abs: return finite(std::fabs(a));
    }
    return std::nullopt;
}

// The float value, bottom-up on an explicit stack. A node fails when a child
// fails, so the first failure anywhere is the answer.
std::optional<double> eval(const Expr& root) {
    struct Frame {
        const Expr* x;
        uint32_t step;  // children visited so far (a power: 1 after its base, 2 after its exponent)
        double acc;     // the running sum or product; a power's base value
    };
    WalkStack<Frame> frames;
    frames.push(Frame{&root, 0, 0.0});
    double last = 0.0;  // the value of the node finished last
    for (;;) {
        Frame& f = frames.back();
        const Expr& x = *f.x;
        std::optional<double> value;
        switch (x.form) {
            case SymForm::Number: value = finite(rational_nearest_f64(x.q)); break;
            case SymForm::Pi: value = 3.141592653589793; break;
            case SymForm::E: value = 2.718281828459045; break;
            case SymForm::Symbol:
            case SymForm::ComplexInfinity:
            case SymForm::NaN: return std::nullopt;
            case SymForm::Add:
            case SymForm::Mul: {
                const bool add = x.form == SymForm::Add;
                if (f.step == 0) {
                    f.acc = add ? 0.0 : 1.0;
                } else {
                    f.acc = add ? f.acc + last : f.acc * last;
                    if (!std::isfinite(f.acc)) return std::nullopt;
                }
                if (f.step < x.args.size()) {
                    const Expr* next = x.args[f.step].get();
                    ++f.step;
                    frames.push(Frame{next, 0, 0.0});
                    continue;
                }
                value = f.acc;
                break;
            }
            case SymForm::Pow: {
                const Expr& ee = *x.args[1];
                if (f.step == 0) {
                    f.step = 1;
                    frames.push(Frame{x.args[0].get(), 0, 0.0});
                    continue;
                }
                if (f.step == 1) {
                    const double b = last;
                    if (ee.form == SymForm::Number && ee.q.get_den() == 1 &&
                        mpz_fits_sint_p(ee.q.get_num().get_mpz_t())) {
                        value = integer_power(b, mpz_get_si(ee.q.get_num().get_mpz_t()));
                        break;
                    }
                    if (ee.form == SymForm::Number && is_half(ee.q)) {
                        if (b < 0.0) return std::nullopt;
                        value = finite(std::sqrt(b));
                        break;
                    }
                    f.acc = b;
                    f.step = 2;
                    frames.push(Frame{&ee, 0, 0.0});
                    continue;
                }
                const double b = f.acc;
                const double y = last;
                if (b < 0.0 && std::floor(y) != y) return std::nullopt;
                if (b == 0.0 && y < 0.0) return std::nullopt;
                value = finite(std::pow(b, y));
                break;
            }
            case SymForm::Func:
                if (f.step == 0) {
                    f.step = 1;
                    frames.push(Frame{x.args[0].get(), 0, 0.0});
                    continue;
                }
                value = func_value(x.code, last);
                break;
        }
        if (!value) return std::nullopt;
        frames.pop();
        if (frames.empty()) return value;
        last = *value;
    }
}

}  // namespace

std::string expr_text(const Expr& x) {
    std::string out;
    Printer(out).write(x);
    return out;
}

ExactRational display_degree(const Expr& x) {
    switch (x.form) {
        case SymForm::Symbol: return ExactRational(1);
        case SymForm::Pow:
            if (x.args[0]->form == SymForm::Symbol && x.args[1]->form == SymForm::Number) return x.args[1]->q;
            return ExactRational(0);
        case SymForm::Mul: {
            ExactRational d(0);
            for (const ExprRef& f : x.args) d += display_degree(*f);
            return d;
        }
        default: return ExactRational(0);
    }
}

std::optional<double> expr_to_f64(const Expr* e) { return eval(*e); }

std::string expr_repr(const Expr* e) { return expr_text(*e); }

std::string poly_repr(const Poly* p) {
    std::string out = "Poly(";
    out += expr_text(*poly_to_expr(*p));
    out += ", ";
    out += p->gen;
    out += ", domain='QQ')";
    return out;
}

}  // namespace qv
