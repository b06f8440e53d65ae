// Symbolic expressions (tag 15) and polynomials over the rationals (tag 16).
//
// An Expr is an immutable tree node shared by a plain (non-atomic) intrusive
// reference count, like every runtime payload. The constructors keep every
// sum, product and power in canonical form (terms and factors sorted by
// expr_cmp, like terms and like bases collected, numbers folded) and never
// fail: undefined results are the values zoo and nan. A Poly is a dense list
// of rational coefficients in one named generator.
//
// Values may be nested as deep as memory allows. Printing, the float value,
// the canonical order, equality, the queries, the coefficients of a
// polynomial, a power spread over a product and release walk a tree with an
// explicit stack (pysym_stack.hpp), never by recursion on the machine stack.
//
// The one exception to "never fail": a power of an exact rational that would
// pass the exact integers' bit limit is not computed. rational_power then
// gives nothing and marks the thread's limit cell; symbolic_binary_op turns a
// marked cell into Unsupported "an integer beyond 64 bits".
//
// Contents:
//   SymForm, SymFunc, Expr, ExprRef                - the record
//   expr_number .. expr_nan                          - leaves
//   expr_add, expr_mul, expr_pow, expr_func, ...     - canonical constructors
//   expr_coeff_split, expr_scale, rational_power     - helpers of the constructors
//   expr_cmp, expr_equal                             - canonical order, equality
//   expr_free_symbols, expr_has_symbol, ...          - queries (expr_may_be_nonreal)
//   expr_text, display_degree                        - the printer
//   expr_value, expr_of                              - runtime values of tag 15
//   Poly, poly_value, poly_add .. poly_pow           - polynomials
//   to_poly, poly_to_expr, expr_coefficients         - conversions
//   value_to_expr, to_expr, symbolic_binary_op       - the operators' road
//   symbolic_neg                                     - unary minus
#pragma once

#include "py_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------

// The position of a form is the first key of the canonical order.
enum class SymForm : uint8_t { Number, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };

enum class SymFunc : uint8_t {
    Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs,
};

// The name a function prints as ("sin" .. "Abs").
const char* sym_func_name(SymFunc code);

class ExprRef;

