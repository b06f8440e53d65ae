#!/usr/bin/env python3
"""A plain Python script that answers qvjson solve requests: the benchmark
fixture bench_vs_python measures the engine against.

It does what a careful script written for one request would do: read the
request line with json, convert each input to SI with a small unit table,
run the capability's formulas twice (the second run as a self-check), round
the outputs to 12 significant digits, and write the answer object with
json in the shape qvjson writes. The formulas are the capabilities' own, in
plain Python floats and the math module, one function per capability (the
functions after the marker below are written from the procedures' sources).

Usage: plain_solve.py [--time-to FILE] < requests.jsonl > answers.jsonl
       plain_solve.py --keys    (the capabilities it answers)
"""
import glob
import json
import math
import os
import sys
import time

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "power-electronics", "data")

# ---------------------------------------------------------------------------
# Units: a number, optionally followed by a unit of the input's kind.
# ---------------------------------------------------------------------------

PREFIX = {"f": 1e-15, "p": 1e-12, "n": 1e-9, "u": 1e-6, "\u00b5": 1e-6, "m": 1e-3, "c": 1e-2, "k": 1e3,
          "M": 1e6, "G": 1e9}
SPECIAL = {"deg": 0.017453292519943295, "cm^2": 1e-4, "mm^2": 1e-6, "cm^3": 1e-6, "mm^3": 1e-9,
           "A/mm^2": 1e6, "A/us": 1e6, "rpm": 0.10471975511965977, "min": 60.0, "h": 3600.0}


def to_si(value, unit):
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return float(value)
    parts = value.split(None, 1)
    x = float(parts[0])
    if len(parts) == 1 or parts[1] == unit:
        return x
    u = parts[1].strip()
    if u == "degC":
        return x + 273.15
    if u in SPECIAL:
        return x * SPECIAL[u]
    if u[0] in PREFIX and u[1:] == unit:
        return x * PREFIX[u[0]]
    raise ValueError("cannot read %r as %s" % (value, unit))


def read_vector(value):
    if isinstance(value, list):
        return [float(x) for x in value]
    text = value.strip()
    if text.startswith("["):
        return [float(x) for x in json.loads(text)]
    return [float(x) for x in text.replace(",", " ").split()]


# ---------------------------------------------------------------------------
# What every body shares: checks, rounding, constants, choice words.
# ---------------------------------------------------------------------------


def is_number(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool) and math.isfinite(x)


def check_positive_inputs(names, values):
    for x in values:
        if not (is_number(x) and 0 < x):
            raise ValueError(names + " must be a positive number")


def check_nonnegative(names, values):
    for x in values:
        if not (is_number(x) and 0 <= x):
            raise ValueError(names + " must be zero or positive")


def check_unit_interval(names, x):
    if not (is_number(x) and 0 < x < 1):
        raise ValueError(names + " must lie strictly between 0 and 1")


def require(condition, message):
    if not condition:
        raise ValueError(message)


def check_finite_current(x):
    require(is_number(x), "every input must be a finite number")


def is_runtime_integer(v):
    return isinstance(v, int)


is_integer_value = is_runtime_integer


def odd_integer_within(v, lo, hi):
    return isinstance(v, int) and lo <= v <= hi and v % 2 == 1


def round_output(v):
    if isinstance(v, (bool, str)) or v is None or isinstance(v, int):
        return v
    if isinstance(v, (list, tuple)):
        return [round_output(x) for x in v]
    if v == 0:
        return 0.0
    if not math.isfinite(v):
        return v
    return float(format(v, ".12g")) + 0.0


def finish(outputs):
    return {k: round_output(v) for k, v in outputs.items()}


def finish_outputs(outputs):
    return finish(outputs)


def output_dict(pairs):
    return dict(pairs)


def snap_to_zero(x, scale):
    return 0.0 if abs(x) <= 1e-12 * abs(scale) else x


def max_of(a, b):
    return max(a, b)


def min_of(a, b):
    return min(a, b)


def py_eq(a, b):
    return a == b


def str_value(s):
    return s


def tuple_from_vec(items):
    return tuple(items)


def unpack_pair(pair):
    return tuple(pair)


def py_complex(re, im):
    return complex(re, im)


def py_real(z):
    return z.real


def py_imag(z):
    return z.imag


def buck_duty_and_ripple(Vin, Vout, L, fs):
    require(Vout < Vin, "a buck converter needs Vout < Vin")
    D = Vout / Vin
    return Ripple(D, ((Vin - Vout) * D) / (L * fs))


class Ripple:
    __slots__ = ("D", "dIL")

    def __init__(self, D, dIL):
        self.D = D
        self.dIL = dIL


def waveform_factor(waveform):
    return math.pi * math.sqrt(2.0) if waveform == "sine" else 4.0


C_tls_two_pi = 2 * math.pi
C_tls_sqrt2 = math.sqrt(2.0)
C_tls_sqrt3 = math.sqrt(3.0)
C_tls_rad_to_rpm = 60 / (2 * math.pi)
C_tls_mu0 = 1.25663706127e-06
C_tls_kelvin_offset = 273.15
C_tls_dcdc_topologies = ("buck", "boost", "buck-boost")
C_ratio_topologies = ("buck", "boost", "buck-boost", "Cuk", "SEPIC")
C_bridge_topologies = ("push-pull", "half-bridge", "full-bridge")
C_bridge_words = ("half-bridge", "full-bridge")
C_filter_circuits = ("half-wave", "full-wave")
C_controlled_circuits = ("half-wave", "full-bridge", "semi-converter")
C_tls_phase_words = ("single-phase", "three-phase")
C_tls_waveform_words = ("sine", "square")
k_ccm_guard_message = "the inductor current would reach zero: the converter is in discontinuous conduction"
k_pole_pairs_message = "p must be a whole number of pole pairs from 1 to 50"
k_firing_angle_message = "the firing angle must lie from 0 to 180 degrees"
k_harmonic_order_message = "n must be an odd whole number from 3 to 99"
k_circuit_message = "circuit: single-phase or three-phase"
kLayerMessage = kLayersMessage = "m must be a whole number of layers from 1 to 30"
LowerEndMoves_WhenNegative = "negative"
LowerEndMoves_WhenPositive = "positive"


def bisect_angle(residual, lo, hi, rule, halvings=None):
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if mid == lo or mid == hi:
            break
        s = residual(mid)
        if (s < 0) if rule == LowerEndMoves_WhenNegative else (0 < s):
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def capacitor_filter_waveform(s, P, theta, x):
    return lambda a: math.sin(a) - s * math.exp(-((P + a) - theta) / x)


def half_wave_rl_waveform(theta, x):
    return lambda b: math.sin(b - theta) + math.sin(theta) * math.exp(-b / x)


def skin_effect_series_counted(z, stop_k=None):
    mx = -(z * z) / 4.0
    t0 = complex(1.0, 0.0)
    t1 = z / 2.0
    s0, s1 = t0, t1
    k = 0
    while k < 200:
        k += 1
        t0 = (t0 * mx) / (k * k)
        t1 = (t1 * mx) / (k * (k + 1))
        s0 += t0
        s1 += t1
        term = abs(t0.real) + abs(t0.imag) + abs(t1.real) + abs(t1.imag)
        total = abs(s0.real) + abs(s0.imag) + abs(s1.real) + abs(s1.imag)
        if term < 1e-18 * total:
            break
    return (s0, s1)


skin_effect_series = skin_effect_series_counted

# ---------------------------------------------------------------------------
# The capabilities' formulas (written from the procedures' sources)
# ---------------------------------------------------------------------------

def check_pole_pairs(p):
    ok = is_runtime_integer(p)
    if ok:
        ok = (1 <= p)
    if ok:
        ok = (p <= 50)
    return require(ok, k_pole_pairs_message)

def dq_torque(p, psi_f, Ld, Lq, id, iq):
    scale = (1.5 * p)
    magnet = (psi_f * iq)
    saliency = (Ld - Lq)
    reluctance_d = (saliency * id)
    reluctance = (reluctance_d * iq)
    flux_current = (magnet + reluctance)
    return (scale * flux_current)

def pe_pmsm_dq_model(Rs, Ld, Lq, psi_f, p, id, iq, omega_m):
    check_positive_inputs("Ld, Lq, psi_f and omega_m", (Ld, Lq, psi_f, omega_m))
    check_nonnegative("Rs", (Rs,))
    check_pole_pairs(p)
    check_finite_current(id)
    check_finite_current(iq)
    current = (not (id == None))
    if not current: raise ValueError("the current must not be zero")
    omega_e = (p * omega_m)
    drop_d = (Rs * id)
    we_lq = (omega_e * Lq)
    emf_d = (we_lq * iq)
    vd = (drop_d - emf_d)
    drop_q = (Rs * iq)
    ld_id = (Ld * id)
    flux_d = (ld_id + psi_f)
    emf_q = (omega_e * flux_d)
    vq = (drop_q + emf_q)
    Te = dq_torque(p, psi_f, Ld, Lq, id, iq)
    power_d = (vd * id)
    power_q = (vq * iq)
    power_dq = (power_d + power_q)
    P_in = (1.5 * power_dq)
    rs_scaled = (1.5 * Rs)
    id_sq = (id * id)
    iq_sq = (iq * iq)
    i_sq = (id_sq + iq_sq)
    P_cu = (rs_scaled * i_sq)
    V_peak = math.hypot(vd, vq)
    P_mech = (Te * omega_m)
    v_scaled = (1.5 * V_peak)
    i_peak = math.hypot(id, iq)
    apparent = (v_scaled * i_peak)
    PF = (P_in / apparent)
    return finish({"omega_e": omega_e, "vd": vd, "vq": vq, "V_peak": V_peak, "Te": Te, "P_mech": P_mech, "P_in": P_in, "P_cu": P_cu, "PF": PF})

def pe_pmsm_mtpa(Ld, Lq, psi_f, p, Is):
    check_positive_inputs("Ld, Lq, psi_f and Is", (Ld, Lq, psi_f, Is))
    check_pole_pairs(p)
    salient = (Ld < Lq)
    if not salient: raise ValueError("MTPA with negative id needs a salient machine with Lq > Ld")
    dL = (Lq - Ld)
    psi_sq = (psi_f * psi_f)
    t1 = (8.0 * dL)
    t2 = (t1 * dL)
    t3 = (t2 * Is)
    t4 = (t3 * Is)
    radicand = (psi_sq + t4)
    root = math.sqrt(radicand)
    numerator = (psi_f - root)
    denominator = (4.0 * dL)
    id = (numerator / denominator)
    is_sq = (Is * Is)
    id_sq = (id * id)
    iq_sq = (is_sq - id_sq)
    iq = math.sqrt(iq_sq)
    Te = dq_torque(p, psi_f, Ld, Lq, id, iq)
    neg_id = (-id)
    beta = math.atan2(neg_id, iq)
    beta_deg = math.degrees(beta)
    scale = (1.5 * p)
    scale_psi = (scale * psi_f)
    Te_id0 = (scale_psi * Is)
    return finish_outputs(output_dict((("id", id), ("iq", iq), ("beta_deg", beta_deg), ("Te", Te), ("Te_id0", Te_id0))))

def pe_pmsm_field_weakening(Ls, psi_f, p, Imax, Vmax, omega):
    check_positive_inputs("Ls, psi_f, Imax, Vmax and omega", (Ls, psi_f, Imax, Vmax, omega))
    check_pole_pairs(p)
    ls_imax = (Ls * Imax)
    bounded = (ls_imax < psi_f)
    if not bounded: raise ValueError("the characteristic current psi_f/Ls is within the current limit: the speed is unbounded (no finite maximum)")
    ls_imax_base = (Ls * Imax)
    flux_limit = math.hypot(psi_f, ls_imax_base)
    base_den = (p * flux_limit)
    omega_base = (Vmax / base_den)
    ls_imax_max = (Ls * Imax)
    flux_left = (psi_f - ls_imax_max)
    max_den = (p * flux_left)
    omega_max = (Vmax / max_den)
    reachable = (omega < omega_max)
    if not reachable: raise ValueError("the speed is above the maximum reachable at this voltage and current limit")
    below_base = (omega <= omega_base)
    id = 0.0
    if (not below_base):
        p_omega = (p * omega)
        flux_available = (Vmax / p_omega)
        flux_sq = (flux_available ** 2)
        psi_sq = (psi_f * psi_f)
        less_magnet = (flux_sq - psi_sq)
        ls_sq = (Ls * Ls)
        ls_sq_imax = (ls_sq * Imax)
        ls_imax_sq = (ls_sq_imax * Imax)
        numerator = (less_magnet - ls_imax_sq)
        two_psi = (2.0 * psi_f)
        denominator = (two_psi * Ls)
        id = (numerator / denominator)
    imax_sq = (Imax * Imax)
    id_sq = (id * id)
    iq_sq = (imax_sq - id_sq)
    iq = math.sqrt(iq_sq)
    scale = (1.5 * p)
    scale_psi = (scale * psi_f)
    T = (scale_psi * iq)
    to_rpm = C_tls_rad_to_rpm
    rpm_base = (omega_base * to_rpm)
    P = (T * omega)
    return finish({"omega_base": omega_base, "omega_max": omega_max, "rpm_base": rpm_base, "id": id, "iq": iq, "T": T, "P": P})

