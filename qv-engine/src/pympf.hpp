// Multi-precision floats (mpf, tag 17) on MPFR.
//
// An mpf value holds one MPFR float in a shared, immutable payload. Each
// thread has a working precision (53 bits, never changed by the runtime);
// arithmetic is done at a wider working precision (117 bits at 53, else the
// precision plus 64) and the result becomes a float at 53 bits, otherwise an
// mpf rounded to the precision.
//
// Contents:
//   Mpf, MpfFloat                       - the payload and an owned MPFR float
//   mpf_precision, mpf_working_precision - the thread's context
//   mpf_value, parse_decimal_mpf        - making values
//   to_mpf                              - the multi-precision view of a value
//   mpf_binary_op                       - the operators' mpf road
//   mpf_result_value, mpf_round         - results back to values
//   mpf_neg, mpf_abs, mpf_to_f64        - unary minus, abs(), float()
#pragma once

#include "py_value.hpp"

#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// An owned MPFR float (moves only).
class MpfFloat {
public:
    MpfFloat() { mpfr_init2(v_, MPFR_PREC_MIN); }
    explicit MpfFloat(mpfr_prec_t prec) { mpfr_init2(v_, prec); }
    MpfFloat(const MpfFloat& o) {
        mpfr_init2(v_, mpfr_get_prec(o.v_));
        mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    MpfFloat(MpfFloat&& o) noexcept {
        mpfr_init2(v_, MPFR_PREC_MIN);
        mpfr_swap(v_, o.v_);
    }
    MpfFloat& operator=(MpfFloat&& o) noexcept {
        mpfr_swap(v_, o.v_);
        return *this;
    }
    MpfFloat& operator=(const MpfFloat&) = delete;
    ~MpfFloat() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

private:
    mpfr_t v_;
};

struct Mpf {
    HeapHead head;
    MpfFloat v;
};

// The calling thread's precision in bits (53).
uint64_t mpf_precision();
// 117 bits when the precision is below 54, else the precision plus 64.
uint64_t mpf_working_precision();

// A new mpf value holding x unchanged.
PyValue mpf_value(MpfFloat x);
// Decimal text (as float() reads it: "1.5", "-2e-3", "inf", "nan") at p
// bits, correctly rounded; nothing when the text is not a number.
std::optional<MpfFloat> parse_decimal_mpf(std::string_view text, uint64_t p);

// The multi-precision view at max(precision, 64) bits: bool, int and float
// exactly, a big int and a Fraction rounded, an mpf unchanged; nothing for
// every other kind.
std::optional<MpfFloat> to_mpf(const PyValue& v);

// The mpf road of + - * / ** (op is the operator text): nothing unless an
// operand is an mpf and neither is a complex.
std::optional<PyResult> mpf_binary_op(const PyValue& a, const PyValue& b, const char* op);

// A float (the nearest double) at a precision of 53 bits or less; else an
// mpf rounded to the precision.
PyValue mpf_result_value(const MpfFloat& x);
// x rounded half to even to p bits; specials, zeros, p = 0 and p at or above
// x's precision leave it unchanged; a carry past the largest exponent gives
// the infinity of x's sign.
MpfFloat mpf_round(const MpfFloat& x, uint64_t p);

PyValue mpf_neg(const Mpf& m);
PyValue mpf_abs(const Mpf& m);
// The nearest double (ties to even; NaN and infinities kept).
double mpf_to_f64(const Mpf& m);

}  // namespace qv
