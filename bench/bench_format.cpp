// format(x, ".12g") and repr(x) on random doubles.
#include "num.hpp"
#include "pyfmt.hpp"
#include "py_value.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Finite doubles from random bit patterns (every exponent equally likely)
// mixed with magnitudes typical of engineering results (1e-9 .. 1e9).
const std::vector<double>& random_doubles() {
    // The values are built once, on the first call, and kept in a function-local static. All four
    // benchmarks below read the same 4096 doubles in the same order.
    static const std::vector<double> xs = [] {
        std::mt19937_64 rng(20240611);
        std::uniform_real_distribution<double> exponent(-9.0, 9.0);
        std::vector<double> v;
        v.reserve(4096);
        while (v.size() < 4096) {
            double x;
            // Even slots take a random 64-bit pattern read as a double. Infinities and NaNs are
            // dropped by continue without growing v, so the same even slot is drawn again and the
            // even/odd alternation holds. Odd slots are 10 raised to a uniform exponent in -9..9,
            // with a random sign.
            if (v.size() % 2 == 0) {
                x = std::bit_cast<double>(rng());
                if (!std::isfinite(x)) continue;
            } else {
                x = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? -1.0 : 1.0);
            }
            v.push_back(x);
        }
        return v;
    }();
    return xs;
}

void BM_PyFormat12g(benchmark::State& state) {
    const std::vector<double>& xs = random_doubles();
    size_t i = 0;
    for (auto _ : state) {
        // i++ & 4095 wraps the running counter into 0..4095, because 4096 is a power of two; for
        // example, i = 4097 reads xs[1].
        qv::PyResult r = qv::py_format(qv::float_value(xs[i++ & 4095]), ".12g");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PyFormat12g);

void BM_FormatFloatSpec12g(benchmark::State& state) {
    const std::vector<double>& xs = random_doubles();
    size_t i = 0;
    for (auto _ : state) {
        // The same spec, applied to the raw double with no PyValue built around it.
        qv::Result<std::string> r = qv::format_float_spec(xs[i++ & 4095], ".12g");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FormatFloatSpec12g);

void BM_PyFormatWidthSpec(benchmark::State& state) {
    const std::vector<double>& xs = random_doubles();
    size_t i = 0;
    for (auto _ : state) {
        // A right-aligned, width-14 exponent form with four digits after the point.
        qv::PyResult r = qv::py_format(qv::float_value(xs[i++ & 4095]), ">14.4e");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PyFormatWidthSpec);

void BM_FloatRepr(benchmark::State& state) {
    const std::vector<double>& xs = random_doubles();
    size_t i = 0;
    for (auto _ : state) {
        std::string r = qv::float_repr(xs[i++ & 4095]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FloatRepr);

}  // namespace
