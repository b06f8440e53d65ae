// Expression trees of the model pack and their evaluation over complex
// doubles.
//
// A tree is read once from its JSON form ({"n": 2.5}, {"s": "V_in"},
// {"+": [...]}, {"^": [base, exponent]}, {"f": "sin", "a": [x]}, ...) and
// evaluated with a scope that maps symbol names to doubles. Evaluation is a
// plain recursive walk; non-finite results are values, not failures.
//
// Contents:
//   ExprForm, FuncCode, ExprNode           - the tree
//   read_expr, read_expr_array             - the JSON reader
//   ExprScope, CValue, eval_complex        - evaluation
//   lambert_w                              - the real Lambert W function
//   cplx_pow .. cplx_exp, cplx_mul         - complex elementary functions
#pragma once

#include "json.hpp"
#include "py_value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------

enum class ExprForm : uint8_t { Num, Rational, Complex, Symbol, Sum, Product, Pow, Func };

// Function codes; the names that select them are in func_name.
enum class FuncCode : uint8_t {
    Sin = 0,
    Cos = 1,
    Tan = 2,
    Asin = 3,
    Acos = 4,
    Atan = 5,
    Exp = 6,
    Expm1 = 7,
    Log = 8,
    Log1p = 9,
    Abs = 10,
    Sinh = 11,
    Cosh = 12,
    Tanh = 13,
    LambertW = 14,       // principal branch
    LambertWLower = 15,  // branch -1
};

// One node; children are owned by their parent.
//   Num: a        Rational: a / b      Complex: a + i*b      Symbol: name
//   Sum / Product: args (terms, factors)
//   Pow: args[0] base, args[1] exponent
//   Func: args (only the first is evaluated) and func
struct ExprNode {
    ExprForm form = ExprForm::Num;
    double a = 0.0;
    double b = 0.0;
    std::string name;
    std::vector<ExprNode> args;
    FuncCode func = FuncCode::Sin;
};

// The function name of a code ("sin", ..., "LambertW" for both branches).
const char* func_name(FuncCode code);

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

// Reads one node and its children. Failure (ErrKind::Value) messages:
// "an expression node must be an object", "bad number", "unknown constant {}",
// "bad complex", "bad symbol", "bad list", "bad power",
// "unknown expression node", "bad LambertW arguments", "bad LambertW branch",
// "unsupported LambertW branch {}", "unsupported function {}".
Result<ExprNode> read_expr(const JsonValue& node);

// A JSON array read element by element (first failure wins); anything else
// fails with "bad list".
Result<std::vector<ExprNode>> read_expr_array(const JsonValue& value);

// ---------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------

// Symbol name (exact bytes) to value; owned by the caller.
using ExprScope = std::unordered_map<std::string, double>;

// A complex value as a pair of doubles.
struct CValue {
    double re = 0.0;
    double im = 0.0;
};

// The value of a tree. Failure (ErrKind::Value) messages: "no value for {}",
// "complex atan", "LambertW of a complex number", "LambertW of NaN",
// "LambertW below -1/e has no real value",
// "the lower branch of LambertW is real only for -1/e <= x < 0",
// "LambertW did not converge", and "function without argument" for a
// function node whose argument list is empty.
Result<CValue> eval_complex(const ExprNode& tree, const ExprScope& scope);

// The real w with w*e^w = x on the principal branch (w >= -1) or, with
// `lower`, on branch -1 (w <= -1). Fails with the LambertW messages above.
Result<double> lambert_w(double x, bool lower);

// ---------------------------------------------------------------------------
// Complex elementary functions (never fail)
// ---------------------------------------------------------------------------

// z^w, principal value; real bases and exponents take the real pow.
CValue cplx_pow(CValue z, CValue w);
// The product (x+iy)(v+iw); real times real stays real, so a product of
// real infinities has no NaN imaginary part.
CValue cplx_mul(CValue z, CValue w);
// Principal logarithm.
CValue cplx_log(CValue z);
CValue cplx_sin(CValue z);
CValue cplx_cos(CValue z);
// -i*log(iz + sqrt(1 - z^2)).
CValue cplx_asin(CValue z);
CValue cplx_acos(CValue z);
CValue cplx_exp(CValue z);

}  // namespace qv