def pe_induction_motor_vf(V_rated, f_rated, poles, n_rated, f, T_ratio):
    check_positive_inputs("V_rated, f_rated, n_rated, f and T_ratio", (V_rated, f_rated, n_rated, f, T_ratio))
    even = is_runtime_integer(poles)
    if even:
        even = (2 <= poles)
    if even:
        parity = (poles % 2)
        even = (parity == 0)
    if not even: raise ValueError("the number of poles must be an even whole number")
    within_rated = (f <= f_rated)
    if not within_rated: raise ValueError("constant V/f applies up to the rated frequency")
    rated_scaled = (120.0 * f_rated)
    ns_rated = (rated_scaled / poles)
    slips = (n_rated < ns_rated)
    if not slips: raise ValueError("the rated speed must be below the synchronous speed")
    linear = (T_ratio <= 1.5)
    if not linear: raise ValueError("the load torque ratio must be at most 1.5 (the linear torque-slip region)")
    f_scaled = (120.0 * f)
    ns = (f_scaled / poles)
    rated_slip = (ns_rated - n_rated)
    dn = (rated_slip * T_ratio)
    n = (ns - dn)
    turning = (0 < n)
    if not turning: raise ValueError("at this frequency the load torque cannot be carried (the speed would be negative)")
    v_scaled = (V_rated * f)
    V = (v_scaled / f_rated)
    slip = (dn / ns)
    dn_poles = (dn * poles)
    f_slip = (dn_poles / 120.0)
    return finish({"V": V, "ns": ns, "n": n, "slip": slip, "f_slip": f_slip})

def pe_bldc_six_step(Vdc, D, Rph, Keph, I, p):
    check_positive_inputs("Vdc, Rph, Keph and I", (Vdc, Rph, Keph, I))
    check_unit_interval("the duty cycle D", D)
    check_pole_pairs(p)
    Veff = (D * Vdc)
    two_r = (2.0 * Rph)
    drop = (two_r * I)
    E = (Veff - drop)
    two_ke = (2.0 * Keph)
    omega = (E / two_ke)
    turning = (0 < omega)
    if not turning: raise ValueError("the winding drop exceeds the applied voltage: the motor stalls at this current")
    p_omega = (p * omega)
    two_pi = C_tls_two_pi
    f_e = (p_omega / two_pi)
    to_rpm = C_tls_rad_to_rpm
    rpm = (omega * to_rpm)
    two_ke_t = (2.0 * Keph)
    T = (two_ke_t * I)
    two_ke_nl = (2.0 * Keph)
    omega_no_load = (Veff / two_ke_nl)
    two_r_stall = (2.0 * Rph)
    I_stall = (Veff / two_r_stall)
    six_fe = (6.0 * f_e)
    t_commutation = (1.0 / six_fe)
    return finish({"omega": omega, "rpm": rpm, "T": T, "omega_no_load": omega_no_load, "I_stall": I_stall, "f_e": f_e, "t_commutation": t_commutation})

def check_ccm(valley, scale):
    threshold = (1.0e-12 * scale)
    above = (threshold < valley)
    return require(above, k_ccm_guard_message)

def dcm_common(Vin, L, fs, R, D):
    check_positive_inputs("Vin, L, fs and R", (Vin, L, fs, R))
    check_unit_interval("the duty cycle D", D)
    two_l = (2.0 * L)
    two_l_fs = (two_l * fs)
    return (two_l_fs / R)

def pe_dc_motor_chopper_drive(Vs, D, Ra, K, TL):
    check_positive_inputs("Vs, Ra and K", (Vs, Ra, K))
    check_unit_interval("the duty cycle D", D)
    check_nonnegative("the load torque TL", (TL,))
    Ia = (TL / K)
    Va = (D * Vs)
    drop = (Ia * Ra)
    Ea = (Va - drop)
    turning = (0 < Ea)
    if not turning: raise ValueError("the armature drop exceeds the applied voltage: the motor stalls at this load")
    omega = (Ea / K)
    P_out = (Ea * Ia)
    to_rpm = C_tls_rad_to_rpm
    rpm = (omega * to_rpm)
    loaded = (0 < Ia)
    efficiency = 1.0
    if loaded:
        input_power = (Va * Ia)
        efficiency = (P_out / input_power)
    return finish({"Ia": Ia, "Va": Va, "Ea": Ea, "omega": omega, "rpm": rpm, "P_out": P_out, "efficiency": efficiency})

def pe_dc_motor_armature_ripple(Vs, D, fs, Ra, La, Ea):
    check_positive_inputs("Vs, fs, Ra and La", (Vs, fs, Ra, La))
    check_unit_interval("the duty cycle D", D)
    check_nonnegative("the back EMF Ea", (Ea,))
    T = (1.0 / fs)
    tau = (La / Ra)
    stall_max = (Vs / Ra)
    neg_d = (-D)
    on_time_max = (neg_d * T)
    on_ratio_max = (on_time_max / tau)
    on_decay = math.exp(on_ratio_max)
    on_rise = (1.0 - on_decay)
    numerator_max = (stall_max * on_rise)
    neg_t = (-T)
    period_ratio_max = (neg_t / tau)
    period_decay = math.exp(period_ratio_max)
    period_rise = (1.0 - period_decay)
    supply_max = (numerator_max / period_rise)
    emf_max = (Ea / Ra)
    I_max = (supply_max - emf_max)
    stall_min = (Vs / Ra)
    on_time_min = (D * T)
    on_ratio_min = (on_time_min / tau)
    on_growth = math.exp(on_ratio_min)
    on_excess = (on_growth - 1.0)
    numerator_min = (stall_min * on_excess)
    period_ratio_min = (T / tau)
    period_growth = math.exp(period_ratio_min)
    period_excess = (period_growth - 1.0)
    supply_min = (numerator_min / period_excess)
    emf_min = (Ea / Ra)
    I_min = (supply_min - emf_min)
    continuous = (0 < I_min)
    if not continuous: raise ValueError("the armature current falls to zero: discontinuous conduction")
    dI = (I_max - I_min)
    mean_voltage = (D * Vs)
    net_voltage = (mean_voltage - Ea)
    I_avg = (net_voltage / Ra)
    return finish({"I_max": I_max, "I_min": I_min, "dI": dI, "I_avg": I_avg})

def pe_regenerative_braking_chopper(Vs, D, Ra, K, omega):
    check_positive_inputs("Vs, Ra, K and omega", (Vs, Ra, K, omega))
    check_unit_interval("the duty cycle D", D)
    Ea = (K * omega)
    off = (1.0 - D)
    Va = (off * Vs)
    excess = (Ea - Va)
    Ia = (excess / Ra)
    braking = (0 < Ia)
    if not braking: raise ValueError("the back EMF is below the average armature voltage: no regenerative braking at this duty cycle")
    P_mech = (Ea * Ia)
    P_regen = (Va * Ia)
    T_brake = (K * Ia)
    efficiency = (P_regen / P_mech)
    return finish({"Ea": Ea, "Va": Va, "Ia": Ia, "T_brake": T_brake, "P_mech": P_mech, "P_regen": P_regen, "efficiency": efficiency})

def pe_dc_drive_controlled_rectifier(converter, Vs, alpha, Ra, K, Ia):
    check_positive_inputs("Vs, Ra, K and Ia", (Vs, Ra, K, Ia))
    phases = C_tls_phase_words
    known = (converter in phases)
    if not known: raise ValueError("converter: single-phase or three-phase")
    in_range = (0 <= alpha)
    if in_range:
        in_range = (alpha < math.pi)
    if not in_range: raise ValueError("the firing angle must lie from 0 to 180 degrees")
    k = (2.0 if (converter == "single-phase") else 3.0)
    sqrt2 = C_tls_sqrt2
    k_sqrt2 = (k * sqrt2)
    peak_term = (k_sqrt2 * Vs)
    cos_alpha = math.cos(alpha)
    product = (peak_term * cos_alpha)
    raw_va = (product / math.pi)
    Va = snap_to_zero(raw_va, Vs)
    drop = (Ia * Ra)
    Ea = (Va - drop)
    omega = (Ea / K)
    to_rpm = C_tls_rad_to_rpm
    rpm = (omega * to_rpm)
    T = (K * Ia)
    P = (Ea * Ia)
    forward = (0 <= omega)
    mode = ("motoring" if forward else "reverse (regenerating against an active load)")
    return finish({"Va": Va, "Ea": Ea, "omega": omega, "rpm": rpm, "T": T, "P": P, "mode": mode})

def pe_cuk_ccm(Vin, Vout, L1, L2, C1, fs, Io):
    check_positive_inputs("Vin, Vout (magnitude), L1, L2, C1, fs and Io", (Vin, Vout, L1, L2, C1, fs, Io))
    total = (Vin + Vout)
    D = (Vout / total)
    T = (1.0 / fs)
    power = (Io * Vout)
    IL1 = (power / Vin)
    on_volts = (Vin * D)
    on_volt_time = (on_volts * T)
    dIL1 = (on_volt_time / L1)
    off = (1.0 - D)
    off_volts = (Vout * off)
    off_volt_time = (off_volts * T)
    dIL2 = (off_volt_time / L2)
    half1 = (dIL1 / 2.0)
    valley1 = (IL1 - half1)
    check_ccm(valley1, IL1)
    half2 = (dIL2 / 2.0)
    valley2 = (Io - half2)
    check_ccm(valley2, Io)
    VC1 = (Vin + Vout)
    charge_rate = (Io * D)
    charge = (charge_rate * T)
    dVC1 = (charge / C1)
    return finish({"D": D, "IL1": IL1, "IL2": Io, "VC1": VC1, "dIL1": dIL1, "dIL2": dIL2, "dVC1": dVC1})

def pe_sepic_ccm(Vin, Vout, L1, L2, C1, fs, Io):
    check_positive_inputs("Vin, Vout, L1, L2, C1, fs and Io", (Vin, Vout, L1, L2, C1, fs, Io))
    total = (Vin + Vout)
    D = (Vout / total)
    T = (1.0 / fs)
    power = (Io * Vout)
    IL1 = (power / Vin)
    on_volts1 = (Vin * D)
    on_volt_time1 = (on_volts1 * T)
    dIL1 = (on_volt_time1 / L1)
    on_volts2 = (Vin * D)
    on_volt_time2 = (on_volts2 * T)
    dIL2 = (on_volt_time2 / L2)
    half1 = (dIL1 / 2.0)
    valley1 = (IL1 - half1)
    check_ccm(valley1, IL1)
    half2 = (dIL2 / 2.0)
    valley2 = (Io - half2)
    check_ccm(valley2, Io)
    charge_rate = (Io * D)
    charge = (charge_rate * T)
    dVC1 = (charge / C1)
    V_switch = (Vin + Vout)
    return finish({"D": D, "IL1": IL1, "IL2": Io, "VC1": Vin, "dIL1": dIL1, "dIL2": dIL2, "dVC1": dVC1, "V_switch": V_switch})

def pe_buck_component_currents(Vin, Vout, Io, L, fs):
    check_positive_inputs("Vin, Vout, Io, L and fs", (Vin, Vout, Io, L, fs))
    ripple = buck_duty_and_ripple(Vin, Vout, L, fs)
    D = ripple.D
    dI = ripple.dIL
    half = (dI / 2.0)
    valley = (Io - half)
    check_ccm(valley, Io)
    io_sq = (Io * Io)
    di_sq = (dI * dI)
    ripple_sq = (di_sq / 12.0)
    Q = (io_sq + ripple_sq)
    sw_sq = (D * Q)
    I_sw_rms = math.sqrt(sw_sq)
    I_sw_avg = (D * Io)
    off = (1.0 - D)
    I_d_avg = (off * Io)
    off_again = (1.0 - D)
    d_sq = (off_again * Q)
    I_d_rms = math.sqrt(d_sq)
    I_L_rms = math.sqrt(Q)
    half_pk = (dI / 2.0)
    I_pk = (Io + half_pk)
    sw_sq_again = (D * Q)
    dc_in = (D * Io)
    dc_in_sq = (dc_in ** 2)
    cin_sq = (sw_sq_again - dc_in_sq)
    I_cin_rms = math.sqrt(cin_sq)
    return finish({"D": D, "I_sw_avg": I_sw_avg, "I_sw_rms": I_sw_rms, "I_d_avg": I_d_avg, "I_d_rms": I_d_rms, "I_L_rms": I_L_rms, "I_pk": I_pk, "I_cin_rms": I_cin_rms})

def pe_interleaved_buck_ripple(N, Vin, Vout, L, fs):
    phases_ok = is_integer_value(N)
    if phases_ok:
        phases_ok = (2 <= N)
    if phases_ok:
        twelve = 12
        phases_ok = (N <= twelve)
    if not phases_ok: raise ValueError("N must be a whole number of phases from 2 to 12")
    check_positive_inputs("Vin, Vout, L and fs", (Vin, Vout, L, fs))
    ripple = buck_duty_and_ripple(Vin, Vout, L, fs)
    D = ripple.D
    dI_phase = ripple.dIL
    nd = (N * D)
    m = math.floor(nd)
    m_over_n = (m / N)
    below = (D - m_over_n)
    a = (N * below)
    m_next = (m + 1)
    next_over_n = (m_next / N)
    b = (next_over_n - D)
    ab = (a * b)
    off = (1.0 - D)
    single = (D * off)
    ratio = (ab / single)
    cancellation = snap_to_zero(ratio, 1.0)
    dI_total = (cancellation * dI_phase)
    f_ripple = (N * fs)
    return finish({"D": D, "dI_phase": dI_phase, "dI_total": dI_total, "cancellation": cancellation, "f_ripple": f_ripple})

