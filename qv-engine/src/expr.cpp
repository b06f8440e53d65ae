// Expression trees: see expr.hpp.
#include "expr.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// These are the values substituted for the "e" and "pi" constant nodes.
constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;

// A JSON number whose text reads as a finite double.
std::optional<double> finite_number(const JsonValue& v) {
    // Non-number kinds, unparsable text, infinities and NaN are all rejected.
    if (!v.is_number()) return std::nullopt;
    auto x = decimal_to_f64(v.text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

// Element k of an array as a finite double, else the default.
double element_or(const JsonValue& arr, size_t k, double dflt) {
    // A missing or non-finite element falls back to the default, so a rational written as [3]
    // reads as 3/1.
    if (k >= arr.items.size()) return dflt;
    auto x = finite_number(arr.items[k]);
    return x ? *x : dflt;
}

// A double in its shortest decimal form without an exponent ("1", "0.5").
std::string plain_decimal(double x) {
    // Fixed notation without a precision gives the shortest round-trip digits. The output of a
    // tiny subnormal runs to a few hundred characters, which fits in this buffer. No terminator is
    // written, so the string is cut at r.ptr.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// Leaf nodes carry their numbers in a and b: a value, a numerator/denominator pair or a
// real/imaginary pair.
ExprNode leaf(ExprForm form, double a, double b = 0.0) {
    ExprNode n;
    n.form = form;
    n.a = a;
    n.b = b;
    return n;
}

// A linear, case-sensitive scan: "Abs" is capitalised while the others are lower case. LambertW is
// handled separately by read_func.
bool func_code_of(std::string_view name, FuncCode& code) {
    static constexpr std::pair<std::string_view, FuncCode> kNames[] = {
        {"sin", FuncCode::Sin},     {"cos", FuncCode::Cos},     {"tan", FuncCode::Tan},
        {"asin", FuncCode::Asin},   {"acos", FuncCode::Acos},   {"atan", FuncCode::Atan},
        {"exp", FuncCode::Exp},     {"expm1", FuncCode::Expm1}, {"log", FuncCode::Log},
        {"log1p", FuncCode::Log1p}, {"Abs", FuncCode::Abs},     {"sinh", FuncCode::Sinh},
        {"cosh", FuncCode::Cosh},   {"tanh", FuncCode::Tanh},
    };
    for (const auto& [n, c] : kNames) {
        if (n == name) {
            code = c;
            return true;
        }
    }
    return false;
}

Result<ExprNode> read_func(const JsonValue& f, const JsonValue& a) {
    // A non-string "f" becomes an empty name, which then fails as an unsupported function.
    const std::string name = f.is_string() ? f.text : std::string();
    FuncCode code = FuncCode::Sin;
    if (name == "LambertW") {
        // LambertW takes one or two arguments, and the second is an object whose "n" selects the
        // branch.
        if (!a.is_array() || a.items.empty() || a.items.size() > 2) return err_value("bad LambertW arguments");
        code = FuncCode::LambertW;
        if (a.items.size() == 2) {
            const JsonValue* n = json_find(a.items[1], "n");
            if (n == nullptr || !n->is_number()) return err_value("bad LambertW branch");
            const auto br = decimal_to_f64(n->text);
            if (!br) return err_value("bad LambertW branch");
            // Branch 0 is the principal branch and -1 is the lower one. Any other value is
            // rejected, for example {"n":1} gives "unsupported LambertW branch 1".
            if (*br == 0.0) {
                code = FuncCode::LambertW;
            } else if (*br == -1.0) {
                code = FuncCode::LambertWLower;
            } else {
                return err_value("unsupported LambertW branch " + plain_decimal(*br));
            }
        }
    } else if (!func_code_of(name, code)) {
        return err_value("unsupported function " + name);
    }
    // Every element is read as an expression, including a branch object, which reads as a number
    // leaf because it has "n". Evaluation uses only args[0].
    QV_TRY(auto args, read_expr_array(a));
    ExprNode out;
    out.form = ExprForm::Func;
    out.func = code;
    out.args = std::move(args);
    return out;
}

// ---------------------------------------------------------------------------
// Evaluation helpers
// ---------------------------------------------------------------------------

CValue cmul(CValue p, CValue q) {
    // The real-only path avoids cross terms such as inf*0: multiplying (inf,0) by (2,0) gives
    // (inf,0) here, while the general formula would give a NaN imaginary part.
    if (p.im == 0.0 && q.im == 0.0) return {p.re * q.re, 0.0};
    return {p.re * q.re - p.im * q.im, q.re * p.im + p.re * q.im};
}

// 1 - z^2 for the inverse sine and cosine.
CValue one_minus_square(CValue z) {
    // With z = a+bi, z^2 = q + pi where q = a^2-b^2 and p = 2ab, so the result is (1-q, -p).
    const double a = z.re, b = z.im;
    if (b == 0.0) return {-(a * a) + 1.0, 0.0};
    const double p = a * b * 2.0;
    const double q = a * a - b * b;
    // When p is zero the square is real, so the imaginary part is set to exactly 0. For z = 2i, q
    // = -4 and the result is 5.
    if (p == 0.0) return {-q + 1.0, 0.0};
    return {(-q - p * 0.0) + 1.0, q * 0.0 - p};
}

// log(iz + sqrt(1 - z^2)).
CValue asin_log(CValue z) {
    // The square root is taken through cplx_pow with exponent 0.5, and iz = (-z.im, z.re) is added
    // to it component by component.
    const CValue s = cplx_pow(one_minus_square(z), CValue{0.5, 0.0});
    return cplx_log(CValue{s.re - z.im, s.im + z.re});
}

// The branch-point series of Lambert W.
double branch_series(double t) {
    // A polynomial in t up to t^4 around the branch point x = -1/e, where W = -1. lambert_w passes
    // t = p for the principal branch and t = -p for the lower one.
    return (((t + (-1.0)) + (t * t) / (-3.0)) + ((0.1527777777777778 * t) * t) * t) +
           (((-0.07962962962962963 * t) * t) * t) * t;
}

Result<CValue> eval_func(const ExprNode& n, const ExprScope& scope) {
    if (n.args.empty()) return err_value("function without argument");
    const ExprNode& arg = n.args[0];
    // log(a^b) with a positive real base and a real exponent is computed as b*log(a) without
    // forming a^b, so log(10^400) gives about 921.03 instead of the log of an overflowed value.
    if (n.func == FuncCode::Log && arg.form == ExprForm::Pow && arg.args.size() == 2) {
        QV_TRY(CValue a, eval_complex(arg.args[0], scope));
        QV_TRY(CValue b, eval_complex(arg.args[1], scope));
        if (a.re > 0.0 && a.im == 0.0 && b.im == 0.0) return CValue{b.re * std::log(a.re), 0.0};
        return cplx_log(cplx_pow(a, b));
    }
    QV_TRY(CValue z, eval_complex(arg, scope));
    const double x = z.re, y = z.im;
    switch (n.func) {
        case FuncCode::Sin: return cplx_sin(z);
        case FuncCode::Cos: return cplx_cos(z);
        case FuncCode::Tan: {
            const CValue s = cplx_sin(z);
            const CValue c = cplx_cos(z);
            // tan is computed as sin(z) times the conjugate of cos(z), divided by |cos(z)|^2.
            const double d = c.im * c.im + c.re * c.re;
            return CValue{(c.im * s.im + c.re * s.re) / d, (c.re * s.im - c.im * s.re) / d};
        }
        case FuncCode::Asin: return cplx_asin(z);
        case FuncCode::Acos: return cplx_acos(z);
        case FuncCode::Atan:
            // Written as !(y == 0.0) so that a NaN imaginary part is rejected as well.
            if (!(y == 0.0)) return err_value("complex atan");
            return CValue{std::atan(x), 0.0};
        case FuncCode::Exp: return cplx_exp(z);
        case FuncCode::Expm1: {
            if (y == 0.0) return CValue{std::expm1(x), 0.0};
            CValue e = cplx_exp(z);
            e.re -= 1.0;
            return e;
        }
        case FuncCode::Log: return cplx_log(z);
        case FuncCode::Log1p:
            // The real path requires x > -1. Otherwise the complex log of 1+z is used, so
            // log1p(-2) = log(-1) = (0, pi).
            if (x > -1.0 && y == 0.0) return CValue{std::log1p(x), 0.0};
            return cplx_log(CValue{1.0 + x, y});
        case FuncCode::Abs: return CValue{std::hypot(x, y), 0.0};
        // The hyperbolic functions use only the real part, and any imaginary part is ignored.
        case FuncCode::Sinh: return CValue{std::sinh(x), 0.0};
        case FuncCode::Cosh: return CValue{std::cosh(x), 0.0};
        case FuncCode::Tanh: return CValue{std::tanh(x), 0.0};
        case FuncCode::LambertW:
        case FuncCode::LambertWLower: {
            // An imaginary part up to 1e-12 times max(|x|, 1) is treated as rounding noise and
            // dropped.
            if (std::fabs(y) > std::fmax(std::fabs(x), 1.0) * 1e-12) return err_value("LambertW of a complex number");
            QV_TRY(double w, lambert_w(x, n.func == FuncCode::LambertWLower));
            return CValue{w, 0.0};
        }
    }
    return err_value("unsupported function");
}

}  // namespace

// Both LambertW codes give the same name, so the branch is not part of the returned text.
const char* func_name(FuncCode code) {
    switch (code) {
        case FuncCode::Sin: return "sin";
        case FuncCode::Cos: return "cos";
        case FuncCode::Tan: return "tan";
        case FuncCode::Asin: return "asin";
        case FuncCode::Acos: return "acos";
        case FuncCode::Atan: return "atan";
        case FuncCode::Exp: return "exp";
        case FuncCode::Expm1: return "expm1";
        case FuncCode::Log: return "log";
        case FuncCode::Log1p: return "log1p";
        case FuncCode::Abs: return "Abs";
        case FuncCode::Sinh: return "sinh";
        case FuncCode::Cosh: return "cosh";
        case FuncCode::Tanh: return "tanh";
        case FuncCode::LambertW:
        case FuncCode::LambertWLower: return "LambertW";
    }
    return "";
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

Result<ExprNode> read_expr(const JsonValue& node) {
    // Keys are tested in a fixed order and the first match wins, so an object with both "n" and
    // "s" is a number. "k" and "q" of the wrong type fall through to the later keys, whereas "n",
    // "c" and "s" of the wrong type are errors.
    if (!node.is_object()) return err_value("an expression node must be an object");
    if (const JsonValue* n = json_find(node, "n")) {
        auto x = finite_number(*n);
        if (!x) return err_value("bad number");
        return leaf(ExprForm::Num, *x);
    }
    if (const JsonValue* k = json_find(node, "k"); k != nullptr && k->is_string()) {
        if (k->text == "e") return leaf(ExprForm::Num, kE);
        if (k->text == "pi") return leaf(ExprForm::Num, kPi);
        return err_value("unknown constant " + k->text);
    }
    if (const JsonValue* q = json_find(node, "q"); q != nullptr && q->is_array()) {
        // Missing elements default to numerator 0 and denominator 1. The division happens only at
        // evaluation.
        return leaf(ExprForm::Rational, element_or(*q, 0, 0.0), element_or(*q, 1, 1.0));
    }
    if (const JsonValue* c = json_find(node, "c")) {
        if (!c->is_array()) return err_value("bad complex");
        return leaf(ExprForm::Complex, element_or(*c, 0, 0.0), element_or(*c, 1, 0.0));
    }
    if (const JsonValue* s = json_find(node, "s")) {
        if (!s->is_string()) return err_value("bad symbol");
        ExprNode out;
        out.form = ExprForm::Symbol;
        out.name = s->text;
        return out;
    }
    if (const JsonValue* sum = json_find(node, "+")) {
        QV_TRY(auto args, read_expr_array(*sum));
        ExprNode out;
        out.form = ExprForm::Sum;
        out.args = std::move(args);
        return out;
    }
    if (const JsonValue* prod = json_find(node, "*")) {
        QV_TRY(auto args, read_expr_array(*prod));
        ExprNode out;
        out.form = ExprForm::Product;
        out.args = std::move(args);
        return out;
    }
    if (const JsonValue* pw = json_find(node, "^")) {
        QV_TRY(auto args, read_expr_array(*pw));
        // Fewer than two operands cannot give a base and an exponent.
        if (args.size() < 2) return err_value("bad power");
        ExprNode out;
        out.form = ExprForm::Pow;
        // The last two elements are base and exponent; earlier ones are dropped.
        out.args.push_back(std::move(args[args.size() - 2]));
        out.args.push_back(std::move(args[args.size() - 1]));
        return out;
    }
    const JsonValue* f = json_find(node, "f");
    const JsonValue* a = json_find(node, "a");
    // Only a node with both "f" and "a" is read as a function call; anything else is unknown.
    if (f == nullptr || a == nullptr) return err_value("unknown expression node");
    return read_func(*f, *a);
}

Result<std::vector<ExprNode>> read_expr_array(const JsonValue& value) {
    // Any element that fails to read aborts the whole list with that element's error.
    if (!value.is_array()) return err_value("bad list");
    std::vector<ExprNode> out;
    out.reserve(value.items.size());
    for (const JsonValue& item : value.items) {
        QV_TRY(ExprNode n, read_expr(item));
        out.push_back(std::move(n));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------

Result<CValue> eval_complex(const ExprNode& tree, const ExprScope& scope) {
    switch (tree.form) {
        case ExprForm::Num: return CValue{tree.a, 0.0};
        case ExprForm::Rational: return CValue{tree.a / tree.b, 0.0};
        case ExprForm::Complex: return CValue{tree.a, tree.b};
        case ExprForm::Symbol: {
            // Symbols are real-valued: the scope's value becomes the real part, with a zero
            // imaginary part.
            auto it = scope.find(tree.name);
            if (it == scope.end()) return err_value("no value for " + tree.name);
            return CValue{it->second, 0.0};
        }
        case ExprForm::Sum: {
            // An empty sum is 0 and an empty product is 1.
            CValue acc{0.0, 0.0};
            for (const ExprNode& t : tree.args) {
                QV_TRY(CValue v, eval_complex(t, scope));
                acc.re += v.re;
                acc.im += v.im;
            }
            return acc;
        }
        case ExprForm::Product: {
            CValue acc{1.0, 0.0};
            for (const ExprNode& t : tree.args) {
                QV_TRY(CValue v, eval_complex(t, scope));
                acc = cmul(acc, v);
            }
            return acc;
        }
        case ExprForm::Pow: {
            if (tree.args.size() != 2) return err_value("bad power");
            const ExprNode& ex = tree.args[1];
            // The exponents 1/3 and -1/3 are matched before the exponent is evaluated. A
            // non-negative real base uses cbrt, so 8^(1/3) gives exactly 2 and 8^(-1/3) gives 0.5.
            // Other bases take the principal complex power.
            if (ex.form == ExprForm::Rational && ex.b == 3.0 && (ex.a == 1.0 || ex.a == -1.0)) {
                QV_TRY(CValue base, eval_complex(tree.args[0], scope));
                if (base.im == 0.0 && base.re >= 0.0) {
                    const double r = std::cbrt(base.re);
                    return CValue{ex.a > 0.0 ? r : 1.0 / r, 0.0};
                }
                return cplx_pow(base, CValue{ex.a / 3.0, 0.0});
            }
            QV_TRY(CValue base, eval_complex(tree.args[0], scope));
            QV_TRY(CValue e, eval_complex(ex, scope));
            return cplx_pow(base, e);
        }
        case ExprForm::Func: return eval_func(tree, scope);
    }
    return err_value("unknown expression node");
}

Result<double> lambert_w(double x, bool lower) {
    // NaN is rejected before the range test, since comparisons with NaN would otherwise pass
    // through.
    if (std::isnan(x)) return err_value("LambertW of NaN");
    // Distance of x from -1/e, scaled by e (e split into a high and a low part).
    const double b = 1.4456468917292502e-16 * x + (2.718281828459045 * x + 1.0);
    if (b < 0.0) {
        if (b >= -1.7763568394002505e-15) return -1.0;
        return err_value("LambertW below -1/e has no real value");
    }
    // The lower branch exists only on [-1/e, 0). Zero and infinity are handled directly on the
    // principal branch.
    if (lower && x >= 0.0) return err_value("the lower branch of LambertW is real only for -1/e <= x < 0");
    if (x == 0.0) return 0.0;
    if (std::isinf(x)) return std::numeric_limits<double>::infinity();
    // p = sqrt(2b) is the series variable. Below 0.001 the series is returned as is, and below 0.5
    // it is the starting guess for iteration.
    const double p = std::sqrt(b + b);
    double w;
    if (lower) {
        if (p < 0.001) return branch_series(-p);
        if (p < 0.5) {
            w = branch_series(-p);
        } else {
            // Far from the branch point, the starting guesses use log(-x) for the lower branch and
            // log(x) for the principal one: log x - log log x + log log x / log x.
            const double l1 = std::log(-x);
            const double l2 = std::log(-l1);
            w = l2 / l1 + (l1 - l2);
        }
    } else {
        if (p < 0.001) return branch_series(p);
        if (p < 0.5) {
            w = branch_series(p);
        } else if (x < 3.0) {
            // For moderate x on the principal branch, log(1+x) is the starting guess.
            w = std::log(1.0 + x);
        } else {
            const double l1 = std::log(x);
            const double l2 = std::log(l1);
            w = l2 / l1 + (l1 - l2);
        }
    }
    // Halley iteration.
    for (int k = 0; k < 64; ++k) {
        // Halley step for f(w) = w e^w - x. The denominator is f'(w) - (w+2) f / (2(w+1)), with
        // f'(w) = e^w (w+1).
        const double e = std::exp(w);
        const double f = w * e - x;
        const double den = e * (w + 1.0) - ((w + 2.0) * f) / ((w + 1.0) + (w + 1.0));
        // A zero or non-finite denominator stops the loop, and the residual check below decides
        // the result.
        if (den == 0.0 || !std::isfinite(den)) break;
        const double step = f / den;
        w = w - step;
        // The iteration stops once the step is within a few units of rounding of |w|+1.
        if ((std::fabs(w) + 1.0) * 8.881784197001252e-16 >= std::fabs(step)) return w;
    }
    // After 64 steps or an early stop, w is accepted only if |w e^w - x| is within 1e-13 of |x|.
    // The 1e-300 floor keeps that tolerance above zero.
    if (!std::isfinite(w)) return err_value("LambertW did not converge");
    const double resid = std::fabs(std::exp(w) * w - x);
    if (!(resid <= std::fmax(std::fabs(x), 1e-300) * 1e-13)) return err_value("LambertW did not converge");
    return w;
}

// ---------------------------------------------------------------------------
// Complex functions
// ---------------------------------------------------------------------------

CValue cplx_log(CValue z) {
    // A positive real argument gets a real log. Otherwise the principal value is used, with atan2
    // giving an angle in (-pi, pi], so log(-1) = (0, pi).
    if (z.re > 0.0 && z.im == 0.0) return {std::log(z.re), 0.0};
    return {std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

CValue cplx_exp(CValue z) {
    // Each function takes the real library path when the imaginary part is zero, so real inputs
    // keep an exactly zero imaginary part.
    if (z.im == 0.0) return {std::exp(z.re), 0.0};
    const double r = std::exp(z.re);
    return {std::cos(z.im) * r, std::sin(z.im) * r};
}

CValue cplx_sin(CValue z) {
    if (z.im == 0.0) return {std::sin(z.re), 0.0};
    return {std::sin(z.re) * std::cosh(z.im), std::sinh(z.im) * std::cos(z.re)};
}

CValue cplx_cos(CValue z) {
    if (z.im == 0.0) return {std::cos(z.re), 0.0};
    return {std::cos(z.re) * std::cosh(z.im), std::sinh(z.im) * (-std::sin(z.re))};
}

CValue cplx_mul(CValue z, CValue w) { return cmul(z, w); }

CValue cplx_pow(CValue z, CValue w) {
    const double a = z.re, b = z.im, c = w.re, d = w.im;
    // With both values real, std::pow is used for a positive base or an integer exponent, so
    // (-2)^3 stays -8. A zero base with a fractional exponent gives 0 for a positive exponent and
    // infinity otherwise.
    if (b == 0.0 && d == 0.0) {
        if (a > 0.0 || c == std::trunc(c)) return {std::pow(a, c), 0.0};
        if (a == 0.0) return {c > 0.0 ? 0.0 : std::numeric_limits<double>::infinity(), 0.0};
    } else if (b == 0.0 && a == 0.0) {
        // d is not zero here.
        return {c > 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN(), 0.0};
    }
    // A negative base with a fractional exponent goes through the log. For (-4)^0.5, l = (log 4,
    // pi), r = 2 and theta = pi/2, giving about (1.2e-16, 2).
    const CValue l = cplx_log(z);
    if (d == 0.0 && l.im == 0.0) return {std::exp(c * l.re), 0.0};
    const double r = std::exp(c * l.re - d * l.im);
    const double theta = l.re * d + c * l.im;
    // A zero angle keeps the imaginary part exactly 0 instead of sin(0)*r.
    if (theta == 0.0) return {r, 0.0};
    return {std::cos(theta) * r, std::sin(theta) * r};
}

CValue cplx_asin(CValue z) {
    // For real inputs in [-1, 1] the library is used. Otherwise asin z = -i log(iz + sqrt(1-z^2)).
    // For asin(2) the log is about (1.317, pi/2), giving (pi/2, -1.317).
    if (z.im == 0.0 && std::fabs(z.re) <= 1.0) return {std::asin(z.re), 0.0};
    const CValue l = asin_log(z);
    return {l.im, -l.re};
}

CValue cplx_acos(CValue z) {
    if (z.im == 0.0 && std::fabs(z.re) <= 1.0) return {std::acos(z.re), 0.0};
    const CValue l = asin_log(z);
    // acos(z) is computed as pi/2 minus asin(z), using the same log.
    return {1.5707963267948966 - l.im, l.re};
}

}  // namespace qv
