// Polynomials over the rationals, the conversions between polynomials,
// expressions and runtime values, and the operators' expression road.
#include "py_convert.hpp"
#include "py_int.hpp"
#include "pysym.hpp"
#include "pysym_stack.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

namespace qv {

// ---------------------------------------------------------------------------
// Payload
// ---------------------------------------------------------------------------

void payload_free(Poly* p) { delete p; }
bool poly_truth(const Poly* p) { return !p->coeffs.empty(); }

namespace {

void trim(std::vector<ExactRational>& c) {
    while (!c.empty() && sgn(c.back()) == 0) c.pop_back();
}

// The largest power of a polynomial that stays a polynomial.
constexpr long kMaxPolyPower = 512;

}  // namespace

PyValue poly_value(std::vector<ExactRational> coeffs, std::string gen) {
    trim(coeffs);
    auto* p = new Poly;
    p->coeffs = std::move(coeffs);
    p->gen = std::move(gen);
    return PyValue::adopt(Tag::Poly, p);
}

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

PyValue poly_add(const Poly& a, const Poly& b) {
    std::vector<ExactRational> c(std::max(a.coeffs.size(), b.coeffs.size()));
    for (size_t k = 0; k < c.size(); ++k) {
        if (k < a.coeffs.size()) c[k] += a.coeffs[k];
        if (k < b.coeffs.size()) c[k] += b.coeffs[k];
    }
    return poly_value(std::move(c), a.gen);
}

PyValue poly_neg(const Poly& a) {
    std::vector<ExactRational> c;
    c.reserve(a.coeffs.size());
    for (const ExactRational& x : a.coeffs) c.push_back(-x);
    return poly_value(std::move(c), a.gen);
}

namespace {

std::vector<ExactRational> coeff_mul(const std::vector<ExactRational>& a, const std::vector<ExactRational>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<ExactRational> c(a.size() + b.size() - 1);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    trim(c);
    return c;
}

}  // namespace

PyValue poly_mul(const Poly& a, const Poly& b) { return poly_value(coeff_mul(a.coeffs, b.coeffs), a.gen); }

PyValue poly_pow(const Poly& a, unsigned n) {
    std::vector<ExactRational> acc{ExactRational(1)};
    for (unsigned i = 0; i < n; ++i) acc = coeff_mul(acc, a.coeffs);
    return poly_value(std::move(acc), a.gen);
}

bool poly_equal(const Poly& a, const Poly& b) {
    if (a.gen != b.gen || a.coeffs != b.coeffs) return false;
    if (a.irrational.has_value() != b.irrational.has_value()) return false;
    if (!a.irrational) return true;
    if (a.irrational->size() != b.irrational->size()) return false;
    for (size_t i = 0; i < a.irrational->size(); ++i)
        if (!expr_equal(*(*a.irrational)[i], *(*b.irrational)[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

ExprRef poly_to_expr(const Poly& p) {
    ExprVec terms;
    for (size_t k = 0; k < p.coeffs.size(); ++k) {
        if (sgn(p.coeffs[k]) == 0) continue;
        terms.push_back(expr_mul(ExprVec{expr_number(p.coeffs[k]),
                                         expr_pow(expr_symbol(p.gen), expr_int(static_cast<long>(k)))}));
    }
    return expr_add(std::move(terms));
}

ExprVec coefficient_product(const ExprVec& p, const ExprVec& q) {
    if (p.empty() || q.empty()) return {};
    ExprVec out(p.size() + q.size() - 1);
    for (ExprRef& c : out) c = expr_int(0);
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j)
            out[i + j] = expr_add(ExprVec{out[i + j], expr_mul(ExprVec{p[i], q[j]})});
    return out;
}

namespace {

// The sum of two coefficient lists, position by position (the shorter one
// read as zeros beyond its end).
void add_coefficients(ExprVec& sum, const ExprVec& c) {
    if (c.size() > sum.size()) sum.resize(c.size());
    for (size_t k = 0; k < sum.size(); ++k) {
        ExprRef have = sum[k] ? sum[k] : expr_int(0);
        ExprRef add = k < c.size() ? c[k] : expr_int(0);
        sum[k] = expr_add(ExprVec{std::move(have), std::move(add)});
    }
}

// A sum, product or power of g still taking its arguments' coefficients.
struct CoeffFrame {
    const Expr* x;
    size_t next;  // arguments taken so far
    ExprVec acc;  // the running sum or product; a power's base
};

}  // namespace

// A node without g is its own coefficient of g**0. Otherwise a sum adds its
// terms' lists, a product multiplies its factors' lists and a power
// multiplies its base's list by itself; g is [0, 1]; anything else with g in
// it has no coefficients, and neither then has x. The nodes that hold g are
// found first, in one walk, and the lists are worked out on an explicit
// stack, arguments in order.
std::optional<ExprVec> expr_coefficients(const ExprRef& x, std::string_view g) {
    auto is_g = [g](const Expr& n) { return n.form == SymForm::Symbol && n.name == g; };
    std::unordered_map<const Expr*, bool> holds;
    fold_nodes(*x, holds, is_g, [](const Expr& n, auto child) {
        for (size_t i = 0; i < n.args.size(); ++i)
            if (child(i)) return true;
        return false;
    });
    auto has_g = [&](const Expr& n) { return node_value(holds, is_g, n); };
    if (!has_g(*x)) return ExprVec{x};

    WalkStack<CoeffFrame, 16> frames;
    frames.push(CoeffFrame{x.get(), 0, {}});
    ExprVec last;  // the list of the argument taken last
    for (;;) {
        CoeffFrame& f = frames.back();
        const Expr& n = *f.x;
        // The next argument's list, taken at once when the argument has no g.
        auto take = [&](const ExprRef& a) {
            ++f.next;
            if (has_g(*a)) {
                frames.push(CoeffFrame{a.get(), 0, {}});
            } else {
                last = ExprVec{a};
            }
        };
        ExprVec done;
        switch (n.form) {
            case SymForm::Symbol: done = ExprVec{expr_int(0), expr_int(1)}; break;
            case SymForm::Add:
            case SymForm::Mul: {
                const bool add = n.form == SymForm::Add;
                if (f.next == 0 && !add) f.acc = ExprVec{expr_int(1)};
                if (f.next > 0) {
                    if (add) {
                        add_coefficients(f.acc, last);
                    } else {
                        f.acc = coefficient_product(f.acc, last);
                    }
                }
                if (f.next < n.args.size()) {
                    take(n.args[f.next]);
                    continue;
                }
                done = std::move(f.acc);
                break;
            }
            case SymForm::Pow: {
                if (f.next == 0) {
                    const ExprRef& e = n.args[1];
                    if (!expr_is_integer(e) || sgn(e->q) < 0 || e->q > kMaxPolyPower) return std::nullopt;
                    take(n.args[0]);
                    continue;
                }
                const long k = mpz_get_si(n.args[1]->q.get_num().get_mpz_t());
                ExprVec acc{expr_int(1)};
                for (long i = 0; i < k; ++i) acc = coefficient_product(acc, last);
                done = std::move(acc);
                break;
            }
            default: return std::nullopt;
        }
        frames.pop();
        if (frames.empty()) return done;
        last = std::move(done);
    }
}

std::optional<PyValue> to_poly(const PyValue& v, std::string_view g) {
    if (v.is(Tag::Poly)) return v;
    std::optional<ExprRef> x = value_to_expr(v);
    if (!x) return std::nullopt;
    std::optional<ExprVec> c = expr_coefficients(*x, g);
    if (!c) return std::nullopt;
    std::vector<ExactRational> q;
    q.reserve(c->size());
    for (const ExprRef& e : *c) {
        if (e->form != SymForm::Number) return std::nullopt;
        q.push_back(e->q);
    }
    return poly_value(std::move(q), std::string(g));
}

std::optional<ExprRef> value_to_expr(const PyValue& v) {
    switch (v.tag()) {
        case Tag::Bool: return expr_int(v.as_bool() ? 1 : 0);
        case Tag::Int: return expr_int(static_cast<long>(v.as_int()));
        case Tag::BigInt: return expr_number(ExactRational(v.big()->v));
        case Tag::Float: {
            Result<ExactRational> q = float_to_rational(v.as_float());
            if (!q.ok()) return std::nullopt;  // NaN and the infinities
            return expr_number(q.take());
        }
        case Tag::Fraction: return expr_number(v.frac()->v);
        case Tag::Expr: return expr_of(v);
        default: return std::nullopt;
    }
}

Result<ExprRef> to_expr(const PyValue& v) {
    if (v.is(Tag::Poly)) return poly_to_expr(*v.poly());
    if (std::optional<ExprRef> x = value_to_expr(v)) return std::move(*x);
    return err_type(std::string("cannot use ") + type_name(v) + " as an expression");
}

bool expr_values_equal(const PyValue& a, const PyValue& b) {
    std::optional<ExprRef> x = value_to_expr(a);
    if (!x) return false;
    std::optional<ExprRef> y = value_to_expr(b);
    if (!y) return false;
    return expr_equal(**x, **y);
}

// ---------------------------------------------------------------------------
// The operators' road
// ---------------------------------------------------------------------------

namespace {

ExprRef combine(const ExprRef& l, const ExprRef& r, std::string_view op) {
    if (op == "*") return expr_mul(ExprVec{l, r});
    if (op == "+") return expr_add(ExprVec{l, r});
    if (op == "-") return expr_sub(l, r);
    if (op == "/") return expr_is_number(r, 0) ? expr_zoo() : expr_div(l, r);
    return expr_pow(l, r);
}

// The small integer exponent of a polynomial power, when the exponent is one.
std::optional<unsigned> poly_exponent(const PyValue& v) {
    std::optional<ExprRef> e = value_to_expr(v);
    if (!e || !expr_is_integer(*e) || sgn((*e)->q) < 0 || (*e)->q > kMaxPolyPower) return std::nullopt;
    return static_cast<unsigned>(mpz_get_ui((*e)->q.get_num().get_mpz_t()));
}

PyResult polynomial_op(const PyValue& left, const PyValue& right, std::string_view op) {
    const std::string& g = left.is(Tag::Poly) ? left.poly()->gen : right.poly()->gen;
    // Two polynomials in different generators would mix the powers of two
    // different symbols position by position; they take the expression road.
    const bool same_gen = !(left.is(Tag::Poly) && right.is(Tag::Poly)) || left.poly()->gen == right.poly()->gen;
    if (same_gen && (op == "+" || op == "-" || op == "*")) {
        std::optional<PyValue> l = to_poly(left, g);
        std::optional<PyValue> r = l ? to_poly(right, g) : std::nullopt;
        if (l && r) {
            if (op == "+") return poly_add(*l->poly(), *r->poly());
            if (op == "-") {
                PyValue neg = poly_neg(*r->poly());
                return poly_add(*l->poly(), *neg.poly());
            }
            return poly_mul(*l->poly(), *r->poly());
        }
    } else if (same_gen && op == "**" && left.is(Tag::Poly)) {
        if (std::optional<unsigned> n = poly_exponent(right)) return poly_pow(*left.poly(), *n);
    }
    QV_TRY(ExprRef l, to_expr(left));
    QV_TRY(ExprRef r, to_expr(right));
    return expr_value(combine(l, r, op));
}

// Neither operand a polynomial, at least one an expression.
PyResult expression_op(const PyValue& left, const PyValue& right, const char* op) {
    std::optional<ExprRef> l = value_to_expr(left);
    std::optional<ExprRef> r = l ? value_to_expr(right) : std::nullopt;
    if (!l || !r) return err_type(std::string("unsupported operand for ") + op);
    return expr_value(combine(*l, *r, op));
}

}  // namespace

std::optional<PyResult> symbolic_binary_op(const PyValue& left, const PyValue& right, const char* op) {
    const bool poly = left.is(Tag::Poly) || right.is(Tag::Poly);
    if (!poly && !left.is(Tag::Expr) && !right.is(Tag::Expr)) return std::nullopt;
    expr_limit_take();  // start the call with a clear cell
    PyResult r = poly ? polynomial_op(left, right, op) : expression_op(left, right, op);
    // A power of a rational that was refused for its size fails the whole
    // operation with the exact integers' message.
    if (expr_limit_take()) return PyResult(err_beyond_64_bits());
    return r;
}

std::optional<PyValue> symbolic_neg(const PyValue& v) {
    if (v.is(Tag::Expr)) return expr_value(expr_neg(expr_of(v)));
    if (v.is(Tag::Poly)) return poly_neg(*v.poly());
    return std::nullopt;
}

}  // namespace qv