def pe_buck_dcm(Vin, L, fs, R, D):
    K = dcm_common(Vin, L, fs, R, D)
    bound = (1.0 - D)
    discontinuous = (K < bound)
    if not discontinuous: raise ValueError("K = 2L/(R Ts) >= 1 - D: the converter is in continuous conduction (use the CCM capability)")
    four_k = (4.0 * K)
    d_sq = (D * D)
    q = (four_k / d_sq)
    inner = (1.0 + q)
    root = math.sqrt(inner)
    den = (1.0 + root)
    M = (2.0 / den)
    Vout = (M * Vin)
    m_off = (1.0 - M)
    d_m_off = (D * m_off)
    D2 = (d_m_off / M)
    drop = (Vin - Vout)
    volt_time = (drop * D)
    l_fs = (L * fs)
    I_pk = (volt_time / l_fs)
    Io = (Vout / R)
    return finish_outputs(output_dict((("K", K), ("M", M), ("Vout", Vout), ("D2", D2), ("I_pk", I_pk), ("Io", Io))))

def pe_boost_dcm(Vin, L, fs, R, D):
    K = dcm_common(Vin, L, fs, R, D)
    off = (1.0 - D)
    off_sq = (off ** 2)
    bound = (D * off_sq)
    discontinuous = (K < bound)
    if not discontinuous: raise ValueError("K = 2L/(R Ts) >= D (1 - D)^2: the converter is in continuous conduction (use the CCM capability)")
    four_d = (4.0 * D)
    four_d_sq = (four_d * D)
    q = (four_d_sq / K)
    inner = (1.0 + q)
    root = math.sqrt(inner)
    num = (1.0 + root)
    M = (num / 2.0)
    Vout = (M * Vin)
    m_less = (M - 1.0)
    D2 = (D / m_less)
    volt_time = (Vin * D)
    l_fs = (L * fs)
    I_pk = (volt_time / l_fs)
    Io = (Vout / R)
    return finish_outputs(output_dict((("K", K), ("M", M), ("Vout", Vout), ("D2", D2), ("I_pk", I_pk), ("Io", Io))))

def pe_buck_boost_dcm(Vin, L, fs, R, D):
    K = dcm_common(Vin, L, fs, R, D)
    off = (1.0 - D)
    bound = (off ** 2)
    discontinuous = (K < bound)
    if not discontinuous: raise ValueError("K = 2L/(R Ts) >= (1 - D)^2: the converter is in continuous conduction (use the CCM capability)")
    root = math.sqrt(K)
    M = (D / root)
    Vout = (M * Vin)
    D2 = math.sqrt(K)
    volt_time = (Vin * D)
    l_fs = (L * fs)
    I_pk = (volt_time / l_fs)
    Io = (Vout / R)
    return finish_outputs(output_dict((("K", K), ("M", M), ("Vout", Vout), ("D2", D2), ("I_pk", I_pk), ("Io", Io))))

def pe_critical_inductance(topology, Vin, Vout, fs, R):
    check_positive_inputs("Vin, Vout, fs and R", (Vin, Vout, fs, R))
    words = C_tls_dcdc_topologies
    known = (topology in words)
    if not known: raise ValueError("topology: buck, boost or buck-boost")
    if (topology == "buck"):
        step_down = (Vout < Vin)
        if not step_down: raise ValueError("a buck converter needs Vout < Vin")
        D = (Vout / Vin)
        off = (1.0 - D)
        num = (off * R)
        den = (2.0 * fs)
        L_crit = (num / den)
    elif (topology == "boost"):
        step_up = (Vin < Vout)
        if not step_up: raise ValueError("a boost converter needs Vout > Vin")
        ratio = (Vin / Vout)
        D = (1.0 - ratio)
        off = (1.0 - D)
        off_sq = (off ** 2)
        shape = (D * off_sq)
        num = (shape * R)
        den = (2.0 * fs)
        L_crit = (num / den)
    else:
        total = (Vin + Vout)
        D = (Vout / total)
        off = (1.0 - D)
        off_sq = (off ** 2)
        num = (off_sq * R)
        den = (2.0 * fs)
        L_crit = (num / den)
    Io = (Vout / R)
    return finish({"D": D, "L_crit": L_crit, "Io": Io})

def pe_buck_with_losses(Vin, Vout, Io, fs, Rds, RL, VF, tsw):
    check_positive_inputs("Vin, Vout, Io and fs", (Vin, Vout, Io, fs))
    check_nonnegative("Rds, RL, VF and tsw", (Rds, RL, VF, tsw))
    switch_drop = (Io * Rds)
    conducts = (switch_drop < Vin)
    if not conducts: raise ValueError("the switch drop exceeds the input voltage")
    out_diode = (Vout + VF)
    winding_drop = (Io * RL)
    num = (out_diode + winding_drop)
    switch_drop_d = (Io * Rds)
    on_voltage = (Vin - switch_drop_d)
    den = (on_voltage + VF)
    D = (num / den)
    above_zero = (0 < D)
    in_range = False
    if above_zero:
        below_one = (D < 1)
        in_range = below_one
    if not in_range: raise ValueError("no duty cycle below 1 reaches this output voltage with these losses")
    io_sq = (Io * Io)
    sw_full = (io_sq * Rds)
    P_switch_cond = (sw_full * D)
    diode_full = (VF * Io)
    off = (1.0 - D)
    P_diode = (diode_full * off)
    io_sq_l = (Io * Io)
    P_inductor = (io_sq_l * RL)
    half_v = (0.5 * Vin)
    half_vi = (half_v * Io)
    energy = (half_vi * tsw)
    P_switching = (energy * fs)
    Pout = (Vout * Io)
    sum1 = (Pout + P_switch_cond)
    sum2 = (sum1 + P_diode)
    sum3 = (sum2 + P_inductor)
    Pin = (sum3 + P_switching)
    P_loss = (Pin - Pout)
    efficiency = (Pout / Pin)
    return finish({"D": D, "P_switch_cond": P_switch_cond, "P_diode": P_diode, "P_inductor": P_inductor, "P_switching": P_switching, "P_loss": P_loss, "efficiency": efficiency})

def pe_boost_nonideal_gain(Vin, D, R, RL):
    check_positive_inputs("Vin, R and RL", (Vin, R, RL))
    check_unit_interval("the duty cycle D", D)
    below_load = (RL < R)
    if not below_load: raise ValueError("the inductor resistance must be below the load resistance")
    off = (1.0 - D)
    off_sq = (off ** 2)
    referred = (off_sq * R)
    ratio = (RL / referred)
    den = (1.0 + ratio)
    efficiency = (1.0 / den)
    off_m = (1.0 - D)
    M = (efficiency / off_m)
    Vout = (M * Vin)
    off_i = (1.0 - D)
    r_off = (R * off_i)
    IL = (Vout / r_off)
    rl_r = (RL / R)
    root_rl_r = math.sqrt(rl_r)
    D_peak = (1.0 - root_rl_r)
    r_rl = (R / RL)
    root_r_rl = math.sqrt(r_rl)
    M_max = (0.5 * root_r_rl)
    return finish({"M": M, "Vout": Vout, "efficiency": efficiency, "IL": IL, "D_peak": D_peak, "M_max": M_max})

def pe_buck_output_ripple(Vin, Vout, L, C, fs):
    check_positive_inputs("Vin, Vout, L, C and fs", (Vin, Vout, L, C, fs))
    ripple = buck_duty_and_ripple(Vin, Vout, L, fs)
    D = ripple.D
    dIL = ripple.dIL
    eight_c = (8.0 * C)
    eight_c_fs = (eight_c * fs)
    dVo = (dIL / eight_c_fs)
    scaled = (100.0 * dVo)
    dVo_pct = (scaled / Vout)
    return finish({"D": D, "dIL": dIL, "dVo": dVo, "dVo_pct": dVo_pct})

def pe_boost_output_ripple(Vin, Vout, Io, C, fs):
    check_positive_inputs("Vin, Vout, Io, C and fs", (Vin, Vout, Io, C, fs))
    step_up = (Vin < Vout)
    if not step_up: raise ValueError("a boost converter needs Vout > Vin")
    ratio = (Vin / Vout)
    D = (1.0 - ratio)
    charge_rate = (Io * D)
    c_fs = (C * fs)
    dVo = (charge_rate / c_fs)
    scaled = (100.0 * dVo)
    dVo_pct = (scaled / Vout)
    return finish({"D": D, "dVo": dVo, "dVo_pct": dVo_pct})

def pe_buck_lc_design(Vin, Vout, Io, fs, r, dV):
    check_positive_inputs("Vin, Vout, Io, fs and dV", (Vin, Vout, Io, fs, dV))
    step_down = (Vout < Vin)
    if not step_down: raise ValueError("a buck converter needs Vout < Vin")
    above_zero = (0 < r)
    in_range = False
    if above_zero:
        below_two = (r < 2)
        in_range = below_two
    if not in_range: raise ValueError("the ripple ratio r must lie between 0 and 2 (continuous conduction)")
    D = (Vout / Vin)
    dIL = (r * Io)
    drop = (Vin - Vout)
    volt_time = (drop * D)
    ripple_rate = (dIL * fs)
    L = (volt_time / ripple_rate)
    eight_fs = (8.0 * fs)
    eight_fs_dv = (eight_fs * dV)
    C = (dIL / eight_fs_dv)
    half = (dIL / 2.0)
    IL_max = (Io + half)
    return finish({"D": D, "L": L, "C": C, "IL_max": IL_max, "dIL": dIL})

def pe_conversion_ratio(topology, Vin, D):
    check_positive_inputs("Vin", (Vin,))
    check_unit_interval("the duty cycle D", D)
    words = C_ratio_topologies
    known = (topology in words)
    if not known: raise ValueError("topology: buck, boost, buck-boost, Cuk or SEPIC")
    if (topology == "buck"):
        M = D
    elif (topology == "boost"):
        off = (1.0 - D)
        ratio = (1.0 / off)
        M = ratio
    else:
        off = (1.0 - D)
        ratio = (D / off)
        M = ratio
    inverting = tuple_from_vec(("buck-boost", "Cuk"))
    inverted = (topology in inverting)
    polarity = ("inverted" if inverted else "same")
    Vout = (M * Vin)
    return finish({"M": M, "Vout": Vout, "polarity": polarity})

def pe_converter_small_signal(topology, Vin, D, L, C, R):
    check_positive_inputs("Vin, L, C and R", (Vin, L, C, R))
    check_unit_interval("the duty cycle D", D)
    words = C_tls_dcdc_topologies
    known = (topology in words)
    if not known: raise ValueError("topology: buck, boost or buck-boost")
    Dp = (1.0 - D)
    if (topology == "buck"):
        Gvd0 = Vin
        lc = (L * C)
        root_lc = math.sqrt(lc)
        w = (1.0 / root_lc)
        w0 = w
        c_over_l = (C / L)
        root_cl = math.sqrt(c_over_l)
        q = (R * root_cl)
        Q = q
        wz = 0.0
    else:
        boost = (topology == "boost")
        dp_sq = (Dp * Dp)
        gain = (Vin / dp_sq)
        Gvd0 = gain
        lc = (L * C)
        root_lc = math.sqrt(lc)
        w = (Dp / root_lc)
        w0 = w
        dp_r = (Dp * R)
        c_over_l = (C / L)
        root_cl = math.sqrt(c_over_l)
        q = (dp_r * root_cl)
        Q = q
        dp_sq_z = (Dp * Dp)
        num = (dp_sq_z * R)
        if boost:
            z = (num / L)
            wz = z
        else:
            d_l = (D * L)
            z = (num / d_l)
            wz = z
    two_pi_0 = C_tls_two_pi
    f0 = (w0 / two_pi_0)
    two_pi_z = C_tls_two_pi
    f_rhpz = (wz / two_pi_z)
    rhp_zero = ("none" if py_eq(topology, str_value("buck")) else "present")
    return finish_outputs(output_dict((("Gvd0", Gvd0), ("f0", f0), ("Q", Q), ("f_rhpz", f_rhpz), ("rhp_zero", rhp_zero))))

def pe_switching_loss(V, I, tr, tf, fs, Coss):
    check_positive_inputs("V, I and fs", (V, I, fs))
    check_nonnegative("tr, tf and Coss", (tr, tf, Coss))
    on_v = (0.5 * V)
    on_vi = (on_v * I)
    E_on = (on_vi * tr)
    off_v = (0.5 * V)
    off_vi = (off_v * I)
    E_off = (off_vi * tf)
    per_cycle = (E_on + E_off)
    P_sw = (per_cycle * fs)
    half_c = (0.5 * Coss)
    c_v = (half_c * V)
    c_vv = (c_v * V)
    P_oss = (c_vv * fs)
    P_total = (P_sw + P_oss)
    return finish({"E_on": E_on, "E_off": E_off, "P_sw": P_sw, "P_oss": P_oss, "P_total": P_total})