// A shared reference to an immutable Expr; null only when default-made.
class ExprRef {
public:
    ExprRef() noexcept = default;
    explicit ExprRef(Expr* adopted) noexcept : p_(adopted) {}  // takes over one reference
    ExprRef(const ExprRef& o) noexcept;
    ExprRef(ExprRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ExprRef& operator=(const ExprRef& o) noexcept;
    ExprRef& operator=(ExprRef&& o) noexcept;
    ~ExprRef();

    const Expr& operator*() const { return *p_; }
    const Expr* operator->() const { return p_; }
    const Expr* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands the reference over to the caller (for PyValue::adopt).
    Expr* release() noexcept {
        Expr* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    Expr* p_ = nullptr;
};

using ExprVec = std::vector<ExprRef>;

struct Expr {
    HeapHead head;
    SymForm form = SymForm::Number;
    SymFunc code = SymFunc::Sin;  // Func
    ExactRational q;                // Number
    std::string name;               // Symbol
    ExprVec args;                   // Add terms, Mul factors, Pow {base, exponent}, Func {argument}
};

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

ExprRef expr_number(ExactRational q);  // q in lowest terms
ExprRef expr_int(long n);
ExprRef expr_symbol(std::string_view name);
ExprRef expr_pi();
ExprRef expr_e();
ExprRef expr_zoo();
ExprRef expr_nan();

inline bool expr_is(const ExprRef& x, SymForm f) { return x->form == f; }
bool expr_is_number(const ExprRef& x, long n);  // a Number equal to n
bool expr_is_integer(const ExprRef& x);         // a Number with denominator 1

// ---------------------------------------------------------------------------
// Canonical constructors (total)
// ---------------------------------------------------------------------------

ExprRef expr_add(ExprVec terms);
ExprRef expr_mul(ExprVec factors);
ExprRef expr_pow(ExprRef base, ExprRef exponent);
ExprRef expr_func(SymFunc code, ExprRef x);  // builds exp and Abs
ExprRef expr_neg(ExprRef x);
ExprRef expr_sub(ExprRef a, ExprRef b);
ExprRef expr_div(ExprRef a, ExprRef b);

struct CoeffSplit {
    ExactRational c;
    ExprRef rest;
};
// (q, 1) for a Number q; (q, rest) for a Mul led by the Number q; else (1, x).
CoeffSplit expr_coeff_split(const ExprRef& x);

// c times rest, built directly (a sum is distributed).
ExprRef expr_scale(const ExactRational& c, ExprRef rest);

// b ** e for two rationals, or nothing when it stays an unevaluated power.
// A power beyond the exact integers' bit limit gives nothing and marks the
// thread's limit cell (see expr_limit_take).
std::optional<ExprRef> rational_power(const ExactRational& b, const ExactRational& e);

// The thread's limit cell: set by rational_power when a power was refused
// for its size. expr_limit_take reads and clears it.
bool expr_limit_take();

// ---------------------------------------------------------------------------
// Order, equality and queries
// ---------------------------------------------------------------------------

// The canonical total order: <0, 0 or >0.
int expr_cmp(const Expr& a, const Expr& b);
// Structural equality (rationals by value, names by bytes).
bool expr_equal(const Expr& a, const Expr& b);

std::vector<std::string> expr_free_symbols(const ExprRef& x);  // depth first, first meeting
bool expr_is_constant(const ExprRef& x);
bool expr_has_symbol(const ExprRef& x, std::string_view name);
bool expr_looks_negative(const ExprRef& x);
// True when x holds a power whose exponent is not an integer and whose base
// is not known to be at least zero (sqrt(-2), (-3)**y, sqrt(x), sqrt(pi - 4)),
// so that its value may be off the real line. Symbols stand for real values.
// A base is known to be at least zero by its form (a number at least zero,
// pi, E, Abs, exp, an even power, sums, products and powers of such) or, for
// a constant, by bounds on its value, rounded outward, that lie at or above
// zero; a constant too close to zero to tell counts as may be negative. The
// Abs rules that hold only for real values are applied only where this is
// false.
bool expr_may_be_nonreal(const ExprRef& x);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// The expression in the form of the usual computer-algebra string printer:
// "-2*x/(3*y)", "sqrt(2)/2", "x**2 + 2*x + 1".
std::string expr_text(const Expr& x);
// The key of the display order of a sum's terms (highest first).
ExactRational display_degree(const Expr& x);

// ---------------------------------------------------------------------------
// Runtime values
// ---------------------------------------------------------------------------

PyValue expr_value(ExprRef x);          // a new value of tag 15
ExprRef expr_of(const PyValue& v);      // the Expr of a tag 15 value (shared)

// ---------------------------------------------------------------------------
// Polynomials
// ---------------------------------------------------------------------------

struct Poly {
    HeapHead head;
    std::vector<ExactRational> coeffs;    // coefficient of gen^k at k; no trailing zero
    std::string gen;                      // the generator's name
    std::optional<ExprVec> irrational;    // never made by this runtime's operations
};

// A new polynomial value of tag 16; trailing zero coefficients are dropped.
PyValue poly_value(std::vector<ExactRational> coeffs, std::string gen);

PyValue poly_add(const Poly& a, const Poly& b);  // in a's generator
PyValue poly_neg(const Poly& a);
PyValue poly_mul(const Poly& a, const Poly& b);
PyValue poly_pow(const Poly& a, unsigned n);      // n in 0..512

// A polynomial value itself (its own generator), or the value converted in
// generator g when its expression has rational coefficients in g.
std::optional<PyValue> to_poly(const PyValue& v, std::string_view g);
ExprRef poly_to_expr(const Poly& p);
// Coefficients of x as a polynomial in g, or nothing.
std::optional<ExprVec> expr_coefficients(const ExprRef& x, std::string_view g);
ExprVec coefficient_product(const ExprVec& p, const ExprVec& q);

// Two polynomials equal field by field.
bool poly_equal(const Poly& a, const Poly& b);

// ---------------------------------------------------------------------------
// The operators' road
// ---------------------------------------------------------------------------

// bool, int, big int, finite float, Fraction and expression values as an
// Expr; nothing for every other value (polynomials included).
std::optional<ExprRef> value_to_expr(const PyValue& v);
// value_to_expr, and a polynomial through its expression; Type "cannot use
// {} as an expression" with the type name otherwise.
Result<ExprRef> to_expr(const PyValue& v);

// The expression and polynomial road of + - * / **; nothing when neither
// operand is an expression or a polynomial.
std::optional<PyResult> symbolic_binary_op(const PyValue& left, const PyValue& right, const char* op);

// Unary minus of an expression or a polynomial; nothing for other kinds.
std::optional<PyValue> symbolic_neg(const PyValue& v);

// Expression equality of py_eq: both sides through value_to_expr.
bool expr_values_equal(const PyValue& a, const PyValue& b);

}  // namespace qv
