// Making, cloning and releasing runtime values; float addition through the
// runtime; repr of floats and of nested expressions.
#include "num.hpp"
#include "py_arith.hpp"
#include "py_int.hpp"
#include "py_repr.hpp"
#include "py_value.hpp"
#include "pysym.hpp"

#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// Both values go out of scope at the end of each iteration, so the timed loop covers making,
// cloning and releasing.
void BM_FloatMakeCloneRelease(benchmark::State& state) {
    double x = 1.5;
    for (auto _ : state) {
        PyValue v = float_value(x);
        PyValue c = value_clone(v);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FloatMakeCloneRelease);

void BM_IntMakeCloneRelease(benchmark::State& state) {
    int64_t i = 123456789;
    for (auto _ : state) {
        PyValue v = int_value(i);
        PyValue c = value_clone(v);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_IntMakeCloneRelease);

void BM_BigIntMakeCloneRelease(benchmark::State& state) {
    // The 30-digit text is beyond int64_t's range. It is parsed once outside the loop, so only the
    // conversion to a value, the clone and the release are timed.
    ExactInt z("123456789012345678901234567890");
    for (auto _ : state) {
        PyValue v = exact_to_value(z);
        PyValue c = value_clone(v);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_BigIntMakeCloneRelease);

void BM_StrMakeCloneRelease(benchmark::State& state) {
    for (auto _ : state) {
        PyValue v = str_value("inductance");
        PyValue c = value_clone(v);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_StrMakeCloneRelease);

// The operands are made once, so the loop times only py_add and dropping its result.
void BM_FloatAdd(benchmark::State& state) {
    PyValue a = float_value(1.25);
    PyValue b = float_value(2.5);
    for (auto _ : state) {
        PyResult r = py_add(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FloatAdd);

void BM_FloatRepr(benchmark::State& state) {
    double x = 1234.5678;
    for (auto _ : state) {
        std::string s = float_repr(x);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FloatRepr);

// Formats a double as BM_FloatRepr does, but reaches it through py_repr on a runtime value;
// comparing the two shows what going through a value adds.
void BM_FloatValueRepr(benchmark::State& state) {
    PyValue v = float_value(0.1);
    for (auto _ : state) {
        std::string s = py_repr(v);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FloatValueRepr);

void BM_FormatNumber6(benchmark::State& state) {
    double x = 1234.5678;
    for (auto _ : state) {
        std::string s = format_number(x, 6);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatNumber6);

// repr of sqrt(sqrt(...sqrt(x + 1) + 1...) + 1) nested range(0) deep: the
// text grows by 9 characters a level, and so should the time.
void BM_NestedSqrtRepr(benchmark::State& state) {
    // The exponent is one half, so each step below wraps the expression as (v + 1) ** (1/2).
    ExactRational half(1, 2);
    PyValue v = expr_value(expr_symbol("x"));
    // The expression is built before timing; take() pulls the value out of each arithmetic result
    // so it can feed the next level.
    for (int64_t i = 0; i < state.range(0); ++i) v = py_pow(py_add(v, int_value(1)).take(), fraction_value(half)).take();
    size_t chars = 0;
    for (auto _ : state) {
        std::string s = py_repr(v);
        chars = s.size();
        benchmark::DoNotOptimize(s);
    }
    // Length of the last repr, reported so the time can be read against the size of the text.
    state.counters["chars"] = static_cast<double>(chars);
}
// Nesting depths of 16, 24 and 64 levels.
BENCHMARK(BM_NestedSqrtRepr)->Arg(16)->Arg(24)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