def pe_turnoff_snubber(I, V, tf, fs):
    check_positive_inputs("I, V, tf and fs", (I, V, tf, fs))
    charge = (I * tf)
    two_v = (2.0 * V)
    Cs = (charge / two_v)
    ii = (I * I)
    ii_t = (ii * tf)
    ii_tt = (ii_t * tf)
    c24 = (24.0 * Cs)
    E_off_with = (ii_tt / c24)
    half_v = (0.5 * V)
    vi = (half_v * I)
    E_off_without = (vi * tf)
    half_c = (0.5 * Cs)
    c_v = (half_c * V)
    E_snubber = (c_v * V)
    P_switch = (E_off_with * fs)
    P_snubber = (E_snubber * fs)
    per_cycle = (E_off_with + E_snubber)
    P_total = (per_cycle * fs)
    return finish({"Cs": Cs, "E_off_with": E_off_with, "E_off_without": E_off_without, "E_snubber": E_snubber, "P_switch": P_switch, "P_snubber": P_snubber, "P_total": P_total})

def pe_rc_snubber_ringing(f0, f1, Cadd, k, V, fs):
    check_positive_inputs("f0, f1, Cadd, k, V and fs", (f0, f1, Cadd, k, V, fs))
    lowered = (f1 < f0)
    if not lowered: raise ValueError("adding capacitance must lower the ringing frequency (f1 < f0)")
    ratio = (f0 / f1)
    ratio_sq = (ratio ** 2)
    excess = (ratio_sq - 1.0)
    Cp = (Cadd / excess)
    two_pi = C_tls_two_pi
    omega = (two_pi * f0)
    omega_sq = (omega ** 2)
    omega_sq_c = (omega_sq * Cp)
    Lp = (1.0 / omega_sq_c)
    l_over_c = (Lp / Cp)
    Rs = math.sqrt(l_over_c)
    Cs = (k * Cp)
    c_v = (Cs * V)
    c_vv = (c_v * V)
    P_R = (c_vv * fs)
    return finish({"Cp": Cp, "Lp": Lp, "Rs": Rs, "Cs": Cs, "P_R": P_R})

def pe_diode_reverse_recovery(Irm, trr, S, Vr, fs):
    check_positive_inputs("Irm, trr, S, Vr and fs", (Irm, trr, S, Vr, fs))
    parts_a = (1.0 + S)
    ta = (trr / parts_a)
    s_trr = (S * trr)
    parts_b = (1.0 + S)
    tb = (s_trr / parts_b)
    half_irm = (0.5 * Irm)
    Qrr = (half_irm * trr)
    d_vi = (Vr * Irm)
    d_vit = (d_vi * tb)
    E_diode = (d_vit / 6.0)
    s_vi = (Vr * Irm)
    rise_part = (ta / 2.0)
    decay_part = (tb / 3.0)
    overlap = (rise_part + decay_part)
    E_switch = (s_vi * overlap)
    P_diode = (E_diode * fs)
    P_switch = (E_switch * fs)
    per_cycle = (E_diode + E_switch)
    P_total = (per_cycle * fs)
    return finish({"Qrr": Qrr, "ta": ta, "tb": tb, "E_diode": E_diode, "E_switch": E_switch, "P_diode": P_diode, "P_switch": P_switch, "P_total": P_total})

def pe_mosfet_conduction_loss(Rds25, alpha, Tj, Irms):
    check_positive_inputs("Rds25, Tj and Irms", (Rds25, Tj, Irms))
    check_nonnegative("the temperature coefficient alpha", (alpha,))
    rise = (Tj - 298.15)
    drift = (alpha * rise)
    factor = (1.0 + drift)
    Rds_T = (Rds25 * factor)
    positive = (0 < Rds_T)
    if not positive: raise ValueError("the on-resistance would not be positive at this temperature")
    square = (Irms * Irms)
    P = (square * Rds_T)
    square_25 = (Irms * Irms)
    P_25 = (square_25 * Rds25)
    ratio = (Rds_T / Rds25)
    return finish({"Rds_T": Rds_T, "P": P, "P_25": P_25, "ratio": ratio})

def device_loss(V0, r, Ip, m, igbt):
    v_i = (V0 * Ip)
    two_pi = C_tls_two_pi
    base = (1.0 / two_pi)
    mod = (m / 8.0)
    threshold_factor = ((base + mod) if igbt else (base - mod))
    threshold_loss = (v_i * threshold_factor)
    r_i = (r * Ip)
    r_i_i = (r_i * Ip)
    eighth = (1.0 / 8.0)
    three_pi = (3.0 * math.pi)
    mod_r = (m / three_pi)
    slope_factor = ((eighth + mod_r) if igbt else (eighth - mod_r))
    slope_loss = (r_i_i * slope_factor)
    return (threshold_loss + slope_loss)

def pe_igbt_inverter_conduction_losses(Ip, M, phi, Vce0, rce, VF0, rF):
    check_positive_inputs("Ip", (Ip,))
    index_ok = (0 < M)
    if index_ok:
        index_ok = (M <= 1)
    if not index_ok: raise ValueError("the modulation index M must lie in (0, 1]")
    neg_pi = (-math.pi)
    low = (neg_pi / 2)
    angle_ok = (low <= phi)
    if angle_ok:
        high = (math.pi / 2)
        angle_ok = (phi <= high)
    if not angle_ok: raise ValueError("the power-factor angle must lie between -90 and 90 degrees")
    check_nonnegative("Vce0, rce, VF0 and rF", (Vce0, rce, VF0, rF))
    c = math.cos(phi)
    m = (M * c)
    P_igbt = device_loss(Vce0, rce, Ip, m, True)
    P_diode = device_loss(VF0, rF, Ip, m, False)
    P_switch_pair = (P_igbt + P_diode)
    pair = (P_igbt + P_diode)
    P_leg = (2.0 * pair)
    return finish_outputs(output_dict((("P_igbt", P_igbt), ("P_diode", P_diode), ("P_switch_pair", P_switch_pair), ("P_leg", P_leg))))

def pe_gate_drive_power(Qg, Vdrv, fs, Rg):
    check_positive_inputs("Qg, Vdrv, fs and Rg", (Qg, Vdrv, fs, Rg))
    charge_volts = (Qg * Vdrv)
    P_drive = (charge_volts * fs)
    Ig_avg = (Qg * fs)
    Ig_peak = (Vdrv / Rg)
    E_cycle = (Qg * Vdrv)
    return finish_outputs(output_dict((("P_drive", P_drive), ("Ig_avg", Ig_avg), ("Ig_peak", Ig_peak), ("E_cycle", E_cycle))))

def pe_bootstrap_capacitor(Qg, Ileak, fs, Dmax, dV):
    check_positive_inputs("Qg, fs and dV", (Qg, fs, dV))
    check_nonnegative("the leakage and quiescent current", (Ileak,))
    check_unit_interval("the maximum duty cycle", Dmax)
    on_charge = (Ileak * Dmax)
    leak_charge = (on_charge / fs)
    Q_total = (Qg + leak_charge)
    C_min = (Q_total / dV)
    margin = (10.0 * Q_total)
    C_recommended = (margin / dV)
    return finish_outputs(output_dict((("Q_total", Q_total), ("C_min", C_min), ("C_recommended", C_recommended))))

def pe_boost_pfc(Vac, f_line, Vo, Po, eff, L, fs, C):
    check_positive_inputs("Vac, f_line, Vo, Po, L, fs and C", (Vac, f_line, Vo, Po, L, fs, C))
    check_unit_interval("the efficiency", eff)
    sqrt2 = C_tls_sqrt2
    two_pi = C_tls_two_pi
    Vpk = (sqrt2 * Vac)
    boosts = (Vpk < Vo)
    if not boosts: raise ValueError("the output voltage must exceed the peak line voltage")
    two_po = (2.0 * Po)
    eff_vpk = (eff * Vpk)
    I_in_pk = (two_po / eff_vpk)
    ratio = (Vpk / Vo)
    D_peak = (1.0 - ratio)
    volt_time = (Vpk * D_peak)
    l_fs = (L * fs)
    dI_peak = (volt_time / l_fs)
    half_vo = (Vo / 2.0)
    reaches_half = (half_vo <= Vpk)
    dI_max = dI_peak
    if reaches_half:
        four_l = (4.0 * L)
        four_l_fs = (four_l * fs)
        dI_max = (Vo / four_l_fs)
    half_ripple = (dI_peak / 2.0)
    IL_at_peak = (I_in_pk + half_ripple)
    w_line = (two_pi * f_line)
    w_c = (w_line * C)
    w_c_vo = (w_c * Vo)
    dVo_pp = (Po / w_c_vo)
    return finish({"I_in_pk": I_in_pk, "D_peak": D_peak, "dI_peak": dI_peak, "dI_max": dI_max, "IL_at_peak": IL_at_peak, "dVo_pp": dVo_pp})

def pe_hold_up_capacitor(Po, t_hold, V1, V2):
    check_positive_inputs("Po, t_hold, V1 and V2", (Po, t_hold, V1, V2))
    falls = (V2 < V1)
    if not falls: raise ValueError("the minimum voltage V2 must be below the starting voltage V1")
    two_po = (2.0 * Po)
    energy2 = (two_po * t_hold)
    v1_sq = (V1 * V1)
    v2_sq = (V2 * V2)
    span = (v1_sq - v2_sq)
    C = (energy2 / span)
    E_used = (Po * t_hold)
    half_c1 = (0.5 * C)
    e1 = (half_c1 * V1)
    E_initial = (e1 * V1)
    half_c2 = (0.5 * C)
    e2 = (half_c2 * V2)
    E_remaining = (e2 * V2)
    return finish({"C": C, "E_used": E_used, "E_initial": E_initial, "E_remaining": E_remaining})

def check_harmonic_order(n):
    ok = odd_integer_within(n, 3, 99)
    return require(ok, k_harmonic_order_message)

def pe_square_wave_inverter(Vdc, bridge, n):
    check_positive_inputs("Vdc", (Vdc,))
    words = C_bridge_words
    known = (bridge in words)
    if not known: raise ValueError("bridge: half-bridge or full-bridge")
    check_harmonic_order(n)
    sqrt2 = C_tls_sqrt2
    if (bridge == "full-bridge"):
        A = Vdc
    else:
        A = (Vdc / 2.0)
    four_a = (4.0 * A)
    pi_sqrt2 = (math.pi * sqrt2)
    V1 = (four_a / pi_sqrt2)
    four_a_peak = (4.0 * A)
    V1_peak = (four_a_peak / math.pi)
    Vn_rms = (V1 / n)
    a_sq = (A * A)
    v1_sq = (V1 * V1)
    diff = (a_sq - v1_sq)
    root = math.sqrt(diff)
    THD = (root / V1)
    return finish_outputs(output_dict((("Vrms", A), ("V1_rms", V1), ("V1_peak", V1_peak), ("Vn_rms", Vn_rms), ("THD", THD))))

def pe_quasi_square_inverter(Vdc, alpha, n):
    check_positive_inputs("Vdc", (Vdc,))
    in_range = (0 <= alpha)
    if in_range:
        half_pi = (math.pi / 2)
        in_range = (alpha < half_pi)
    if not in_range: raise ValueError("alpha must lie from 0 to 90 degrees")
    check_harmonic_order(n)
    sqrt2 = C_tls_sqrt2
    four_vdc = (4.0 * Vdc)
    cos_alpha = math.cos(alpha)
    v1_num = (four_vdc * cos_alpha)
    pi_sqrt2 = (math.pi * sqrt2)
    V1 = (v1_num / pi_sqrt2)
    four_vdc_n = (4.0 * Vdc)
    n_alpha = (n * alpha)
    cos_n_alpha = math.cos(n_alpha)
    vn_num = (four_vdc_n * cos_n_alpha)
    n_pi = (n * math.pi)
    vn_den = (n_pi * sqrt2)
    vn_signed = (vn_num / vn_den)
    vn_abs = abs(vn_signed)
    Vn = snap_to_zero(vn_abs, Vdc)
    two_alpha = (2.0 * alpha)
    fraction = (two_alpha / math.pi)
    on_share = (1.0 - fraction)
    on_root = math.sqrt(on_share)
    Vrms = (Vdc * on_root)
    rms_sq = (Vrms * Vrms)
    v1_sq = (V1 * V1)
    diff = (rms_sq - v1_sq)
    clamped = max_of(diff, 0.0)
    root = math.sqrt(clamped)
    THD = (root / V1)
    alpha_eliminate = (90.0 / n)
    return finish({"V1_rms": V1, "Vn_rms": Vn, "Vrms": Vrms, "THD": THD, "alpha_eliminate_n_deg": alpha_eliminate})

def pe_six_step_inverter(Vdc, f):
    check_positive_inputs("Vdc and f", (Vdc, f))
    sqrt2 = C_tls_sqrt2
    two_thirds = (2.0 / 3.0)
    ll_factor = math.sqrt(two_thirds)
    VLL = (Vdc * ll_factor)
    sqrt6 = math.sqrt(6.0)
    sqrt6_vdc = (sqrt6 * Vdc)
    VLL1 = (sqrt6_vdc / math.pi)
    sqrt2_vdc = (sqrt2 * Vdc)
    Vph = (sqrt2_vdc / 3.0)
    sqrt2_vdc_1 = (sqrt2 * Vdc)
    Vph1 = (sqrt2_vdc_1 / math.pi)
    ll_sq = (VLL * VLL)
    ll1_sq = (VLL1 * VLL1)
    diff = (ll_sq - ll1_sq)
    root = math.sqrt(diff)
    THD = (root / VLL1)
    VLL5 = (VLL1 / 5.0)
    VLL7 = (VLL1 / 7.0)
    f5 = (5.0 * f)
    f7 = (7.0 * f)
    return finish({"VLL_rms": VLL, "VLL1_rms": VLL1, "Vph_rms": Vph, "Vph1_rms": Vph1, "THD": THD, "VLL5_rms": VLL5, "VLL7_rms": VLL7, "f5": f5, "f7": f7})

