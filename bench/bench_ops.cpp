// Operator throughput: a converter formula of 30 runtime operations, and
// list and dict workloads built on py_add and py_eq.
#include <benchmark/benchmark.h>

#include <string>

#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_subscript.hpp"
#include "py_value.hpp"

using namespace qv;

namespace {

// Buck converter ripple, losses and efficiency: 30 arithmetic operations and
// one comparison, each a runtime call, in the order a procedure writes them.
PyResult buck_formula(const PyValue& vin, const PyValue& vout, const PyValue& iout, const PyValue& l,
                      const PyValue& fs, const PyValue& c, const PyValue& esr, const PyValue& rds,
                      const PyValue& tr, const PyValue& tf) {
    const PyValue two = float_value(2.0), eight = float_value(8.0), twelve = float_value(12.0);
    const PyValue half = float_value(0.5), one = float_value(1.0);
    QV_TRY(PyValue d, py_truediv(vout, vin));                    // D = Vout / Vin
    QV_TRY(bool ccm, py_lt(d, one));                             // D < 1
    (void)ccm;
    QV_TRY(PyValue t1, py_sub(vin, vout));                       // dI = (Vin - Vout) * D / (L * fs)
    QV_TRY(PyValue t2, py_mul(t1, d));
    QV_TRY(PyValue t3, py_mul(l, fs));
    QV_TRY(PyValue di, py_truediv(t2, t3));
    QV_TRY(PyValue h, py_truediv(di, two));                      // Ipk, Ivalley = Iout +- dI / 2
    QV_TRY(PyValue ipk, py_add(iout, h));
    QV_TRY(PyValue ival, py_sub(iout, h));
    QV_TRY(PyValue i2, py_mul(iout, iout));                      // Irms^2 = Iout^2 + dI^2 / 12
    QV_TRY(PyValue di2, py_mul(di, di));
    QV_TRY(PyValue di12, py_truediv(di2, twelve));
    QV_TRY(PyValue irms2, py_add(i2, di12));
    QV_TRY(PyValue c1, py_mul(eight, fs));                       // dV = dI / (8 fs C) + dI * ESR
    QV_TRY(PyValue c2, py_mul(c1, c));
    QV_TRY(PyValue dv, py_truediv(di, c2));
    QV_TRY(PyValue dvesr, py_mul(di, esr));
    QV_TRY(PyValue dvtot, py_add(dv, dvesr));
    QV_TRY(PyValue p1, py_mul(irms2, rds));                      // Pcond = Irms^2 Rds D
    QV_TRY(PyValue pcond, py_mul(p1, d));
    QV_TRY(PyValue s1, py_mul(half, vin));                       // Psw = 0.5 Vin Iout (tr + tf) fs
    QV_TRY(PyValue s2, py_mul(s1, iout));
    QV_TRY(PyValue s3, py_add(tr, tf));
    QV_TRY(PyValue s4, py_mul(s2, s3));
    QV_TRY(PyValue psw, py_mul(s4, fs));
    QV_TRY(PyValue ploss, py_add(pcond, psw));                   // eff = Pout / (Pout + Ploss)
    QV_TRY(PyValue pout, py_mul(vout, iout));
    QV_TRY(PyValue pin, py_add(pout, ploss));
    QV_TRY(PyValue eff, py_truediv(pout, pin));
    QV_TRY(PyValue sum1, py_add(eff, dvtot));                    // keep every result live
    QV_TRY(PyValue sum2, py_add(ipk, ival));
    benchmark::DoNotOptimize(sum2);
    return sum1;
}

constexpr int kFormulaOps = 31;

void BM_BuckFormula(benchmark::State& state) {
    PyValue vin = float_value(12.0), vout = float_value(5.0), iout = float_value(2.0);
    PyValue l = float_value(22e-6), fs = float_value(500e3), c = float_value(100e-6);
    PyValue esr = float_value(0.01), rds = float_value(0.02), tr = float_value(20e-9), tf = float_value(15e-9);
    for (auto _ : state) {
        PyResult r = buck_formula(vin, vout, iout, l, fs, c, esr, rds, tr, tf);
        benchmark::DoNotOptimize(r);
    }
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFormulaOps,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuckFormula)->Unit(benchmark::kNanosecond);

// Single operations on the hot path.
void BM_FloatAdd(benchmark::State& state) {
    PyValue a = float_value(1.5), b = float_value(2.25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        PyResult r = py_add(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FloatAdd);

void BM_IntMul(benchmark::State& state) {
    PyValue a = int_value(123456), b = int_value(789);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        PyResult r = py_mul(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_IntMul);

void BM_FloatLt(benchmark::State& state) {
    PyValue a = float_value(1.5), b = float_value(2.25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        Result<bool> r = py_lt(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FloatLt);

// Build a list of 1000 floats and sum it with py_add.
void BM_ListSum1000(benchmark::State& state) {
    for (auto _ : state) {
        ValueVec items;
        items.reserve(1000);
        for (int i = 0; i < 1000; ++i) items.push_back(float_value(i * 0.5));
        PyValue list = list_value(std::move(items));
        PyValue total = float_value(0.0);
        {
            BorrowRead r(list.seq()->borrow);
            for (const PyValue& x : list.seq()->items) {
                PyResult s = py_add(total, x);
                total = s.take();
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListSum1000)->Unit(benchmark::kMicrosecond);

// The summation alone (list built once).
void BM_ListSumOnly1000(benchmark::State& state) {
    ValueVec items;
    for (int i = 0; i < 1000; ++i) items.push_back(float_value(i * 0.5));
    PyValue list = list_value(std::move(items));
    for (auto _ : state) {
        PyValue total = float_value(0.0);
        BorrowRead r(list.seq()->borrow);
        for (const PyValue& x : list.seq()->items) {
            PyResult s = py_add(total, x);
            total = s.take();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListSumOnly1000)->Unit(benchmark::kMicrosecond);

PyValue make_dict100() {
    PairVec pairs;
    for (int i = 0; i < 100; ++i) pairs.emplace_back(str_value("key" + std::to_string(i)), float_value(i));
    return dict_value(std::move(pairs));
}

// First value whose key is py_eq to key, by a linear scan of the pairs.
PyValue scan_dict(const PyValue& d, const PyValue& key) {
    BorrowRead r(d.dict()->borrow);
    for (const auto& kv : d.dict()->items)
        if (py_eq(kv.first, key)) return kv.second;
    return none_value();
}

// Build a dict of 100 str keys and look every key up once: through
// py_getitem when it is available, else by scanning the pairs with py_eq.
void BM_DictBuildLookup100(benchmark::State& state) {
    std::vector<PyValue> keys;
    for (int i = 0; i < 100; ++i) keys.push_back(str_value("key" + std::to_string(i)));
    const bool getitem_works = py_getitem(make_dict100(), keys[0]).ok();
    state.SetLabel(getitem_works ? "py_getitem" : "py_eq scan");
    for (auto _ : state) {
        PyValue d = make_dict100();
        double sum = 0;
        for (const auto& k : keys) {
            if (getitem_works) {
                PyResult v = py_getitem(d, k);
                sum += v.value().as_float();
            } else {
                sum += scan_dict(d, k).as_float();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictBuildLookup100)->Unit(benchmark::kMicrosecond);

// The lookups alone (dict built once).
void BM_DictLookup100(benchmark::State& state) {
    std::vector<PyValue> keys;
    for (int i = 0; i < 100; ++i) keys.push_back(str_value("key" + std::to_string(i)));
    PyValue d = make_dict100();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& k : keys) sum += scan_dict(d, k).as_float();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DictLookup100)->Unit(benchmark::kMicrosecond);

}  // namespace
