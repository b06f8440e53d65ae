// Expression text (the string printer), the display order of sums, the
// float value of an expression, and the repr of expressions and polynomials.
#include "py_convert.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"
#include "pysym.hpp"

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

void append_text(std::string& out, const Expr& x);

// The text of x inside "(...)" when it is a sum.
void append_factor(std::string& out, const Expr& x) {
    if (x.form == SymForm::Add) {
        out += '(';
        append_text(out, x);
        out += ')';
    } else {
        append_text(out, x);
    }
}

// Display order: by degree, highest first; on equal degrees a term that is
// not a number first; otherwise the canonical order stays.
bool display_before(const Expr& a, const ExactRational& da, const Expr& b, const ExactRational& db) {
    if (da != db) return da > db;
    return a.form != SymForm::Number && b.form == SymForm::Number;
}

void append_add(std::string& out, const Expr& x) {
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
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string t = expr_text(*terms[i].term);
        if (i == 0) {
            out += t;
        } else if (!t.empty() && t[0] == '-') {
            out += " - ";
            out.append(t, 1);
        } else {
            out += " + ";
            out += t;
        }
    }
}

void append_mul(std::string& out, const Expr& x) {
    // The coefficient split of a product: a leading Number, then the rest.
    const bool led = x.args[0]->form == SymForm::Number;
    const ExactRational c = led ? x.args[0]->q : ExactRational(1);
    ExprVec numer;
    ExprVec denom;
    for (size_t i = led ? 1 : 0; i < x.args.size(); ++i) {
        const ExprRef& f = x.args[i];
        if (f->form == SymForm::Pow && f->args[1]->form == SymForm::Number && sgn(f->args[1]->q) < 0) {
            denom.push_back(expr_pow(f->args[0], expr_number(ExactRational(-f->args[1]->q))));
        } else {
            numer.push_back(f);
        }
    }
    std::vector<std::string> npieces;
    const ExactInt num = abs(c.get_num());
    if (!(num == 1 && !numer.empty())) npieces.push_back(num.get_str(10));
    for (const ExprRef& f : numer) {
        std::string t;
        append_factor(t, *f);
        npieces.push_back(std::move(t));
    }
    std::vector<std::string> dpieces;
    if (c.get_den() != 1) dpieces.push_back(c.get_den().get_str(10));
    for (const ExprRef& f : denom) {
        std::string t;
        append_factor(t, *f);
        dpieces.push_back(std::move(t));
    }
    auto join = [](const std::vector<std::string>& pieces) {
        std::string j;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) j += '*';
            j += pieces[i];
        }
        return j;
    };
    if (sgn(c) < 0) out += '-';
    out += join(npieces);
    if (dpieces.size() == 1) {
        out += '/';
        out += dpieces[0];
    } else if (dpieces.size() > 1) {
        out += "/(";
        out += join(dpieces);
        out += ')';
    }
}

void append_pow(std::string& out, const Expr& x) {
    const Expr& b = *x.args[0];
    const Expr& e = *x.args[1];
    std::string base;
    const bool paren = b.form == SymForm::Add || b.form == SymForm::Mul || b.form == SymForm::Pow ||
                       (b.form == SymForm::Number && (sgn(b.q) < 0 || b.q.get_den() != 1));
    if (paren) base += '(';
    append_text(base, b);
    if (paren) base += ')';

    if (e.form != SymForm::Number) {
        out += base;
        out += "**";
        const bool eparen = e.form == SymForm::Add || e.form == SymForm::Mul || e.form == SymForm::Pow ||
                            e.form == SymForm::Func || e.form == SymForm::ComplexInfinity ||
                            e.form == SymForm::NaN;
        if (eparen) out += '(';
        append_text(out, e);
        if (eparen) out += ')';
        return;
    }
    if (e.q == ExactRational(1, 2)) {
        out += "sqrt(";
        append_text(out, b);
        out += ')';
    } else if (e.q == -1) {
        out += "1/";
        out += base;
    } else if (e.q == ExactRational(-1, 2)) {
        out += "1/sqrt(";
        append_text(out, b);
        out += ')';
    } else if (e.q.get_den() == 1 && sgn(e.q) >= 0) {
        out += base;
        out += "**";
        append_int(out, e.q.get_num());
    } else {
        out += base;
        out += "**(";
        append_rational(out, e.q);
        out += ')';
    }
}