def pe_spwm_fundamental(Vdc, ma, mf, f1):
    check_positive_inputs("Vdc and f1", (Vdc, f1))
    linear = (0 < ma)
    if linear:
        linear = (ma <= 1)
    if not linear: raise ValueError("the modulation index ma must lie in (0, 1] (linear modulation)")
    ratio_ok = odd_integer_within(mf, 15, 201)
    if not ratio_ok: raise ValueError("the frequency ratio mf must be an odd whole number from 15 to 201")
    sqrt2 = C_tls_sqrt2
    sqrt3 = C_tls_sqrt3
    ma_vdc = (ma * Vdc)
    V1_leg_peak = (ma_vdc / 2.0)
    V1_leg_rms = (V1_leg_peak / sqrt2)
    ll_peak = (sqrt3 * V1_leg_peak)
    V1_LL_rms = (ll_peak / sqrt2)
    bridge_peak = (2.0 * V1_leg_peak)
    V1_fullbridge_rms = (bridge_peak / sqrt2)
    f_carrier = (mf * f1)
    return finish({"V1_leg_peak": V1_leg_peak, "V1_leg_rms": V1_leg_rms, "V1_LL_rms": V1_LL_rms, "V1_fullbridge_rms": V1_fullbridge_rms, "f_carrier": f_carrier})

def pe_space_vector_times(Vref, theta, Vdc, fs):
    check_positive_inputs("Vref, Vdc and fs", (Vref, Vdc, fs))
    two_pi = C_tls_two_pi
    in_turn = (0 <= theta)
    if in_turn:
        in_turn = (theta < two_pi)
    if not in_turn: raise ValueError("theta must lie from 0 to 360 degrees")
    sqrt3 = C_tls_sqrt3
    sixth = (math.pi / 3.0)
    sectors = (theta / sixth)
    floored = math.floor(sectors)
    whole = int(floored)
    k = min_of(whole, 5)
    k_pi_product = (k * math.pi)
    sector_start = (k_pi_product / 3.0)
    theta_in = (theta - sector_start)
    Ts = (1.0 / fs)
    sqrt3_vref = (sqrt3 * Vref)
    volt_time = (sqrt3_vref * Ts)
    scale = (volt_time / Vdc)
    sixth_again = (math.pi / 3.0)
    to_end = (sixth_again - theta_in)
    sin_to_end = math.sin(to_end)
    T1 = (scale * sin_to_end)
    sin_in = math.sin(theta_in)
    T2 = (scale * sin_in)
    after_t1 = (Ts - T1)
    T0 = (after_t1 - T2)
    neg_factor = (-1.0e-12)
    margin = (neg_factor * Ts)
    inside = (margin <= T0)
    if not inside: raise ValueError("the reference lies outside the hexagon: overmodulation (T1 + T2 > Ts)")
    sector = (k + 1)
    T2_out = snap_to_zero(T2, Ts)
    T0_clamped = max_of(T0, 0.0)
    T0_out = snap_to_zero(T0_clamped, Ts)
    sqrt3_vref_m = (sqrt3 * Vref)
    m = (sqrt3_vref_m / Vdc)
    return finish_outputs(output_dict((("sector", sector), ("T1", T1), ("T2", T2_out), ("T0", T0_out), ("m", m))))

def pe_inverter_rl_load_current(Vdc, f, R, L):
    check_positive_inputs("Vdc, f, R and L", (Vdc, f, R, L))
    tau = (L / R)
    h = (0.5 / f)
    neg_h = (-h)
    exponent = (neg_h / tau)
    e = math.exp(exponent)
    k = (Vdc / R)
    one_minus_e = (1.0 - e)
    rise = (k * one_minus_e)
    one_plus_e = (1.0 + e)
    I_max = (rise / one_plus_e)
    neg_i_max = (-I_max)
    B = (neg_i_max - k)
    k_sq = (k * k)
    S1 = (k_sq * h)
    two_k = (2.0 * k)
    two_k_b = (two_k * B)
    two_k_b_tau = (two_k_b * tau)
    decay = (1.0 - e)
    S2 = (two_k_b_tau * decay)
    b_sq = (B * B)
    b_sq_tau = (b_sq * tau)
    half_b_sq_tau = (b_sq_tau / 2.0)
    e_sq = (e * e)
    decay_sq = (1.0 - e_sq)
    S3 = (half_b_sq_tau * decay_sq)
    s12 = (S1 + S2)
    s123 = (s12 + S3)
    M = (s123 / h)
    I_rms = math.sqrt(M)
    P = (M * R)
    Is_avg = (P / Vdc)
    return finish({"I_max": I_max, "I_rms": I_rms, "P": P, "Is_avg": Is_avg})

def pe_dead_time_error(Vdc, td, fs, V1):
    check_positive_inputs("Vdc, td, fs and V1", (Vdc, td, fs, V1))
    duty = (td * fs)
    short_enough = (duty < 0.5)
    if not short_enough: raise ValueError("the dead time must be shorter than half the switching period")
    duty_again = (td * fs)
    dV_avg = (duty_again * Vdc)
    four_dv = (4.0 * dV_avg)
    dV1_peak = (four_dv / math.pi)
    hundred_dv1 = (100.0 * dV1_peak)
    dV1_pct = (hundred_dv1 / V1)
    return finish({"dV_avg": dV_avg, "dV1_peak": dV1_peak, "dV1_pct": dV1_pct})

def pe_flyback_ccm(Vin, Vout, n, Lm, fs, Io):
    check_positive_inputs("Vin, Vout, n, Lm, fs and Io", (Vin, Vout, n, Lm, fs, Io))
    reflected = (n * Vout)
    reflected_again = (n * Vout)
    total = (Vin + reflected_again)
    D = (reflected / total)
    Ts = (1.0 / fs)
    off = (1.0 - D)
    n_off = (n * off)
    Im = (Io / n_off)
    volt_on = (Vin * D)
    volt_time = (volt_on * Ts)
    dIm = (volt_time / Lm)
    half = (dIm / 2.0)
    Im_min = (Im - half)
    check_ccm(Im_min, Im)
    half_pk = (dIm / 2.0)
    Ipk_primary = (Im + half_pk)
    half_sec = (dIm / 2.0)
    peak_again = (Im + half_sec)
    Ipk_secondary = (n * peak_again)
    reflected_sw = (n * Vout)
    V_switch = (Vin + reflected_sw)
    referred_in = (Vin / n)
    V_diode = (Vout + referred_in)
    return finish({"D": D, "Im": Im, "dIm": dIm, "Ipk_primary": Ipk_primary, "Ipk_secondary": Ipk_secondary, "V_switch": V_switch, "V_diode": V_diode})

def pe_flyback_dcm_design(Vin, Po, eff, fs, D):
    check_positive_inputs("Vin, Po and fs", (Vin, Po, fs))
    check_unit_interval("the efficiency", eff)
    check_unit_interval("the duty cycle D", D)
    Pin = (Po / eff)
    volt_on = (Vin * D)
    volt_on_sq = (volt_on ** 2)
    two_pin = (2.0 * Pin)
    two_pin_fs = (two_pin * fs)
    Lm = (volt_on_sq / two_pin_fs)
    volt_on_again = (Vin * D)
    lm_fs = (Lm * fs)
    I_pk = (volt_on_again / lm_fs)
    third = (D / 3.0)
    root = math.sqrt(third)
    I_rms = (I_pk * root)
    I_avg = (Pin / Vin)
    E_cycle = (Pin / fs)
    return finish({"Pin": Pin, "Lm": Lm, "I_pk": I_pk, "I_rms": I_rms, "I_avg": I_avg, "E_cycle": E_cycle})

def pe_forward_ccm(Vin, Vout, n, Nr, L, fs, Io):
    check_positive_inputs("Vin, Vout, n, Nr, L, fs and Io", (Vin, Vout, n, Nr, L, fs, Io))
    reflected = (n * Vout)
    D = (reflected / Vin)
    turns = (1.0 + Nr)
    D_max = (1.0 / turns)
    resets = (D < D_max)
    if not resets: raise ValueError("the duty cycle needed exceeds the maximum the reset winding allows (the core would not reset)")
    Ts = (1.0 / fs)
    Vsec = (Vin / n)
    across = (Vsec - Vout)
    volt_on = (across * D)
    volt_time = (volt_on * Ts)
    dIL = (volt_time / L)
    half = (dIL / 2.0)
    valley = (Io - half)
    check_ccm(valley, Io)
    np_nr = (1.0 / Nr)
    stress = (1.0 + np_nr)
    V_switch = (Vin * stress)
    half_max = (dIL / 2.0)
    IL_max = (Io + half_max)
    half_min = (dIL / 2.0)
    IL_min = (Io - half_min)
    return finish({"D": D, "D_max": D_max, "V_switch": V_switch, "dIL": dIL, "IL_max": IL_max, "IL_min": IL_min})

def pe_bridge_converter(topology, Vin, Vout, n, L, fs, Io):
    check_positive_inputs("Vin, Vout, n, L, fs and Io", (Vin, Vout, n, L, fs, Io))
    topologies = C_bridge_topologies
    known = (topology in topologies)
    if not known: raise ValueError("topology: push-pull, half-bridge or full-bridge")
    if (topology == "half-bridge"):
        two_n = (2.0 * n)
        Vsec = (Vin / two_n)
    else:
        Vsec = (Vin / n)
    two_sec = (2.0 * Vsec)
    D = (Vout / two_sec)
    below_half = (D < 0.5)
    if not below_half: raise ValueError("the output voltage needs a duty cycle of 50 % or more per switch, which is not possible")
    across = (Vsec - Vout)
    volt_on = (across * D)
    l_fs = (L * fs)
    dIL = (volt_on / l_fs)
    half = (dIL / 2.0)
    valley = (Io - half)
    check_ccm(valley, Io)
    if (topology == "push-pull"):
        V_switch = (2.0 * Vin)
    else:
        V_switch = Vin
    f_ripple = (2.0 * fs)
    half_min = (dIL / 2.0)
    IL_min = (Io - half_min)
    return finish({"D": D, "V_switch": V_switch, "f_ripple": f_ripple, "dIL": dIL, "IL_min": IL_min})

def pe_steinmetz_core_loss(k, alpha, beta, f, Bpk, Vc):
    check_positive_inputs("k, alpha, beta, f, Bpk and Vc", (k, alpha, beta, f, Bpk, Vc))
    f_alpha = (f ** alpha)
    k_f = (k * f_alpha)
    b_beta = (Bpk ** beta)
    Pv = (k_f * b_beta)
    Pv_mW_cm3 = (Pv * 0.001)
    P = (Pv * Vc)
    return finish({"Pv": Pv, "Pv_mW_cm3": Pv_mW_cm3, "P": P})

def pe_igse_triangular_core_loss(k, alpha, beta, f, dB, D, Vc):
    check_positive_inputs("k, alpha, beta, f, dB and Vc", (k, alpha, beta, f, dB, Vc))
    check_unit_interval("the duty cycle D", D)
    two_pi = C_tls_two_pi
    alpha_m1 = (alpha - 1.0)
    two_pi_pow = (two_pi ** alpha_m1)
    integral = igse_coefficient(alpha)
    denom_a = (two_pi_pow * integral)
    beta_m_alpha = (beta - alpha)
    two_pow = (2.0 ** beta_m_alpha)
    denom = (denom_a * two_pow)
    ki = (k / denom)
    db_beta = (dB ** beta)
    ki_b = (ki * db_beta)
    f_alpha = (f ** alpha)
    ki_bf = (ki_b * f_alpha)
    rise_exp = (1.0 - alpha)
    rise = (D ** rise_exp)
    fall_frac = (1.0 - D)
    fall_exp = (1.0 - alpha)
    fall = (fall_frac ** fall_exp)
    duty_term = (rise + fall)
    Pv = (ki_bf * duty_term)
    s_f_alpha = (f ** alpha)
    s_k_f = (k * s_f_alpha)
    peak = (dB / 2.0)
    peak_beta = (peak ** beta)
    Ps = (s_k_f * peak_beta)
    P = (Pv * Vc)
    ratio_to_sine = (Pv / Ps)
    return finish({"ki": ki, "Pv": Pv, "P": P, "ratio_to_sine": ratio_to_sine})

def check_waveform(waveform):
    words = C_tls_waveform_words
    known = (waveform in words)
    return require(known, "waveform: sine or square")

def pe_transformer_turns(waveform, V, f, Bmax, Ac, Vs):
    check_positive_inputs("V, f, Bmax, Ac and Vs", (V, f, Bmax, Ac, Vs))
    check_waveform(waveform)
    Kf = waveform_factor(waveform)
    kf_f = (Kf * f)
    kf_fb = (kf_f * Bmax)
    kf_fba = (kf_fb * Ac)
    Np = (V / kf_fba)
    np_vs = (Np * Vs)
    Ns = (np_vs / V)
    n = (V / Vs)
    volts_per_turn = (V / Np)
    return finish({"Np": Np, "Ns": Ns, "n": n, "volts_per_turn": volts_per_turn})

