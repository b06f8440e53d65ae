// Symbolic expressions: the record, the canonical order and the canonical
// constructors of sums, products, powers, exp and Abs.
#include "pysym.hpp"

#include "py_int.hpp"
#include "pysym_stack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// References and payloads
// ---------------------------------------------------------------------------

namespace {

void expr_retain(Expr* p) {
    if (p == nullptr) return;
    if (p->head.refs == UINT32_MAX) std::abort();
    ++p->head.refs;
}

void expr_release(Expr* p) {
    if (p != nullptr && --p->head.refs == 0) payload_free(p);
}

}  // namespace

ExprRef::ExprRef(const ExprRef& o) noexcept : p_(o.p_) { expr_retain(p_); }

ExprRef& ExprRef::operator=(const ExprRef& o) noexcept {
    if (p_ != o.p_) {
        expr_retain(o.p_);
        expr_release(p_);
        p_ = o.p_;
    }
    return *this;
}

ExprRef& ExprRef::operator=(ExprRef&& o) noexcept {
    if (this != &o) {
        expr_release(p_);
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

ExprRef::~ExprRef() { expr_release(p_); }

// Freeing a node frees the nodes below it whose last reference it held. A
// recursive destructor would take one machine-stack frame per level of a
// deep chain; instead the children of every dying node move into one list,
// and a node is deleted only once its own list of children is empty.
void payload_free(Expr* p) {
    if (p->args.empty()) {
        delete p;
        return;
    }
    ExprVec pending = std::move(p->args);
    delete p;
    while (!pending.empty()) {
        ExprRef c = std::move(pending.back());
        pending.pop_back();
        if (c->head.refs == 1 && !c->args.empty()) {
            // The last reference: nobody else can see the node any more.
            auto* last = const_cast<Expr*>(c.get());
            for (ExprRef& a : last->args) pending.push_back(std::move(a));
            last->args.clear();
        }
    }  // c goes here: a node without children, or one that is still shared
}
bool expr_truth(const Expr* e) { return !(e->form == SymForm::Number && sgn(e->q) == 0); }

PyValue expr_value(ExprRef x) { return PyValue::adopt(Tag::Expr, x.release()); }

ExprRef expr_of(const PyValue& v) {
    Expr* p = v.expr();
    expr_retain(p);
    return ExprRef(p);
}

const char* sym_func_name(SymFunc code) {
    static const char* const kNames[] = {"sin",  "cos",  "tan",  "sec", "csc", "cot", "asin", "acos",
                                         "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};
    return kNames[static_cast<int>(code)];
}

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

namespace {

ExprRef make_node(SymForm form) {
    auto* e = new Expr;
    e->form = form;
    return ExprRef(e);
}

ExprRef make_node(SymForm form, ExprVec args) {
    auto* e = new Expr;
    e->form = form;
    e->args = std::move(args);
    return ExprRef(e);
}

ExprRef make_pow(ExprRef b, ExprRef e) {
    ExprVec args;
    args.reserve(2);
    args.push_back(std::move(b));
    args.push_back(std::move(e));
    return make_node(SymForm::Pow, std::move(args));
}

ExprRef make_func(SymFunc code, ExprRef x) {
    auto* e = new Expr;
    e->form = SymForm::Func;
    e->code = code;
    e->args.push_back(std::move(x));
    return ExprRef(e);
}

const ExprRef& base_of(const ExprRef& p) { return p->args[0]; }
const ExprRef& exp_of(const ExprRef& p) { return p->args[1]; }

bool is_func(const ExprRef& x, SymFunc c) { return x->form == SymForm::Func && x->code == c; }

}  // namespace

ExprRef expr_number(ExactRational q) {
    auto* e = new Expr;
    e->form = SymForm::Number;
    e->q = std::move(q);
    return ExprRef(e);
}

ExprRef expr_int(long n) { return expr_number(ExactRational(n)); }

ExprRef expr_symbol(std::string_view name) {
    auto* e = new Expr;
    e->form = SymForm::Symbol;
    e->name.assign(name);
    return ExprRef(e);
}

ExprRef expr_pi() { return make_node(SymForm::Pi); }
ExprRef expr_e() { return make_node(SymForm::E); }
ExprRef expr_zoo() { return make_node(SymForm::ComplexInfinity); }
ExprRef expr_nan() { return make_node(SymForm::NaN); }

bool expr_is_number(const ExprRef& x, long n) { return x->form == SymForm::Number && x->q == n; }
bool expr_is_integer(const ExprRef& x) { return x->form == SymForm::Number && x->q.get_den() == 1; }

// ---------------------------------------------------------------------------
// Canonical order and equality
// ---------------------------------------------------------------------------

namespace {

// A pair of nodes still to compare; sizes marks the length comparison of two
// sums or products, made after their common items.
struct ComparePair {
    const Expr* a;
    const Expr* b;
    bool sizes;
};

}  // namespace

// Both walks below compare node pairs in the order of the recursive
// definition (items in order, a power's base before its exponent), on an
// explicit stack.
int expr_cmp(const Expr& a, const Expr& b) {
    WalkStack<ComparePair> todo;
    todo.push(ComparePair{&a, &b, false});
    while (!todo.empty()) {
        const ComparePair p = todo.pop();
        const Expr& x = *p.a;
        const Expr& y = *p.b;
        if (p.sizes) {
            if (x.args.size() != y.args.size()) return x.args.size() < y.args.size() ? -1 : 1;
            continue;
        }
        if (&x == &y) continue;
        if (x.form != y.form) return x.form < y.form ? -1 : 1;
        switch (x.form) {
            case SymForm::Number:
                if (int c = cmp(x.q, y.q)) return c;
                break;
            case SymForm::Symbol: {
                int c = x.name.compare(y.name);  // bytewise; a proper prefix first
                if (c != 0) return c < 0 ? -1 : 1;
                break;
            }
            case SymForm::Add:
            case SymForm::Mul: {
                todo.push(ComparePair{&x, &y, true});
                for (size_t i = std::min(x.args.size(), y.args.size()); i-- > 0;)
                    todo.push(ComparePair{x.args[i].get(), y.args[i].get(), false});
                break;
            }
            case SymForm::Pow:
                todo.push(ComparePair{x.args[1].get(), y.args[1].get(), false});
                todo.push(ComparePair{x.args[0].get(), y.args[0].get(), false});
                break;
            case SymForm::Func:
                if (x.code != y.code) return x.code < y.code ? -1 : 1;
                todo.push(ComparePair{x.args[0].get(), y.args[0].get(), false});
                break;
            default: break;  // Pi, E, zoo, nan
        }
    }
    return 0;
}

bool expr_equal(const Expr& a, const Expr& b) {
    WalkStack<ComparePair> todo;
    todo.push(ComparePair{&a, &b, false});
    while (!todo.empty()) {
        const ComparePair p = todo.pop();
        const Expr& x = *p.a;
        const Expr& y = *p.b;
        if (&x == &y) continue;
        if (x.form != y.form) return false;
        switch (x.form) {
            case SymForm::Number:
                if (x.q != y.q) return false;
                break;
            case SymForm::Symbol:
                if (x.name != y.name) return false;
                break;
            case SymForm::Func:
                if (x.code != y.code) return false;
                [[fallthrough]];
            case SymForm::Add:
            case SymForm::Mul:
            case SymForm::Pow:
                if (x.args.size() != y.args.size()) return false;
                for (size_t i = x.args.size(); i-- > 0;)
                    todo.push(ComparePair{x.args[i].get(), y.args[i].get(), false});
                break;
            default: break;
        }
    }
    return true;
}

namespace {

struct ExprLess {
    bool operator()(const ExprRef& a, const ExprRef& b) const { return expr_cmp(*a, *b) < 0; }
};

// A stable sort in canonical order: insertion up to 20 items, the library's
// stable sort above; both keep equal items in their order.
void sort_canonical(ExprVec& xs) {
    if (xs.size() <= 20) {
        for (size_t i = 1; i < xs.size(); ++i) {
            ExprRef x = std::move(xs[i]);
            size_t j = i;
            while (j > 0 && expr_cmp(*x, *xs[j - 1]) < 0) {
                xs[j] = std::move(xs[j - 1]);
                --j;
            }
            xs[j] = std::move(x);
        }
        return;
    }
    std::stable_sort(xs.begin(), xs.end(), ExprLess{});
}

}  // namespace

// ---------------------------------------------------------------------------
// Coefficients
// ---------------------------------------------------------------------------

CoeffSplit expr_coeff_split(const ExprRef& x) {
    if (x->form == SymForm::Number) return CoeffSplit{x->q, expr_int(1)};
    if (x->form == SymForm::Mul && x->args[0]->form == SymForm::Number) {
        if (x->args.size() == 2) return CoeffSplit{x->args[0]->q, x->args[1]};
        ExprVec rest(x->args.begin() + 1, x->args.end());
        return CoeffSplit{x->args[0]->q, make_node(SymForm::Mul, std::move(rest))};
    }
    return CoeffSplit{ExactRational(1), x};
}

ExprRef expr_scale(const ExactRational& c, ExprRef rest) {
    if (sgn(c) == 0) return expr_int(0);
    if (expr_is_number(rest, 1)) return expr_number(c);
    if (c == 1) return rest;
    if (rest->form == SymForm::Add) {
        ExprVec terms;
        terms.reserve(rest->args.size());
        for (const ExprRef& t : rest->args) terms.push_back(expr_mul(ExprVec{expr_number(c), t}));
        return expr_add(std::move(terms));
    }
    ExprVec factors;
    factors.push_back(expr_number(c));
    if (rest->form == SymForm::Mul) {
        factors.insert(factors.end(), rest->args.begin(), rest->args.end());
    } else {
        factors.push_back(std::move(rest));
    }
    return make_node(SymForm::Mul, std::move(factors));
}

// ---------------------------------------------------------------------------
// Sums
// ---------------------------------------------------------------------------

ExprRef expr_add(ExprVec terms) {
    ExprVec flat;
    flat.reserve(terms.size());
    for (ExprRef& t : terms) {
        if (t->form == SymForm::Add) {
            flat.insert(flat.end(), t->args.begin(), t->args.end());
        } else {
            flat.push_back(std::move(t));
        }
    }
    size_t zoos = 0;
    for (const ExprRef& t : flat) {
        if (t->form == SymForm::NaN) return expr_nan();
        if (t->form == SymForm::ComplexInfinity) ++zoos;
    }
    if (zoos >= 2) return expr_nan();
    if (zoos == 1) return expr_zoo();

    ExactRational constant(0);
    std::map<ExprRef, ExactRational, ExprLess> like;
    for (const ExprRef& t : flat) {
        if (t->form == SymForm::Number) {
            constant += t->q;
            continue;
        }
        CoeffSplit s = expr_coeff_split(t);
        like[std::move(s.rest)] += s.c;  // a new rest starts at 0
    }
    ExprVec out;
    if (sgn(constant) != 0) out.push_back(expr_number(constant));
    for (auto& [rest, c] : like) {
        if (sgn(c) == 0) continue;
        out.push_back(expr_scale(c, rest));
    }
    if (out.empty()) return expr_int(0);
    if (out.size() == 1) return std::move(out[0]);
    sort_canonical(out);
    return make_node(SymForm::Add, std::move(out));
}

// ---------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------

ExprRef expr_mul(ExprVec factors) {
    ExprVec flat;
    flat.reserve(factors.size());
    for (ExprRef& f : factors) {
        if (f->form == SymForm::Mul) {
            flat.insert(flat.end(), f->args.begin(), f->args.end());
        } else {
            flat.push_back(std::move(f));
        }
    }
    bool zoo = false;
    bool zero = false;
    for (const ExprRef& f : flat) {
        if (f->form == SymForm::NaN) return expr_nan();
        if (f->form == SymForm::ComplexInfinity) zoo = true;
        if (f->form == SymForm::Number && sgn(f->q) == 0) zero = true;
    }
    if (zoo) return zero ? expr_nan() : expr_zoo();
    if (zero) return expr_int(0);

    ExactRational coeff(1);
    std::map<ExprRef, ExprVec, ExprLess> bases;  // base -> exponents in the order met
    for (ExprRef& f : flat) {
        if (f->form == SymForm::Number) {
            coeff *= f->q;
        } else if (f->form == SymForm::Pow) {
            bases[base_of(f)].push_back(exp_of(f));
        } else if (is_func(f, SymFunc::Exp)) {
            bases[expr_e()].push_back(f->args[0]);
        } else {
            bases[f].push_back(expr_int(1));
        }
    }
    ExprVec list;
    for (auto& [base, exps] : bases) {
        ExprRef p = expr_pow(base, expr_add(std::move(exps)));
        switch (p->form) {
            case SymForm::Number: coeff *= p->q; break;
            case SymForm::Mul:
                for (const ExprRef& g : p->args) {
                    if (g->form == SymForm::Number) {
                        coeff *= g->q;
                    } else {
                        list.push_back(g);
                    }
                }
                break;
            case SymForm::ComplexInfinity: return expr_zoo();
            case SymForm::NaN: return expr_nan();  // kept out of a product
            default: list.push_back(std::move(p)); break;
        }
    }
    if (sgn(coeff) == 0) return expr_int(0);
    sort_canonical(list);
    if (list.empty()) return expr_number(coeff);
    if (list.size() == 1) {
        if (coeff == 1) return std::move(list[0]);
        if (list[0]->form == SymForm::Add) {
            ExprVec terms;
            terms.reserve(list[0]->args.size());
            for (const ExprRef& t : list[0]->args) terms.push_back(expr_mul(ExprVec{expr_number(coeff), t}));
            return expr_add(std::move(terms));
        }
    }
    ExprVec out;
    out.reserve(list.size() + 1);
    if (coeff != 1) out.push_back(expr_number(coeff));
    for (ExprRef& f : list) out.push_back(std::move(f));
    return make_node(SymForm::Mul, std::move(out));
}

ExprRef expr_neg(ExprRef x) { return expr_mul(ExprVec{expr_int(-1), std::move(x)}); }

ExprRef expr_sub(ExprRef a, ExprRef b) { return expr_add(ExprVec{std::move(a), expr_neg(std::move(b))}); }

ExprRef expr_div(ExprRef a, ExprRef b) {
    return expr_mul(ExprVec{std::move(a), expr_pow(std::move(b), expr_int(-1))});
}

// ---------------------------------------------------------------------------
// Powers of rationals
// ---------------------------------------------------------------------------

namespace {

thread_local bool limit_hit = false;

// (bit length of the larger part of the base - 1) * |n| against the exact
// integers' limit, estimated before computing anything. A base of 1 or -1
// (top_bits 1) passes for any n.
bool exceeds_limit(uint64_t top_bits, const ExactInt& n) {
    if (top_bits <= 1) return false;
    ExactInt m = abs(n);
    if (!mpz_fits_ulong_p(m.get_mpz_t())) return true;
    unsigned __int128 e = static_cast<unsigned __int128>(top_bits - 1) * mpz_get_ui(m.get_mpz_t());
    return e > kExactBitLimit;
}

uint64_t top_bits(const ExactRational& b) {
    return std::max(exact_bit_length(b.get_num()), exact_bit_length(b.get_den()));
}

// b ** n for a nonzero b, exactly, inverted for a negative n. The caller has
// checked the size estimate.
ExactRational exact_rational_pow(const ExactRational& b, const ExactInt& n) {
    ExactInt m = abs(n);
    ExactRational r;
    if (mpz_cmpabs_ui(b.get_num().get_mpz_t(), 1) == 0 && b.get_den() == 1) {
        // |b| = 1: only the sign depends on n.
        r = (sgn(b) < 0 && mpz_odd_p(m.get_mpz_t())) ? -1 : 1;
    } else {
        const unsigned long k = mpz_get_ui(m.get_mpz_t());
        mpz_pow_ui(r.get_num_mpz_t(), b.get_num().get_mpz_t(), k);
        mpz_pow_ui(r.get_den_mpz_t(), b.get_den().get_mpz_t(), k);
    }
    if (sgn(n) < 0) r = 1 / r;  // keeps lowest terms and a positive denominator
    return r;
}

struct RootSplit {
    ExactInt a;       // the q-th roots taken out
    ExactInt remain;  // what stays under the root
};

// The primes up to the largest trial divisor.
const std::vector<unsigned long>& trial_primes() {
    static const std::vector<unsigned long> primes = [] {
        constexpr unsigned long kLast = 99999;
        std::vector<bool> composite(kLast + 1, false);
        std::vector<unsigned long> out;
        for (unsigned long d = 2; d <= kLast; ++d) {
            if (composite[d]) continue;
            out.push_back(d);
            for (unsigned long m = d * d; m <= kLast; m += d) composite[m] = true;
        }
        return out;
    }();
    return primes;
}

// n = a^q * remain, taking out q-th powers of the divisors 2, 3, 4, ... up to
// 99,999 while d*d does not pass what remains, then an exact q-th power of
// what remains. Only primes are tried: once every q-th power of a prime p is
// out, fewer than q factors p are left, so no later multiple of p can have
// its q-th power divide what remains.
RootSplit take_roots(const ExactInt& n, unsigned long q) {
    RootSplit s{ExactInt(1), n};
    for (unsigned long d : trial_primes()) {
        if (mpz_cmp_ui(s.remain.get_mpz_t(), d * d) < 0) break;
        if (!mpz_divisible_ui_p(s.remain.get_mpz_t(), d)) continue;
        // The multiplicity of d, then as many whole q-th powers as it holds
        // (the same as dividing d^q out again and again).
        ExactInt rest;
        ExactInt dz(d);
        const mp_bitcnt_t v = mpz_remove(rest.get_mpz_t(), s.remain.get_mpz_t(), dz.get_mpz_t());
        const unsigned long k = v / q;
        if (k == 0) continue;
        ExactInt dk;
        mpz_ui_pow_ui(dk.get_mpz_t(), d, k);
        ExactInt dkq;
        mpz_pow_ui(dkq.get_mpz_t(), dk.get_mpz_t(), q);
        s.remain /= dkq;
        s.a *= dk;
    }
    ExactInt r;
    if (mpz_root(r.get_mpz_t(), s.remain.get_mpz_t(), q) != 0) {
        s.a *= r;
        s.remain = 1;
    }
    return s;
}

}  // namespace

bool expr_limit_take() {
    bool hit = limit_hit;
    limit_hit = false;
    return hit;
}

std::optional<ExprRef> rational_power(const ExactRational& b, const ExactRational& e) {
    if (e.get_den() == 1) {
        const ExactInt& n = e.get_num();
        if (!mpz_fits_slong_p(n.get_mpz_t())) return std::nullopt;
        if (sgn(b) == 0) return sgn(n) <= 0 ? expr_zoo() : expr_int(0);
        if (exceeds_limit(top_bits(b), n)) {
            limit_hit = true;
            return std::nullopt;
        }
        return expr_number(exact_rational_pow(b, n));
    }
    if (sgn(b) == 0) return sgn(e) > 0 ? expr_int(0) : expr_zoo();
    const ExactInt& p = e.get_num();
    const ExactInt& q = e.get_den();
    if (sgn(b) < 0 || mpz_cmp_ui(q.get_mpz_t(), 0xFFFFFFFFul) > 0) return std::nullopt;
    const unsigned long qn = mpz_get_ui(q.get_mpz_t());

    ExactInt w;
    ExactInt r;
    mpz_fdiv_qr(w.get_mpz_t(), r.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
    if (exceeds_limit(top_bits(b), w)) {
        limit_hit = true;
        return std::nullopt;
    }
    ExactRational c = exact_rational_pow(b, w);
    RootSplit num = take_roots(b.get_num(), qn);
    RootSplit den = take_roots(b.get_den(), qn);
    const unsigned long rn = mpz_get_ui(r.get_mpz_t());  // 0 < r < q < 2^32
    ExactRational ratio(num.a, den.a);
    ratio.canonicalize();
    c *= exact_rational_pow(ratio, ExactInt(rn));

    const bool m_one = num.remain == 1;
    const bool md_one = den.remain == 1;
    if (m_one && md_one) return expr_number(c);
    ExactRational frac(r, q);
    frac.canonicalize();
    ExprRef rest;
    if (!m_one && md_one) {
        rest = make_pow(expr_number(ExactRational(num.remain)), expr_number(frac));
    } else if (m_one) {
        rest = make_pow(expr_number(ExactRational(den.remain)), expr_number(ExactRational(-frac)));
    } else {
        ExprVec two;
        two.push_back(make_pow(expr_number(ExactRational(num.remain)), expr_number(frac)));
        two.push_back(make_pow(expr_number(ExactRational(den.remain)), expr_number(ExactRational(-frac))));
        rest = make_node(SymForm::Mul, std::move(two));
    }
    return expr_scale(c, std::move(rest));
}

// ---------------------------------------------------------------------------
// Powers and functions
// ---------------------------------------------------------------------------

namespace {

// The rules of a power up to its distribution over a product: the value of
// b**e, or nothing when b is a product and e an integer, so that each factor
// is to be raised to e. The rules that hand over to another power go round
// the loop instead of calling themselves, so a chain of nested powers takes
// no stack.
std::optional<ExprRef> power_step(ExprRef& b, ExprRef& e) {
    for (;;) {
        if (b->form == SymForm::NaN || e->form == SymForm::NaN) return expr_nan();
        if (expr_is_number(e, 0)) return expr_int(1);
        if (expr_is_number(e, 1)) return b;
        if (b->form == SymForm::E) return expr_func(SymFunc::Exp, std::move(e));
        if (b->form == SymForm::ComplexInfinity) {
            if (e->form != SymForm::Number) return expr_nan();
            return sgn(e->q) > 0 ? expr_zoo() : expr_int(0);
        }
        if (expr_is_number(b, 1)) return expr_int(1);
        const bool e_even = expr_is_integer(e) && mpz_even_p(e->q.get_num().get_mpz_t());
        // Abs(a)**(2k) = a**(2k) only for a real a.
        if (is_func(b, SymFunc::Abs) && e_even && !expr_may_be_nonreal(b->args[0])) {
            ExprRef a = b->args[0];
            b = std::move(a);
            continue;
        }
        if (b->form == SymForm::Number && e->form == SymForm::Number) {
            if (auto r = rational_power(b->q, e->q)) return std::move(*r);
            if (sgn(b->q) == 0) return sgn(e->q) > 0 ? expr_int(0) : expr_zoo();
        }
        // (x**(2k))**(1/2) = Abs(x)**k, for a real x with a free symbol.
        if (b->form == SymForm::Pow && e->form == SymForm::Number && e->q == ExactRational(1, 2)) {
            const ExprRef& k = exp_of(b);
            if (expr_is_integer(k) && sgn(k->q) > 0 && mpz_even_p(k->q.get_num().get_mpz_t()) &&
                !expr_is_constant(base_of(b)) && !expr_may_be_nonreal(base_of(b))) {
                ExprRef half = expr_number(k->q / 2);
                b = expr_func(SymFunc::Abs, base_of(b));
                e = std::move(half);
                continue;
            }
        }
        if (expr_is_integer(e)) {
            if (b->form == SymForm::Pow) {
                ExprRef x = base_of(b);
                e = expr_mul(ExprVec{exp_of(b), e});
                b = std::move(x);
                continue;
            }
            if (b->form == SymForm::Mul) return std::nullopt;
            if (is_func(b, SymFunc::Exp)) return expr_func(SymFunc::Exp, expr_mul(ExprVec{b->args[0], e}));
        }
        return make_pow(std::move(b), std::move(e));
    }
}

// A product being raised to an integer, factor by factor.
struct Spread {
    ExprRef product;
    ExprRef e;
    ExprVec powers;  // the powers of the factors done so far
};

}  // namespace

// A factor of a product may itself lead to a product raised to an integer
// (((x*y)**(1/2)*z)**4): the products still being spread wait on a stack,
// and the product of a spread's powers is made once all its factors are
// done, in the order of the factors.
ExprRef expr_pow(ExprRef b, ExprRef e) {
    WalkStack<Spread, 4> spreads;
    for (;;) {
        std::optional<ExprRef> r = power_step(b, e);
        if (!r) {
            Spread s{std::move(b), e, {}};
            s.powers.reserve(s.product->args.size());
            b = s.product->args[0];
            spreads.push(std::move(s));
            continue;
        }
        // Hand the value to the spread waiting for it; a spread whose
        // factors are all done gives its product to the one below it.
        for (;;) {
            if (spreads.empty()) return std::move(*r);
            Spread& s = spreads.back();
            s.powers.push_back(std::move(*r));
            if (s.powers.size() < s.product->args.size()) {
                b = s.product->args[s.powers.size()];
                e = s.e;
                break;
            }
            ExprVec powers = std::move(s.powers);
            spreads.pop();
            r = expr_mul(std::move(powers));
        }
    }
}

ExprRef expr_func(SymFunc code, ExprRef x) {
    if (x->form == SymForm::ComplexInfinity) return code == SymFunc::Exp ? expr_nan() : expr_zoo();
    if (x->form == SymForm::NaN) return expr_nan();
    if (code == SymFunc::Exp) {
        if (expr_is_number(x, 0)) return expr_int(1);
        if (expr_is_number(x, 1)) return expr_e();
        if (is_func(x, SymFunc::Log)) return x->args[0];
        return make_func(SymFunc::Exp, std::move(x));
    }
    // Abs
    if (x->form == SymForm::Number) return expr_number(abs(x->q));
    if (expr_looks_negative(x)) {
        ExprRef m = expr_neg(x);
        // Both x and -x look negative: keep whichever sorts first, so the
        // two never hand the argument back and forth.
        if (!(expr_looks_negative(m) && expr_cmp(*m, *x) > 0)) return expr_func(SymFunc::Abs, std::move(m));
    }
    if (x->form == SymForm::Pow) {
        const ExprRef& b = base_of(x);
        const ExprRef& e = exp_of(x);
        // |(-a)**e| = a**e for a real e: sqrt(-2) has the size sqrt(2).
        if (b->form == SymForm::Number && sgn(b->q) < 0 && !expr_is_integer(e) && !expr_may_be_nonreal(e))
            return expr_pow(expr_number(abs(b->q)), e);
        // A real base to an even power is never negative.
        if (expr_is_integer(e) && mpz_even_p(e->q.get_num().get_mpz_t()) && !expr_may_be_nonreal(b)) return x;
    }
    if (is_func(x, SymFunc::Abs)) return x;
    return make_func(SymFunc::Abs, std::move(x));
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

bool expr_looks_negative(const ExprRef& x) {
    CoeffSplit s = expr_coeff_split(x);
    if (sgn(s.c) < 0) return true;
    if (x->form == SymForm::Add) {
        for (const ExprRef& t : x->args)
            if (t->form != SymForm::Number) return expr_looks_negative(t);
    }
    return false;
}

namespace {

// Visits x and every node below it, depth first and left to right (a power's
// base before its exponent), until visit returns true; true when it did.
template <class Visit>
bool any_node(const Expr& x, Visit visit) {
    WalkStack<const Expr*> todo;
    todo.push(&x);
    while (!todo.empty()) {
        const Expr* n = todo.pop();
        if (visit(*n)) return true;
        for (size_t i = n->args.size(); i-- > 0;) todo.push(n->args[i].get());
    }
    return false;
}

}  // namespace

std::vector<std::string> expr_free_symbols(const ExprRef& x) {
    std::vector<std::string> out;
    any_node(*x, [&](const Expr& n) {
        if (n.form == SymForm::Symbol && std::find(out.begin(), out.end(), n.name) == out.end())
            out.push_back(n.name);
        return false;
    });
    return out;
}

bool expr_is_constant(const ExprRef& x) {
    return !any_node(*x, [](const Expr& n) { return n.form == SymForm::Symbol; });
}

bool expr_has_symbol(const ExprRef& x, std::string_view name) {
    return any_node(*x, [&](const Expr& n) { return n.form == SymForm::Symbol && n.name == name; });
}

namespace {

// Bounds that enclose the value of a constant expression. Every step rounds
// its bounds outward, so the exact value lies between lo and hi however the
// doubles round; a constant whose bounds are not finite has none.
struct Bounds {
    double lo;
    double hi;
};

double down(double v, int steps = 1) {
    for (int i = 0; i < steps; ++i) v = std::nextafter(v, -HUGE_VAL);
    return v;
}

double up(double v, int steps = 1) {
    for (int i = 0; i < steps; ++i) v = std::nextafter(v, HUGE_VAL);
    return v;
}

// The library's pow and exp are within one unit in the last place of the
// exact value; their results are widened by two.
constexpr int kLibrarySteps = 2;

std::optional<Bounds> finite_bounds(Bounds b) {
    if (!std::isfinite(b.lo) || !std::isfinite(b.hi)) return std::nullopt;
    return b;
}

// Around the nearest double; a number's own sign is exact.
std::optional<Bounds> number_bounds(const ExactRational& q) {
    const double v = rational_nearest_f64(q);
    Bounds b{down(v), up(v)};
    if (sgn(q) >= 0) b.lo = std::max(b.lo, 0.0);
    if (sgn(q) <= 0) b.hi = std::min(b.hi, 0.0);
    return finite_bounds(b);
}

std::optional<Bounds> sum_bounds(Bounds a, Bounds b) { return finite_bounds({down(a.lo + b.lo), up(a.hi + b.hi)}); }

std::optional<Bounds> product_bounds(Bounds a, Bounds b) {
    const double p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return finite_bounds({down(*std::min_element(p, p + 4)), up(*std::max_element(p, p + 4))});
}

std::optional<Bounds> abs_bounds(Bounds a) {
    if (a.lo >= 0.0) return a;
    if (a.hi <= 0.0) return Bounds{-a.hi, -a.lo};
    return Bounds{0.0, std::max(-a.lo, a.hi)};
}

// b**e. An integer exponent n takes the power of the bounds of b, or of |b|
// for an even n, on which it is monotonic; any other exponent needs a base
// at least zero, and b**e then takes its extremes at the corners of the two
// ranges (e*log(b) is linear in each).
std::optional<Bounds> power_bounds(Bounds b, const Expr& e, std::optional<Bounds> eb) {
    if (e.form == SymForm::Number && e.q.get_den() == 1) {
        if (!mpz_fits_sint_p(e.q.get_num().get_mpz_t())) return std::nullopt;
        const int n = static_cast<int>(mpz_get_si(e.q.get_num().get_mpz_t()));
        const bool even = n % 2 == 0;
        Bounds m = b;
        if (even) {
            const double near = (b.lo <= 0.0 && b.hi >= 0.0) ? 0.0 : std::min(std::fabs(b.lo), std::fabs(b.hi));
            m = Bounds{near, std::max(std::fabs(b.lo), std::fabs(b.hi))};
        }
        if (n < 0 && m.lo <= 0.0 && m.hi >= 0.0) return std::nullopt;  // the base may be zero
        const double at_lo = std::pow(m.lo, n);
        const double at_hi = std::pow(m.hi, n);
        Bounds r = n > 0 ? Bounds{at_lo, at_hi} : Bounds{at_hi, at_lo};
        r = Bounds{down(r.lo, kLibrarySteps), up(r.hi, kLibrarySteps)};
        if (even) r.lo = std::max(r.lo, 0.0);
        return finite_bounds(r);
    }
    if (!eb || b.lo < 0.0 || (b.lo == 0.0 && eb->lo <= 0.0)) return std::nullopt;
    const double p[] = {std::pow(b.lo, eb->lo), std::pow(b.lo, eb->hi), std::pow(b.hi, eb->lo),
                        std::pow(b.hi, eb->hi)};
    return finite_bounds({std::max(down(*std::min_element(p, p + 4), kLibrarySteps), 0.0),
                          up(*std::max_element(p, p + 4), kLibrarySteps)});
}

// What the realness query knows of a node: whether it holds a power that
// may be off the real line, whether its value is known to be at least zero
// (for a real value), and bounds on the value of a constant.
struct RealInfo {
    bool nonreal = false;
    bool nonneg = false;
    std::optional<Bounds> bounds;
};

RealInfo leaf_real_info(const Expr& x) {
    RealInfo r;
    switch (x.form) {
        case SymForm::Number:
            r.nonneg = sgn(x.q) >= 0;
            r.bounds = number_bounds(x.q);
            break;
        case SymForm::Pi:
            r.nonneg = true;
            r.bounds = Bounds{down(3.141592653589793), up(3.141592653589793)};
            break;
        case SymForm::E:
            r.nonneg = true;
            r.bounds = Bounds{down(2.718281828459045), up(2.718281828459045)};
            break;
        default: break;  // a symbol stands for any real value; zoo and nan
    }
    return r;
}

template <class Child>
RealInfo inner_real_info(const Expr& x, Child child) {
    RealInfo r;
    switch (x.form) {
        case SymForm::Add:
        case SymForm::Mul: {
            // Sums and products of terms at least zero are at least zero.
            r.nonneg = true;
            for (size_t i = 0; i < x.args.size(); ++i) {
                const RealInfo c = child(i);
                r.nonreal = r.nonreal || c.nonreal;
                r.nonneg = r.nonneg && c.nonneg;
                if (i == 0 || !r.bounds || !c.bounds) {
                    r.bounds = i == 0 ? c.bounds : std::nullopt;
                } else {
                    r.bounds = x.form == SymForm::Add ? sum_bounds(*r.bounds, *c.bounds)
                                                      : product_bounds(*r.bounds, *c.bounds);
                }
            }
            break;
        }
        case SymForm::Pow: {
            const RealInfo b = child(0);
            const RealInfo e = child(1);
            const Expr& ex = *x.args[1];
            const bool integer = ex.form == SymForm::Number && ex.q.get_den() == 1;
            const bool even = integer && mpz_even_p(ex.q.get_num().get_mpz_t());
            r.nonreal = b.nonreal || e.nonreal || (!integer && !b.nonneg);
            r.nonneg = b.nonneg || even;
            if (b.bounds && (integer || e.bounds)) r.bounds = power_bounds(*b.bounds, ex, e.bounds);
            break;
        }
        case SymForm::Func: {
            const RealInfo a = child(0);
            r.nonreal = a.nonreal;
            if (x.code == SymFunc::Abs) {
                r.nonneg = true;
                if (a.bounds) r.bounds = abs_bounds(*a.bounds);
            } else if (x.code == SymFunc::Exp) {
                r.nonneg = true;
                if (a.bounds) {
                    r.bounds = finite_bounds({std::max(down(std::exp(a.bounds->lo), kLibrarySteps), 0.0),
                                              up(std::exp(a.bounds->hi), kLibrarySteps)});
                }
            }
            break;
        }
        default: break;
    }
    // A constant whose bounds lie at or above zero.
    if (r.bounds && r.bounds->lo >= 0.0) r.nonneg = true;
    return r;
}

}  // namespace

// One walk from the leaves up, each shared node once: whether a power's base
// is known to be at least zero depends on what lies below it.
bool expr_may_be_nonreal(const ExprRef& x) {
    std::unordered_map<const Expr*, RealInfo> memo;
    auto inner = [](const Expr& n, auto child) { return inner_real_info(n, child); };
    fold_nodes(*x, memo, leaf_real_info, inner);
    return node_value(memo, leaf_real_info, *x).nonreal;
}

}  // namespace qv