void append_text(std::string& out, const Expr& x) {
    switch (x.form) {
        case SymForm::Number: append_rational(out, x.q); return;
        case SymForm::Pi: out += "pi"; return;
        case SymForm::E: out += "E"; return;
        case SymForm::ComplexInfinity: out += "zoo"; return;
        case SymForm::NaN: out += "nan"; return;
        case SymForm::Symbol: out += x.name; return;
        case SymForm::Func:
            out += sym_func_name(x.code);
            out += '(';
            append_text(out, *x.args[0]);
            out += ')';
            return;
        case SymForm::Add: append_add(out, x); return;
        case SymForm::Mul: append_mul(out, x); return;
        case SymForm::Pow: append_pow(out, x); return;
    }
}

// ---------------------------------------------------------------------------
// Float value
// ---------------------------------------------------------------------------

std::optional<double> finite(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> eval(const Expr& x);

std::optional<double> eval_pow(const Expr& x) {
    const Expr& be = *x.args[0];
    const Expr& ee = *x.args[1];
    std::optional<double> bv = eval(be);
    if (!bv) return std::nullopt;
    const double b = *bv;
    if (ee.form == SymForm::Number && ee.q.get_den() == 1 && mpz_fits_sint_p(ee.q.get_num().get_mpz_t())) {
        const long n = mpz_get_si(ee.q.get_num().get_mpz_t());
        if (b == 0.0 && n < 0) return std::nullopt;
        // Binary powering: the squares of b multiplied in for the set bits of |n|.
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
    if (ee.form == SymForm::Number && ee.q == ExactRational(1, 2)) {
        if (b < 0.0) return std::nullopt;
        return finite(std::sqrt(b));
    }
    std::optional<double> yv = eval(ee);
    if (!yv) return std::nullopt;
    const double y = *yv;
    if (b < 0.0 && std::floor(y) != y) return std::nullopt;
    if (b == 0.0 && y < 0.0) return std::nullopt;
    return finite(std::pow(b, y));
}

std::optional<double> eval_func(const Expr& x) {
    std::optional<double> av = eval(*x.args[0]);
    if (!av) return std::nullopt;
    const double a = *av;
    switch (x.code) {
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

std::optional<double> eval(const Expr& x) {
    switch (x.form) {
        case SymForm::Number: return finite(rational_nearest_f64(x.q));
        case SymForm::Pi: return 3.141592653589793;
        case SymForm::E: return 2.718281828459045;
        case SymForm::Symbol:
        case SymForm::ComplexInfinity:
        case SymForm::NaN: return std::nullopt;
        case SymForm::Add: {
            double s = 0.0;
            for (const ExprRef& t : x.args) {
                std::optional<double> v = eval(*t);
                if (!v) return std::nullopt;
                s = s + *v;
                if (!std::isfinite(s)) return std::nullopt;
            }
            return s;
        }
        case SymForm::Mul: {
            double p = 1.0;
            for (const ExprRef& f : x.args) {
                std::optional<double> v = eval(*f);
                if (!v) return std::nullopt;
                p = p * *v;
                if (!std::isfinite(p)) return std::nullopt;
            }
            return p;
        }
        case SymForm::Pow: return eval_pow(x);
        case SymForm::Func: return eval_func(x);
    }
    return std::nullopt;
}

}  // namespace

std::string expr_text(const Expr& x) {
    std::string out;
    append_text(out, x);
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