def pe_transformer_area_product(Po, eff, waveform, Bm, f, J, Ku):
    check_positive_inputs("Po, Bm, f and J", (Po, Bm, f, J))
    check_unit_interval("the efficiency", eff)
    check_unit_interval("the window utilisation Ku", Ku)
    check_waveform(waveform)
    inv_eff = (1.0 / eff)
    factor = (1.0 + inv_eff)
    Pt = (Po * factor)
    Kf = waveform_factor(waveform)
    kf_ku = (Kf * Ku)
    kf_ku_b = (kf_ku * Bm)
    kf_ku_bf = (kf_ku_b * f)
    kf_ku_bfj = (kf_ku_bf * J)
    Ap = (Pt / kf_ku_bfj)
    Ap_cm4 = (Ap * 1.0e8)
    return finish({"Pt": Pt, "Ap": Ap, "Ap_cm4": Ap_cm4})

def pe_inductor_area_product(L, Ipk, Irms, Bmax, J, Ku):
    check_positive_inputs("L, Ipk, Irms, Bmax and J", (L, Ipk, Irms, Bmax, J))
    check_unit_interval("the window utilisation Ku", Ku)
    l_ipk = (L * Ipk)
    energy_term = (l_ipk * Irms)
    b_j = (Bmax * J)
    b_j_ku = (b_j * Ku)
    Ap = (energy_term / b_j_ku)
    Ap_cm4 = (Ap * 1.0e8)
    return finish({"Ap": Ap, "Ap_cm4": Ap_cm4})

def pe_gapped_inductor_design(L, Ipk, Bmax, Ac):
    check_positive_inputs("L, Ipk, Bmax and Ac", (L, Ipk, Bmax, Ac))
    l_ipk = (L * Ipk)
    b_ac = (Bmax * Ac)
    N = (l_ipk / b_ac)
    mu0 = C_tls_mu0
    mu_n = (mu0 * N)
    mu_nn = (mu_n * N)
    mu_nna = (mu_nn * Ac)
    l_gap = (mu_nna / L)
    half_l = (0.5 * L)
    half_l_i = (half_l * Ipk)
    E = (half_l_i * Ipk)
    n_sq = (N * N)
    AL = (L / n_sq)
    V_gap = (l_gap * Ac)
    return finish({"N": N, "l_gap": l_gap, "E": E, "AL": AL, "V_gap": V_gap})

def pair_size(a, b):
    re_a = py_real(a)
    abs_re_a = abs(re_a)
    im_a = py_imag(a)
    abs_im_a = abs(im_a)
    size = (abs_re_a + abs_im_a)
    re_b = py_real(b)
    abs_re_b = abs(re_b)
    size = (size + abs_re_b)
    im_b = py_imag(b)
    abs_im_b = abs(im_b)
    return (size + abs_im_b)

def skin_effect_series(z):
    stop_k = 0
    return skin_effect_series_counted(z, stop_k)

def igse_coefficient(alpha):
    sp = math.sqrt(math.pi)
    c = (2.0 * sp)
    alpha_1 = (alpha + 1.0)
    half_1 = (alpha_1 / 2.0)
    g1 = math.gamma(half_1)
    n = (c * g1)
    half_alpha = (alpha / 2.0)
    half_2 = (half_alpha + 1.0)
    g2 = math.gamma(half_2)
    return (n / g2)

def check_phase_word(circuit):
    words = C_tls_phase_words
    known = (circuit in words)
    return require(known, k_circuit_message)

def pe_rectifier_line_current_pf(circuit, Id, Vs, alpha):
    check_positive_inputs("Id and Vs", (Id, Vs))
    check_phase_word(circuit)
    in_range = (0 <= alpha)
    if in_range:
        in_range = (alpha < math.pi)
    if not in_range: raise ValueError("the firing angle must lie from 0 to 180 degrees (0 for diodes)")
    c = math.cos(alpha)
    DPF = snap_to_zero(c, 1.0)
    single = (circuit == "single-phase")
    sqrt2 = C_tls_sqrt2
    if single:
        a = (2.0 * sqrt2)
        b = (a * Id)
        Is1 = (b / math.pi)
        currents = tuple_from_vec((Id, Is1))
    else:
        a = (2.0 / 3.0)
        b = math.sqrt(a)
        Is = (Id * b)
        c6 = math.sqrt(6.0)
        d = (c6 * Id)
        Is1 = (d / math.pi)
        currents = tuple_from_vec((Is, Is1))
    line = unpack_pair(currents)
    Is = line[0]
    Is1 = line[1]
    if single:
        a = (2.0 * sqrt2)
        b = (a * Vs)
        c2 = (b * DPF)
        d = (c2 * Id)
        P = (d / math.pi)
        S = (Vs * Id)
        powers = tuple_from_vec((P, S))
    else:
        a = (3.0 * sqrt2)
        b = (a * Vs)
        c3 = (b * DPF)
        d = (c3 * Id)
        P = (d / math.pi)
        sqrt3 = C_tls_sqrt3
        e = (sqrt3 * Vs)
        f = (e * Id)
        g = (2.0 / 3.0)
        root = math.sqrt(g)
        S = (f * root)
        powers = tuple_from_vec((P, S))
    power = unpack_pair(powers)
    P = power[0]
    S = power[1]
    p = (Is * Is)
    q = (Is1 * Is1)
    r = (p - q)
    t = math.sqrt(r)
    THD = (t / Is1)
    PF = (P / S)
    return finish_outputs(output_dict((("Is_rms", Is), ("Is1_rms", Is1), ("THD", THD), ("DPF", DPF), ("PF", PF), ("P", P), ("S", S))))

def pe_power_factor_distortion(THD, phi):
    check_nonnegative("the THD", (THD,))
    neg_pi = (-math.pi)
    low = (neg_pi / 2)
    in_range = (low <= phi)
    if in_range:
        high = (math.pi / 2)
        in_range = (phi <= high)
    if not in_range: raise ValueError("the displacement angle must lie between -90 and 90 degrees")
    c = math.cos(phi)
    DPF = snap_to_zero(c, 1.0)
    t = (THD * THD)
    u = (1.0 + t)
    v = math.sqrt(u)
    distortion = (1.0 / v)
    PF = (DPF * distortion)
    return finish({"DPF": DPF, "distortion_factor": distortion, "PF": PF})

def pe_buck_ccm(Vin, Vout, L, fs, Io):
    check_positive_inputs("Vin, Vout, L, fs and Io", (Vin, Vout, L, fs, Io))
    ripple = buck_duty_and_ripple(Vin, Vout, L, fs)
    D = ripple.D
    dIL = ripple.dIL
    half = (dIL / 2.0)
    valley = (Io - half)
    check_ccm(valley, Io)
    half_max = (dIL / 2.0)
    IL_max = (Io + half_max)
    half_min = (dIL / 2.0)
    IL_min = (Io - half_min)
    ripple_ratio = (dIL / Io)
    Iin = (D * Io)
    return finish({"D": D, "dIL": dIL, "IL_max": IL_max, "IL_min": IL_min, "ripple_ratio": ripple_ratio, "Iin": Iin})

def pe_boost_ccm(Vin, Vout, L, fs, Io):
    check_positive_inputs("Vin, Vout, L, fs and Io", (Vin, Vout, L, fs, Io))
    step_up = (Vin < Vout)
    if not step_up: raise ValueError("a boost converter needs Vout > Vin")
    ratio = (Vin / Vout)
    D = (1.0 - ratio)
    power = (Io * Vout)
    IL = (power / Vin)
    volt_time = (Vin * D)
    l_fs = (L * fs)
    dIL = (volt_time / l_fs)
    half = (dIL / 2.0)
    valley = (IL - half)
    check_ccm(valley, IL)
    half_max = (dIL / 2.0)
    IL_max = (IL + half_max)
    half_min = (dIL / 2.0)
    IL_min = (IL - half_min)
    return finish({"D": D, "IL": IL, "dIL": dIL, "IL_max": IL_max, "IL_min": IL_min, "V_switch": Vout})

def pe_buck_boost_ccm(Vin, Vout, L, fs, Io):
    check_positive_inputs("Vin, Vout (magnitude), L, fs and Io", (Vin, Vout, L, fs, Io))
    total = (Vin + Vout)
    D = (Vout / total)
    off = (1.0 - D)
    IL = (Io / off)
    volt_time = (Vin * D)
    l_fs = (L * fs)
    dIL = (volt_time / l_fs)
    half = (dIL / 2.0)
    valley = (IL - half)
    check_ccm(valley, IL)
    half_max = (dIL / 2.0)
    IL_max = (IL + half_max)
    half_min = (dIL / 2.0)
    IL_min = (IL - half_min)
    V_switch = (Vin + Vout)
    return finish({"D": D, "IL": IL, "dIL": dIL, "IL_max": IL_max, "IL_min": IL_min, "V_switch": V_switch})

def check_firing_angle(alpha):
    in_range = (0 <= alpha)
    if in_range:
        in_range = (alpha < math.pi)
    return require(in_range, k_firing_angle_message)

def mode_word(Vdc):
    negative = (Vdc < 0)
    return ("inverting" if negative else "rectifying")

def pe_ac_voltage_controller(Vs, alpha, R):
    check_positive_inputs("Vs and R", (Vs, R))
    check_firing_angle(alpha)
    two_pi = C_tls_two_pi
    sqrt2 = C_tls_sqrt2
    a = (alpha / math.pi)
    b = (1.0 - a)
    c = (2.0 * alpha)
    d = math.sin(c)
    e = (d / two_pi)
    radicand = (b + e)
    g = math.sqrt(radicand)
    Vo = (Vs * g)
    Io = (Vo / R)
    vo_sq = (Vo * Vo)
    P = (vo_sq / R)
    PF = (Vo / Vs)
    h = (sqrt2 * Vs)
    i = math.cos(alpha)
    j = (1.0 + i)
    k = (h * j)
    l = (two_pi * R)
    I_scr_avg = (k / l)
    I_scr_rms = (Io / sqrt2)
    return finish({"Vo_rms": Vo, "Io_rms": Io, "P": P, "PF": PF, "I_scr_avg": I_scr_avg, "I_scr_rms": I_scr_rms})

def pe_three_phase_controlled_rectifier(VLL, alpha, Id):
    check_positive_inputs("VLL and Id", (VLL, Id))
    check_firing_angle(alpha)
    sqrt2 = C_tls_sqrt2
    sqrt3 = C_tls_sqrt3
    Vm = (sqrt2 * VLL)
    three_vm = (3.0 * Vm)
    cos_alpha = math.cos(alpha)
    product = (three_vm * cos_alpha)
    raw_vdc = (product / math.pi)
    Vdc = snap_to_zero(raw_vdc, Vm)
    three_sqrt3 = (3.0 * sqrt3)
    two_alpha = (2.0 * alpha)
    cos_two_alpha = math.cos(two_alpha)
    ripple_term = (three_sqrt3 * cos_two_alpha)
    four_pi = (4.0 * math.pi)
    quotient = (ripple_term / four_pi)
    radicand = (0.5 + quotient)
    root = math.sqrt(radicand)
    Vrms = (Vm * root)
    P = (Vdc * Id)
    I_thy_avg = (Id / 3.0)
    I_thy_rms = (Id / sqrt3)
    two_thirds = (2.0 / 3.0)
    line_factor = math.sqrt(two_thirds)
    Is_rms = (Id * line_factor)
    mode = mode_word(Vdc)
    return finish({"Vdc": Vdc, "Vrms": Vrms, "P": P, "I_thy_avg": I_thy_avg, "I_thy_rms": I_thy_rms, "Is_rms": Is_rms, "mode": mode})

def pe_three_phase_half_wave_rectifier(Vph, f, R):
    check_positive_inputs("Vph, f and R", (Vph, f, R))
    sqrt2 = C_tls_sqrt2
    two_pi = C_tls_two_pi
    Vm = (sqrt2 * Vph)
    sqrt3 = C_tls_sqrt3
    three_sqrt3 = (3.0 * sqrt3)
    area = (three_sqrt3 * Vm)
    Vdc = (area / two_pi)
    three_sqrt3_again = (3.0 * sqrt3)
    eight_pi = (8.0 * math.pi)
    quotient = (three_sqrt3_again / eight_pi)
    radicand = (0.5 + quotient)
    root = math.sqrt(radicand)
    Vrms = (Vm * root)
    FF = (Vrms / Vdc)
    ff_sq = (FF * FF)
    ff_excess = (ff_sq - 1.0)
    ripple_factor = math.sqrt(ff_excess)
    f_ripple = (3.0 * f)
    PIV = (sqrt3 * Vm)
    Idc = (Vdc / R)
    three_r = (3.0 * R)
    I_diode_avg = (Vdc / three_r)
    r_sqrt3 = (R * sqrt3)
    I_diode_rms = (Vrms / r_sqrt3)
    return finish({"Vdc": Vdc, "Vrms": Vrms, "ripple_factor": ripple_factor, "form_factor": FF, "f_ripple": f_ripple, "PIV": PIV, "Idc": Idc, "I_diode_avg": I_diode_avg, "I_diode_rms": I_diode_rms})

