// Per-thread constants and choice words. Each is made on its first use on a
// thread (a function-local thread_local) and lives until the thread ends;
// every call hands out a copy, a tuple as a new reference to the thread's own.
#include "builtin.hpp"

namespace qv {

namespace {

PyValue words(std::initializer_list<std::string_view> list) {
    ValueVec items;
    items.reserve(list.size());
    for (std::string_view w : list) items.push_back(str_value(w));
    return tuple_from_vec(std::move(items));
}

}  // namespace

PyResult tls_two_pi() {
    thread_local const PyValue v = float_value(6.283185307179586);
    return value_clone(v);
}

PyResult tls_sqrt2() {
    thread_local const PyValue v = float_value(1.4142135623730951);
    return value_clone(v);
}

PyResult tls_sqrt3() {
    thread_local const PyValue v = float_value(1.7320508075688772);
    return value_clone(v);
}

PyResult tls_rad_to_rpm() {
    thread_local const PyValue v = float_value(9.549296585513721);
    return value_clone(v);
}

PyResult tls_mu0() {
    thread_local const PyValue v = float_value(1.25663706127e-06);
    return value_clone(v);
}

PyResult tls_kelvin_offset() {
    thread_local const PyValue v = float_value(273.15);
    return value_clone(v);
}

PyResult tls_dcdc_topologies() {
    thread_local const PyValue v = words({"buck", "boost", "buck-boost"});
    return value_clone(v);
}

PyResult ratio_topologies() {
    thread_local const PyValue v = words({"buck", "boost", "buck-boost", "Cuk", "SEPIC"});
    return value_clone(v);
}

PyResult bridge_topologies() {
    thread_local const PyValue v = words({"push-pull", "half-bridge", "full-bridge"});
    return value_clone(v);
}

PyResult bridge_words() {
    thread_local const PyValue v = words({"half-bridge", "full-bridge"});
    return value_clone(v);
}

PyResult filter_circuits() {
    thread_local const PyValue v = words({"half-wave", "full-wave"});
    return value_clone(v);
}

PyResult controlled_circuits() {
    thread_local const PyValue v = words({"half-wave", "full-bridge", "semi-converter"});
    return value_clone(v);
}

PyResult tls_phase_words() {
    thread_local const PyValue v = words({"single-phase", "three-phase"});
    return value_clone(v);
}

PyResult tls_waveform_words() {
    thread_local const PyValue v = words({"sine", "square"});
    return value_clone(v);
}

}  // namespace qv