def overlap_outputs(V, f, Ls, Id, alpha, factor, failure_message):
    sqrt2 = C_tls_sqrt2
    Vm = (sqrt2 * V)
    two_pi = C_tls_two_pi
    w = (two_pi * f)
    cos_alpha = math.cos(alpha)
    t = (2.0 * w)
    t = (t * Ls)
    t = (t * Id)
    drop = (t / Vm)
    x = (cos_alpha - drop)
    minus_one = (-1.0)
    finishes = (minus_one <= x)
    if not finishes: raise ValueError(failure_message)
    end_angle = math.acos(x)
    u = (end_angle - alpha)
    d = (factor * w)
    d = (d * Ls)
    d = (d * Id)
    dV = (d / math.pi)
    u_deg = math.degrees(u)
    k_vm = (factor * Vm)
    cos_again = math.cos(alpha)
    product = (k_vm * cos_again)
    ideal = (product / math.pi)
    Vdc = (ideal - dV)
    return finish({"u_deg": u_deg, "Vdc": Vdc, "dV": dV})

def pe_three_phase_overlap(VLL, f, Ls, Id, alpha):
    check_positive_inputs("VLL, f, Ls and Id", (VLL, f, Ls, Id))
    check_firing_angle(alpha)
    return overlap_outputs(VLL, f, Ls, Id, alpha, 3.0, "commutation cannot finish at this current (commutation failure)")

def pe_single_phase_overlap(Vs, f, Ls, Id, alpha):
    check_positive_inputs("Vs, f, Ls and Id", (Vs, f, Ls, Id))
    check_firing_angle(alpha)
    return overlap_outputs(Vs, f, Ls, Id, alpha, 2.0, "commutation cannot finish within the half-cycle at this current (commutation failure)")

def pe_three_phase_diode_bridge(VLL, f, R):
    check_positive_inputs("VLL, f and R", (VLL, f, R))
    sqrt2 = C_tls_sqrt2
    sqrt3 = C_tls_sqrt3
    Vm = (sqrt2 * VLL)
    three_vm = (3.0 * Vm)
    Vdc = (three_vm / math.pi)
    a = (3.0 * sqrt3)
    b = (4.0 * math.pi)
    c = (a / b)
    d = (0.5 + c)
    e = math.sqrt(d)
    Vrms = (Vm * e)
    FF = (Vrms / Vdc)
    ff_sq = (FF * FF)
    ff_excess = (ff_sq - 1.0)
    ripple_factor = math.sqrt(ff_excess)
    f_ripple = (6.0 * f)
    Idc = (Vdc / R)
    three_r = (3.0 * R)
    I_diode_avg = (Vdc / three_r)
    r_sqrt3 = (R * sqrt3)
    I_diode_rms = (Vrms / r_sqrt3)
    Irms_load = (Vrms / R)
    two_thirds = (2.0 / 3.0)
    root = math.sqrt(two_thirds)
    Is_rms = (Irms_load * root)
    return finish({"Vdc": Vdc, "Vrms": Vrms, "ripple_factor": ripple_factor, "form_factor": FF, "f_ripple": f_ripple, "PIV": Vm, "Idc": Idc, "I_diode_avg": I_diode_avg, "I_diode_rms": I_diode_rms, "Is_rms": Is_rms})

def pe_capacitor_filter_exact_counted(circuit, Vp, f, R, C, halvings):
    check_positive_inputs("Vp, f, R and C", (Vp, f, R, C))
    circuits = C_filter_circuits
    known = (circuit in circuits)
    if not known: raise ValueError("circuit: half-wave or full-wave")
    two_pi = C_tls_two_pi
    w = (two_pi * f)
    wR = (w * R)
    wRC = (wR * C)
    P = (two_pi if (circuit == "half-wave") else math.pi)
    atan_wrc = math.atan(wRC)
    theta = (math.pi - atan_wrc)
    sin_theta = math.sin(theta)
    turn_on_residual = capacitor_filter_waveform(sin_theta, P, theta, wRC)
    half_pi = (math.pi / 2.0)
    alpha = bisect_angle(turn_on_residual, 0.0, half_pi, LowerEndMoves_WhenNegative, halvings)
    p_alpha = (P + alpha)
    q = (p_alpha - theta)
    cos_alpha = math.cos(alpha)
    cos_theta = math.cos(theta)
    cos_diff = (cos_alpha - cos_theta)
    conducting = (Vp * cos_diff)
    v_off = (Vp * sin_theta)
    v_off_wrc = (v_off * wRC)
    neg_q = (-q)
    decay_exponent = (neg_q / wRC)
    decay = math.exp(decay_exponent)
    discharged = (1.0 - decay)
    discharging = (v_off_wrc * discharged)
    area = (conducting + discharging)
    V_avg = (area / P)
    theta_off_deg = math.degrees(theta)
    alpha_deg = math.degrees(alpha)
    sin_alpha = math.sin(alpha)
    dip = (1.0 - sin_alpha)
    dV = (Vp * dip)
    wC = (w * C)
    cos_alpha_pk = math.cos(alpha)
    capacitor_part = (wC * cos_alpha_pk)
    sin_alpha_pk = math.sin(alpha)
    load_part = (sin_alpha_pk / R)
    both_parts = (capacitor_part + load_part)
    I_D_peak = (Vp * both_parts)
    conduction = (theta - alpha)
    conduction_deg = math.degrees(conduction)
    return finish({"theta_off_deg": theta_off_deg, "alpha_deg": alpha_deg, "dV": dV, "V_avg": V_avg, "I_D_peak": I_D_peak, "conduction_deg": conduction_deg})

def pe_capacitor_filter_exact(circuit, Vp, f, R, C):
    halvings = 0
    return pe_capacitor_filter_exact_counted(circuit, Vp, f, R, C, halvings)

def pe_half_wave_rl_rectifier_counted(Vs, f, R, L, halvings):
    check_positive_inputs("Vs, f, R and L", (Vs, f, R, L))
    sqrt2 = C_tls_sqrt2
    Vm = (sqrt2 * Vs)
    two_pi = C_tls_two_pi
    w = (two_pi * f)
    wL = (w * L)
    theta = math.atan2(wL, R)
    wL_tau = (w * L)
    wtau = (wL_tau / R)
    extinction_residual = half_wave_rl_waveform(theta, wtau)
    bracket_top = C_tls_two_pi
    beta = bisect_angle(extinction_residual, math.pi, bracket_top, LowerEndMoves_WhenPositive, halvings)
    two_pi_avg = C_tls_two_pi
    cos_beta = math.cos(beta)
    lift = (1.0 - cos_beta)
    vm_lift = (Vm * lift)
    V_avg = (vm_lift / two_pi_avg)
    beta_deg = math.degrees(beta)
    theta_deg = math.degrees(theta)
    wL_z = (w * L)
    Z = math.hypot(R, wL_z)
    I_avg = (V_avg / R)
    return finish({"beta_deg": beta_deg, "theta_deg": theta_deg, "Z": Z, "V_avg": V_avg, "I_avg": I_avg})

def pe_half_wave_rl_rectifier(Vs, f, R, L):
    halvings = 0
    return pe_half_wave_rl_rectifier_counted(Vs, f, R, L, halvings)

def pe_pulse_waveform_rms(A, D):
    check_positive_inputs("the amplitude A", (A,))
    check_unit_interval("the duty cycle D", D)
    avg = (D * A)
    sqrt_d = math.sqrt(D)
    rms = (sqrt_d * A)
    off = (1.0 - D)
    on_off = (D * off)
    root = math.sqrt(on_off)
    ac_rms = (A * root)
    sqrt_d_ff = math.sqrt(D)
    form_factor = (1.0 / sqrt_d_ff)
    inverse = (1.0 / D)
    excess = (inverse - 1.0)
    ripple_factor = math.sqrt(excess)
    return finish({"avg": avg, "rms": rms, "ac_rms": ac_rms, "form_factor": form_factor, "ripple_factor": ripple_factor})

def pe_llc_resonant_gain(Lr, Cr, Lm, n, R, f):
    check_positive_inputs("Lr, Cr, Lm, n, R and f", (Lr, Cr, Lm, n, R, f))
    eight_n = (8.0 * n)
    eight_n2 = (eight_n * n)
    rac_num = (eight_n2 * R)
    pi2 = (math.pi * math.pi)
    Rac = (rac_num / pi2)
    two_pi_w = C_tls_two_pi
    w = (two_pi_w * f)
    wLm = (w * Lm)
    jwLm = py_complex(0.0, wLm)
    zp_num = (jwLm * Rac)
    wLm_again = (w * Lm)
    zp_den = py_complex(Rac, wLm_again)
    Zp = (zp_num / zp_den)
    wLr = (w * Lr)
    wCr = (w * Cr)
    xc = (1.0 / wCr)
    x_net = (wLr - xc)
    Zs = py_complex(0.0, x_net)
    z_total = (Zs + Zp)
    ratio = (Zp / z_total)
    lc1 = (Lr * Cr)
    root1 = math.sqrt(lc1)
    two_pi_1 = C_tls_two_pi
    den1 = (two_pi_1 * root1)
    fr1 = (1.0 / den1)
    l_total = (Lr + Lm)
    lc2 = (l_total * Cr)
    root2 = math.sqrt(lc2)
    two_pi_2 = C_tls_two_pi
    den2 = (two_pi_2 * root2)
    fr2 = (1.0 / den2)
    l_over_c = (Lr / Cr)
    Z0 = math.sqrt(l_over_c)
    Q = (Z0 / Rac)
    k = (Lm / Lr)
    re = py_real(ratio)
    im = py_imag(ratio)
    M = math.hypot(re, im)
    return finish_outputs(output_dict((("fr1", fr1), ("fr2", fr2), ("Rac", Rac), ("Q", Q), ("k", k), ("M", M))))

def pe_series_resonant_gain(Lr, Cr, R, f):
    check_positive_inputs("Lr, Cr, R and f", (Lr, Cr, R, f))
    lc = (Lr * Cr)
    root = math.sqrt(lc)
    w0 = (1.0 / root)
    two_pi = C_tls_two_pi
    fr = (w0 / two_pi)
    l_over_c = (Lr / Cr)
    Z0 = math.sqrt(l_over_c)
    Q = (Z0 / R)
    fn = (f / fr)
    q2 = (Q * Q)
    inv_fn = (1.0 / fn)
    detune = (fn - inv_fn)
    detune2 = (detune ** 2)
    term = (q2 * detune2)
    sum = (1.0 + term)
    den = math.sqrt(sum)
    M = (1.0 / den)
    return finish({"fr": fr, "Z0": Z0, "Q": Q, "fn": fn, "M": M})

def pe_dual_active_bridge_power(V1, V2, n, L, fs, phi):
    check_positive_inputs("V1, V2, n, L and fs", (V1, V2, n, L, fs))
    in_range = (0 < phi)
    if in_range:
        quarter_turn = (math.pi / 2)
        in_range = (phi <= quarter_turn)
    if not in_range: raise ValueError("the phase shift must lie in (0, 90] degrees")
    nV2 = (n * V2)
    two_pi = C_tls_two_pi
    w = (two_pi * fs)
    wL = (w * L)
    v1_nv2 = (V1 * nV2)
    p_num1 = (v1_nv2 * phi)
    rest = (math.pi - phi)
    p_num = (p_num1 * rest)
    two_pi_again = C_tls_two_pi
    two_pi2 = (two_pi_again * math.pi)
    p_den1 = (two_pi2 * fs)
    p_den = (p_den1 * L)
    P = (p_num / p_den)
    v1_pi = (V1 * math.pi)
    two_phi = (2.0 * phi)
    shift = (two_phi - math.pi)
    nv2_shift = (nV2 * shift)
    bracket = (v1_pi + nv2_shift)
    neg_bracket = (-bracket)
    two_wL = (2.0 * wL)
    i0 = (neg_bracket / two_wL)
    v_sum = (V1 + nV2)
    rise_num = (v_sum * phi)
    rise = (rise_num / wL)
    i_phi = (i0 + rise)
    a1 = (i0 * i0)
    a2 = (i0 * i_phi)
    a12 = (a1 + a2)
    a3 = (i_phi * i_phi)
    rise_sq = (a12 + a3)
    rise_part = (phi * rise_sq)
    fall_span = (math.pi - phi)
    b1 = (i_phi * i_phi)
    b2 = (i_phi * i0)
    b12 = (b1 - b2)
    b3 = (i0 * i0)
    fall_sq = (b12 + b3)
    fall_part = (fall_span * fall_sq)
    ms_num = (rise_part + fall_part)
    three_pi = (3.0 * math.pi)
    ms = (ms_num / three_pi)
    pmax_num = (V1 * nV2)
    eight_fs = (8.0 * fs)
    pmax_den = (eight_fs * L)
    P_max = (pmax_num / pmax_den)
    I_rms = math.sqrt(ms)
    return finish_outputs(output_dict((("P", P), ("P_max", P_max), ("i0", i0), ("i_phi", i_phi), ("I_rms", I_rms))))

def skin_depth(rho, f):
    mu0 = C_tls_mu0
    pi_f = (math.pi * f)
    pi_f_mu0 = (pi_f * mu0)
    quotient = (rho / pi_f_mu0)
    return math.sqrt(quotient)

def pe_dowell_proximity_factor(h, f, rho, m):
    check_positive_inputs("h, f and rho", (h, f, rho))
    layers_ok = is_runtime_integer(m)
    if layers_ok:
        at_least_one = (1 <= m)
        layers_ok = at_least_one
    if layers_ok:
        at_most_thirty = (m <= 30)
        layers_ok = at_most_thirty
    if not layers_ok: raise ValueError(kLayersMessage)
    delta = skin_depth(rho, f)
    Delta = (h / delta)
    in_range = (Delta <= 20.0)
    if not in_range: raise ValueError(kLayerMessage)
    two_d_sinh = (2 * Delta)
    sinh_2d = math.sinh(two_d_sinh)
    two_d_sin = (2 * Delta)
    sin_2d = math.sin(two_d_sin)
    a_num = (sinh_2d + sin_2d)
    two_d_cosh = (2 * Delta)
    cosh_2d = math.cosh(two_d_cosh)
    two_d_cos = (2 * Delta)
    cos_2d = math.cos(two_d_cos)
    a_den = (cosh_2d - cos_2d)
    A = (a_num / a_den)
    sinh_d = math.sinh(Delta)
    sin_d = math.sin(Delta)
    b_num = (sinh_d - sin_d)
    cosh_d = math.cosh(Delta)
    cos_d = math.cos(Delta)
    b_den = (cosh_d + cos_d)
    B = (b_num / b_den)
    m_m = (m * m)
    m_m_1 = (m_m - 1)
    twice = (2.0 * m_m_1)
    weight = (twice / 3.0)
    proximity = (weight * B)
    bracket = (A + proximity)
    FR = (Delta * bracket)
    return finish({"delta": delta, "Delta": Delta, "FR": FR})



def pe_peak_current_mode_slope(Vin, Vout, L, fs, ma):
    check_positive_inputs("Vin, Vout, L and fs", (Vin, Vout, L, fs))
    check_nonnegative("the compensation ramp slope ma", (ma,))
    require(Vout < Vin, "a buck converter needs Vout < Vin")
    m1 = (Vin - Vout) / L
    m2 = Vout / L
    alpha = -(m2 - ma) / (m1 + ma)
    g = max(0.0, (m2 - m1) / 2.0)
    D = Vout / Vin
    stable = "stable" if abs(alpha) < 1 else "unstable"
    return finish({"D": D, "m1": m1, "m2": m2, "alpha": alpha, "stable": stable,
                   "ma_min": snap_to_zero(g, m2), "ma_deadbeat": m2})


def pe_zvs_transition(Vin, Ceq, L, I0):
    check_positive_inputs("Vin, Ceq, L and I0", (Vin, Ceq, L, I0))
    Z = math.sqrt(L / Ceq)
    w = 1.0 / math.sqrt(L * Ceq)
    I_min = Vin / Z
    achieved = Vin <= I0 * Z
    if achieved:
        t_transition = math.asin(Vin / (I0 * Z)) / w
    else:
        t_transition = (math.pi / 2.0) / w
    return finish({"Z": Z, "f_res": w / C_tls_two_pi, "I_min": I_min, "E_L": 0.5 * L * I0 * I0,
                   "E_C": 0.5 * Ceq * Vin * Vin, "zvs": "achieved" if achieved else "not achieved",
                   "t_transition": t_transition, "v_reached": min(I0 * Z, Vin)})


def pe_single_phase_controlled_rectifier(circuit, Vs, alpha):
    check_positive_inputs("Vs", (Vs,))
    require(circuit in C_controlled_circuits, "circuit: half-wave, full-bridge or semi-converter")
    check_firing_angle(alpha)
    Vm = C_tls_sqrt2 * Vs
    half_sin = math.sin(2.0 * alpha) / 2.0
    if circuit == "half-wave":
        Vdc = Vm * (1.0 + math.cos(alpha)) / C_tls_two_pi
        Vrms = Vm * math.sqrt(((math.pi - alpha) + half_sin) / (4.0 * math.pi))
    elif circuit == "full-bridge":
        Vdc = snap_to_zero((2.0 * Vm) * math.cos(alpha) / math.pi, Vm)
        Vrms = Vs
    else:
        Vdc = Vm * (1.0 + math.cos(alpha)) / math.pi
        Vrms = Vm * math.sqrt(((math.pi - alpha) + half_sin) / C_tls_two_pi)
    Vac_rms = math.sqrt(max(Vrms * Vrms - Vdc * Vdc, 0.0))
    return finish({"Vdc": Vdc, "Vrms": Vrms, "Vac_rms": Vac_rms, "mode": "inverting" if Vdc < 0 else "rectifying"})


def pe_skin_effect_round_wire(d, f, rho, length):
    check_positive_inputs("d, f, rho and length", (d, f, rho, length))
    delta = math.sqrt(rho / ((math.pi * f) * C_tls_mu0))
    r = d / 2.0
    require(r / delta <= 10.0, "the wire radius must be at most 10 skin depths")
    z = complex(1.0, -1.0) * (r / delta)
    J0, J1 = skin_effect_series(z)
    ratio = (((z / 2.0) * J0) / J1).real
    Rdc = (rho * length) / ((math.pi * r) * r)
    return finish({"delta": delta, "d_over_delta": d / delta, "Rdc": Rdc, "Rac": Rdc * ratio, "ratio": ratio})


def line_harmonic_current(circuit, Id):
    def current(h):
        if circuit == "single-phase":
            if h % 2 != 1:
                return 0.0
            return ((2.0 * C_tls_sqrt2) * Id) / (h * math.pi)
        if h % 6 not in (1, 5):
            return 0.0
        return (math.sqrt(6.0) * Id) / (h * math.pi)
    return current


def pe_rectifier_line_harmonics(circuit, Id, h):
    check_positive_inputs("Id", (Id,))
    require(circuit in C_tls_phase_words, k_circuit_message)
    require(isinstance(h, int) and 1 <= h <= 49, "the harmonic order h must be a whole number from 1 to 49")
    current = line_harmonic_current(circuit, Id)
    I1 = current(1)
    total = 0.0
    for k in range(2, h + 1):
        total += current(k) ** 2
    Ih = current(h)
    return finish({"Ih": Ih, "Ih_over_I1": current(h) / I1, "THD_to_h": math.sqrt(total) / I1, "I1": I1})


def pe_parallel_mosfet_sharing(R, I):
    require(isinstance(R, list) and 2 <= len(R) <= 12, "give 2 to 12 on-resistances")
    for r in R:
        check_positive_inputs("every on-resistance", (r,))
    check_positive_inputs("the total current I", (I,))
    G = 0.0
    for r in R:
        G += 1.0 / r
    currents = [(I * (1.0 / r)) / G for r in R]
    losses = [((currents[k] * currents[k]) * R[k]) * 0.001 for k in range(len(R))]
    P_total = 0.0
    for p in losses:
        P_total += p
    return finish({"currents": currents, "losses": losses, "P_total": P_total,
                   "imbalance": max(currents) / (I / len(R))})


def pe_thd_from_harmonics(V1, Vh):
    check_positive_inputs("the fundamental V1", (V1,))
    require(isinstance(Vh, list) and 1 <= len(Vh) <= 12, "give 1 to 12 harmonic values")
    for v in Vh:
        check_nonnegative("every harmonic value", (v,))
    sum_sq = 0.0
    for v in Vh:
        sum_sq += v * v
    THD = math.sqrt(sum_sq) / V1
    Vrms = math.sqrt(V1 * V1 + sum_sq)
    return finish({"THD": THD, "THD_pct": 100.0 * THD, "Vrms": Vrms, "distortion_factor": V1 / Vrms})


def pe_thermal_shared_heatsink(P, Rjc, Rcs, Rsa, Ta):
    require(isinstance(P, list) and 1 <= len(P) <= 12, "give 1 to 12 device losses")
    for p in P:
        check_nonnegative("every device loss", (p,))
    check_positive_inputs("the thermal resistances and Ta", (Rjc, Rcs, Rsa, Ta))
    P_total = 0.0
    for p in P:
        P_total += p
    Ts = Ta + Rsa * P_total
    Tj = [Ts + p * (Rjc + Rcs) for p in P]
    return finish({"P_total": P_total, "Ts": Ts, "Tj": Tj, "Tj_max": max(Tj), "Tj_max_C": max(Tj) - C_tls_kelvin_offset})


def check_foster_network(R, tau):
    require(isinstance(R, list) and isinstance(tau, list) and len(R) == len(tau) and 1 <= len(R) <= 6,
            "R and tau must be lists of 1 to 6 values of the same length")
    for x in R + tau:
        check_positive_inputs("every R and tau", (x,))


def pe_foster_transient_thermal(R, tau, P, tp):
    check_foster_network(R, tau)
    check_positive_inputs("P and tp", (P, tp))
    Zth = 0.0
    Rth_total = 0.0
    for i in range(len(R)):
        Zth += R[i] * (1.0 - math.exp(-tp / tau[i]))
        Rth_total += R[i]
    return finish({"Zth": Zth, "dTj": P * Zth, "Rth_total": Rth_total, "dTj_steady": P * Rth_total})


def pe_foster_periodic_pulses(R, tau, P, tp, T):
    check_foster_network(R, tau)
    check_positive_inputs("P, tp and T", (P, tp, T))
    require(tp < T, "the pulse must be shorter than the period")
    dT_peak = dT_min = Rth = 0.0
    for i in range(len(R)):
        a = -math.expm1(-tp / tau[i])
        b = -math.expm1(-T / tau[i])
        dT_peak += ((P * R[i]) * a) / b
        dT_min += (((P * R[i]) * a) * math.exp(-(T - tp) / tau[i])) / b
        Rth += R[i]
    return finish({"dT_peak": dT_peak, "dT_min": dT_min, "dT_avg": ((P * Rth) * tp) / T, "ripple": dT_peak - dT_min})

# ---------------------------------------------------------------------------
# The request loop
# ---------------------------------------------------------------------------


def load_capabilities():
    with open(os.path.join(DATA, "kinds.json"), encoding="utf-8") as f:
        kinds = json.load(f)
    caps = {}
    for path in glob.glob(os.path.join(DATA, "procedures", "*.json")):
        with open(path, encoding="utf-8") as f:
            p = json.load(f)["procedure"]
        body = globals().get(p["key"])
        if body is None:
            continue
        unit_of = lambda kind: "" if kind == "number" else kinds.get(kind, {}).get("unit", "")
        primary = next((o for o in p["outputs"] if o["symbol"] == p["primary"]), None)
        caps[p["key"]] = {
            "body": body,
            "inputs": [(i["symbol"], unit_of(i["kind"]), i["type"], i["choices"]) for i in p["inputs"]],
            "units": {o["symbol"]: unit_of(o["kind"]) for o in p["outputs"]},
            "primary": p["primary"],
            "unit": unit_of(primary["kind"]) if primary else "",
            "phrase": primary["meaning"] if primary else "",
            "assumptions": p["assumptions"],
            "name": p["name"],
            "equation": p["method"],
        }
    return caps


def answer(request, caps):
    cap = caps[request["key"]]
    given = request["inputs"]
    args = []
    si = []
    for symbol, unit, kind_type, choices in cap["inputs"]:
        value = given[symbol]
        if kind_type == "choice":
            word = value.strip().lower()
            args.append(next(c for c in choices if c.lower() == word))
        elif kind_type == "integer":
            args.append(int(value))
        elif kind_type == "vector":
            args.append(read_vector(value))
        else:
            x = to_si(value, unit) if unit else float(value)
            si.append([symbol, x])
            args.append(x)
    first = cap["body"](*args)
    second = cap["body"](*args)
    residual = 0.0
    for k, v in second.items():
        a = first[k]
        if isinstance(a, float) and isinstance(v, float) and a != v:
            residual = max(residual, abs(a - v) / max(abs(a), abs(v)))
        elif a != v:
            residual = math.inf
    if residual > 1e-9:
        raise RuntimeError("the check failed")
    value = first.get(cap["primary"])
    return {
        "outcome": "SOLVED",
        "message": "",
        "value": value if isinstance(value, float) and math.isfinite(value) else None,
        "unit": cap["unit"],
        "solved_for": cap["primary"],
        "si": si,
        "values": [[k, v, cap["units"].get(k, "")] for k, v in first.items()],
        "target": cap["primary"],
        "phrase": cap["phrase"],
        "assumptions": cap["assumptions"],
        "name": cap["name"],
        "equation": cap["equation"],
    }


def main():
    caps = load_capabilities()
    if len(sys.argv) > 1 and sys.argv[1] == "--keys":
        print("\n".join(sorted(caps)))
        return
    # --time-to FILE: the CPU seconds of the request loop (start-up excluded)
    # are written to FILE at the end.
    time_to = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--time-to" else None
    started = time.process_time()
    out = sys.stdout
    for line in sys.stdin:
        request = json.loads(line)
        try:
            a = answer(request, caps)
        except (ValueError, KeyError, ZeroDivisionError, StopIteration) as e:
            a = {"outcome": "INVALID_INPUT", "message": str(e), "value": None, "unit": None}
        out.write(json.dumps(a, ensure_ascii=False, separators=(",", ":")))
        out.write("\n")
    out.flush()
    if time_to:
        with open(time_to, "w") as f:
            f.write("%.9f\n" % (time.process_time() - started))


if __name__ == "__main__":
    main()
