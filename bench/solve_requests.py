#!/usr/bin/env python3
"""Writes a large, reproducible set of qvjson request lines to standard output.

Every capability of the built-in model gets its stored questions and many
variations of them: values scaled up and down and spelled with every unit
spelling of their kind (prefixes, Unicode micro and omega, compound units,
temperatures), numbers as JSON integers, floats and texts, wrong units,
unreadable texts, JSON null/true/arrays/objects, missing, extra and repeated
inputs, inputs given as an array of pairs, choice words in other cases and
with blanks, whole numbers written in several ways, vectors of every length
bound. Lines that are not solve requests (bad JSON, other ops, odd keys and
escapes) close the set.

Two builds answering these lines byte for byte alike is the proof that a
change to the solve road changed no answer:

    python3 bench/solve_requests.py > /tmp/req.jsonl
    old/qvjson < /tmp/req.jsonl > old.out; new/qvjson < /tmp/req.jsonl > new.out
    cmp old.out new.out

Usage: solve_requests.py [--per-capability N] [--seed S]
"""
import argparse
import glob
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "power-electronics", "data")

PREFIXES = [("f", 1e-15), ("p", 1e-12), ("n", 1e-9), ("u", 1e-6), ("\u00b5", 1e-6), ("\u03bc", 1e-6),
            ("m", 1e-3), ("c", 1e-2), ("k", 1e3), ("M", 1e6), ("G", 1e9)]

# Spellings of each kind's units: (text, factor to SI, offset).
EXTRA_UNITS = {
    "voltage": [("V", 1, 0), ("W/A", 1, 0), ("J/C", 1, 0), ("kg*m^2/(A*s^3)", 1, 0)],
    "current": [("A", 1, 0), ("C/s", 1, 0)],
    "resistance": [("ohm", 1, 0), ("\u03a9", 1, 0), ("V/A", 1, 0), ("1/S", 1, 0), ("mho^-1", 1, 0)],
    "frequency": [("Hz", 1, 0), ("1/s", 1, 0), ("s^-1", 1, 0), ("/s", 1, 0), ("1/min", 1 / 60, 0)],
    "inductance": [("H", 1, 0), ("Wb/A", 1, 0), ("V*s/A", 1, 0), ("ohm*s", 1, 0)],
    "capacitance": [("F", 1, 0), ("C/V", 1, 0), ("s/ohm", 1, 0)],
    "angle": [("rad", 1, 0), ("deg", 0.017453292519943295, 0), ("\u00b0", 0.017453292519943295, 0),
              ("rev", 6.283185307179586, 0)],
    "time": [("s", 1, 0), ("min", 60, 0), ("h", 3600, 0), ("hr", 3600, 0), ("day", 86400, 0)],
    "power": [("W", 1, 0), ("VA", 1, 0), ("J/s", 1, 0), ("hp", 745.6998715822702, 0), ("var", 1, 0)],
    "magnetic_field": [("T", 1, 0), ("Wb/m^2", 1, 0)],
    "motor_constant": [("V*s/rad", 1, 0), ("N*m/(A*rad)", 1, 0), ("V/(rad/s)", 1, 0), ("Wb/rad", 1, 0)],
    "magnetic_flux": [("Wb", 1, 0), ("V*s", 1, 0), ("T*m^2", 1, 0)],
    "angular_frequency": [("rad/s", 1, 0), ("rpm", 0.10471975511965977, 0), ("deg/s", 0.017453292519943295, 0)],
    "thermal_resistance": [("K/W", 1, 0), ("K/kW", 1e-3, 0), ("degC/W", 1, 0)],
    "length": [("m", 1, 0), ("ft", 0.3048, 0), ("yd", 0.9144, 0), ("mi", 1609.344, 0)],
    "charge": [("C", 1, 0), ("A*s", 1, 0), ("A*h", 3600, 0)],
    "temperature": [("K", 1, 0), ("degC", 1, 273.15), ("\u00b0C", 1, 273.15)],
    "volume": [("m^3", 1, 0), ("L", 1e-3, 0), ("cm^3", 1e-6, 0), ("mm**3", 1e-9, 0), ("m\u00b3", 1, 0)],
    "area": [("m^2", 1, 0), ("cm^2", 1e-4, 0), ("mm^2", 1e-6, 0), ("m\u00b2", 1, 0)],
    "current_density": [("A/m^2", 1, 0), ("A/mm^2", 1e6, 0), ("A/cm^2", 1e4, 0)],
    "resistivity": [("ohm*m", 1, 0), ("\u03a9\u00b7m", 1, 0), ("ohm m", 1, 0), ("uohm*cm", 1e-8, 0)],
    "torque": [("N*m", 1, 0), ("Nm", 1, 0), ("J", 1, 0), ("kN*m", 1e3, 0)],
    "current_slope": [("A/s", 1, 0), ("A/us", 1e6, 0), ("kA/ms", 1e6, 0)],
}
PREFIXABLE = {"V", "A", "ohm", "\u03a9", "Hz", "H", "F", "s", "W", "T", "Wb", "C", "m", "K"}
WRONG_UNITS = ["A", "V", "Hz", "kg", "m/s", "ohm", "F", "H", "xyz", "1,5 V", "V V", "^2", "V^", "V/",
               "(V", "m^1.5", "m^(1/2)", "e", "e+", "%", "K", "degC", "rad", "1", "*", "V**-1", "µ", "Ω/",
               "2V", "V\u00a0", "\u3000V"]
BAD_TEXTS = ["", " ", "abc", "V", "-V", ".", ".e5", "e5", "1/0", "1/2", "1 / 4", "nan", "inf", "-inf",
             "Infinity", "NaN V", "1e999", "1e999 V", "-1e999", "0x10", "1_000", "1,000", "\u22125",
             "++1", "--1", "1..2", "\t12\n", "\u00a012\u00a0", "\u200912", "12\u2003", "3.5e", "2e+",
             "1e-400", "5e-324", "1.7976931348623157e308", "٣", "１２", "1 2", "None", "True", "0",
             "-0", "+0.0", "-0.0", "\ud7ff", "'3'", '"3"', "3 x", "x 3", "1/2 V", "2/0.5", "0/3", "-3/-4"]
ODD_JSON = [None, True, False, [], [1], [1, 2], {}, {"a": 1}, {"re": 1, "im": 2}, "null", [["a", 1]],
            1e308, -1e308, 5e-324, 0, -0.0, 123456789012345678901234567890]
CASES = ["lower", "upper", "title", "blank", "tab", "nbsp"]


def load_procedures():
    procedures = []
    for path in sorted(glob.glob(os.path.join(DATA, "procedures", "*.json"))):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        procedures.append((doc["procedure"], doc.get("forms", [])))
    with open(os.path.join(DATA, "kinds.json"), encoding="utf-8") as f:
        kinds = json.load(f)
    return procedures, kinds


def unit_spellings(kind, kinds):
    """(text, factor, offset) for every spelling of the kind's unit."""
    spellings = list(EXTRA_UNITS.get(kind, []))
    base = kinds.get(kind, {}).get("unit")
    if base and all(s[0] != base for s in spellings):
        spellings.insert(0, (base, 1, 0))
    for text, factor, offset in list(spellings):
        if text in PREFIXABLE and offset == 0:
            for p, pf in PREFIXES:
                spellings.append((p + text, factor * pf, 0))
    return spellings


def number_text(rng, x):
    """x in one of several decimal spellings."""
    style = rng.randrange(8)
    if style == 0:
        return repr(x)
    if style == 1:
        return "%.3g" % x
    if style == 2:
        return "%.6e" % x
    if style == 3:
        return "%.17g" % x
    if style == 4:
        return ("%.4f" % x).rstrip("0") or "0"
    if style == 5:
        return "%.2E" % x
    if style == 6:
        return "+" + repr(abs(x)) if x >= 0 else repr(x)
    return "%.12g" % x


def si_of_text(text, kind, kinds):
    """Best-effort SI value of a stored input text like '22 uH' (None when not read)."""
    if not isinstance(text, str):
        return text if isinstance(text, (int, float)) and not isinstance(text, bool) else None
    parts = text.strip().split(None, 1)
    try:
        x = float(parts[0])
    except (ValueError, IndexError):
        return None
    if len(parts) == 1:
        return x
    for u, f, o in unit_spellings(kind, kinds):
        if u == parts[1]:
            return x * f + o
    return x


def spell_number(rng, spec, si, kinds):
    """A valid spelling of the SI value si for a number input."""
    kind = spec.get("kind", "number")
    if kind == "number" or kind not in kinds:
        style = rng.randrange(6)
        if style == 0:
            return si
        if style == 1 and float(si).is_integer() and abs(si) < 1e15:
            return int(si)
        if style == 2:
            return number_text(rng, si)
        if style == 3:
            return " " + number_text(rng, si) + "\t"
        if style == 4 and si != 0:
            return "%s/%s" % (number_text(rng, si * 4), rng.choice(["4", " 4 ", "4.0"]))
        return repr(float(si))
    spellings = unit_spellings(kind, kinds)
    u, f, o = rng.choice(spellings)
    x = (si - o) / f
    style = rng.randrange(7)
    if style == 0 and u == kinds[kind]["unit"]:
        return x if rng.random() < 0.5 else (int(x) if float(x).is_integer() and abs(x) < 1e15 else x)
    if style == 1 and u == kinds[kind]["unit"]:
        return number_text(rng, x)
    sep = rng.choice([" ", "", "  ", "\u00a0", "\t"])
    lead = rng.choice(["", "", " ", "\u2003"])
    return lead + number_text(rng, x) + sep + u + rng.choice(["", "", " "])


def spell_choice(rng, choices):
    word = rng.choice(choices) if choices else "x"
    case = rng.choice(CASES)
    if case == "lower":
        return word.lower()
    if case == "upper":
        return word.upper()
    if case == "title":
        return word.title()
    if case == "blank":
        return "  " + word + " "
    if case == "tab":
        return "\t" + word
    return "\u00a0" + word + "\u3000"


def spell_integer(rng, spec):
    lo = spec.get("min", 0)
    hi = spec.get("max", 100)
    i = rng.randint(int(lo) - 2, int(hi) + 2)
    style = rng.randrange(9)
    if style == 0:
        return i
    if style == 1:
        return str(i)
    if style == 2:
        return float(i)
    if style == 3:
        return "%d.0" % i
    if style == 4:
        return "%de0" % i
    if style == 5:
        return " %d " % i
    if style == 6:
        return "\u2212%d" % abs(i) if i < 0 else "1_%03d" % i if rng.random() < 0.3 else str(i)
    if style == 7:
        return i + 0.5
    return rng.choice(["1,000", "7", "x", True, None, "2.5", "1e1", "9007199254740993", "-0"])


def spell_vector(rng, spec, base):
    lo = spec.get("min_length", 0)
    hi = spec.get("max_length", 12)
    n = rng.randint(max(0, lo - 1), hi + 1)
    items = []
    for _ in range(n):
        x = rng.choice([rng.uniform(0.001, 10), rng.uniform(-1, 1), 0, 1, 2.5, 1e-3])
        items.append(round(x, rng.randrange(1, 8)))
    style = rng.randrange(7)
    if style == 0:
        return items
    if style == 1:
        return ", ".join(repr(x) for x in items)
    if style == 2:
        return "[" + ",".join(repr(x) for x in items) + "]"
    if style == 3:
        return " ".join(repr(x) for x in items)
    if style == 4:
        return [str(x) for x in items]
    if style == 5:
        return rng.choice([[1, "a"], [True], [[1, 2]], "1;2", "1, ,2", [None], "", "[]", [1e999] if False else [1, 2, 3]])
    return base


def valid_value(rng, spec, base, kinds):
    t = spec.get("type") or "number"
    if t == "number":
        si = si_of_text(base, spec.get("kind", "number"), kinds)
        if si is None:
            return base
        factor = rng.choice([1, 1, 1, 0.5, 2, 0.9, 1.1, 10, 0.1, 1.001, 0.999, 3, 0.3])
        return spell_number(rng, spec, si * factor, kinds)
    if t == "choice":
        return spell_choice(rng, spec.get("choices", []))
    if t == "integer":
        return spell_integer(rng, spec)
    if t == "vector":
        return spell_vector(rng, spec, base)
    return base


def invalid_value(rng, spec, base, kinds):
    kind = spec.get("kind", "number")
    style = rng.randrange(6)
    if style == 0:
        return rng.choice(BAD_TEXTS)
    if style == 1:
        return rng.choice(ODD_JSON)
    if style == 2:
        si = si_of_text(base, kind, kinds)
        x = 1.0 if si is None else si
        return number_text(rng, x) + " " + rng.choice(WRONG_UNITS)
    if style == 3:
        si = si_of_text(base, kind, kinds) or 1.0
        return rng.choice([0, -si, -1, "0 " + kinds.get(kind, {}).get("unit", ""), si * 1e30, si * 1e-30,
                           1e308, -0.0, "1e308", "-1e-320"])
    if style == 4:
        return rng.choice(["", "   ", "\u00a0", "3\u00a0V\u00a0", "١٢ V", "\u0000", "\x7f", "3 V\n"])
    return valid_value(rng, spec, base, kinds)


def requests_for(rng, procedure, forms, kinds, count):
    key = procedure["key"]
    specs = procedure["inputs"]
    stored = [f["inputs"] for f in forms if isinstance(f.get("inputs"), dict)]
    for f in forms:
        for c in f.get("checks", []):
            if isinstance(c.get("inputs"), dict):
                stored.append(c["inputs"])
    if not stored:
        stored = [{}]
    out = []
    for inputs in stored:
        out.append({"op": "solve", "key": key, "inputs": inputs})
    for _ in range(count):
        base = rng.choice(stored)
        inputs = {}
        mode = rng.random()
        for spec in specs:
            sym = spec["symbol"]
            b = base.get(sym, "1")
            if mode < 0.55:
                inputs[sym] = valid_value(rng, spec, b, kinds)
            elif mode < 0.85:
                inputs[sym] = invalid_value(rng, spec, b, kinds) if rng.random() < 0.3 else valid_value(rng, spec, b, kinds)
            else:
                inputs[sym] = b
        req = {"op": "solve", "key": key, "inputs": inputs}
        shape = rng.random()
        if shape < 0.05 and inputs:
            del inputs[rng.choice(list(inputs))]
        elif shape < 0.08:
            for sym in list(inputs):
                if rng.random() < 0.5:
                    del inputs[sym]
        elif shape < 0.11:
            inputs[rng.choice(["zz", "vin", "VIN", "", "Vin ", "x"])] = "1"
        elif shape < 0.14:
            order = list(inputs.items())
            rng.shuffle(order)
            req["inputs"] = dict(order)
        elif shape < 0.19:
            pairs = [[k, v] for k, v in inputs.items()]
            if pairs and rng.random() < 0.5:
                k, v = rng.choice(pairs)
                pairs.append([k, valid_value(rng, next(s for s in specs if s["symbol"] == k), v, kinds)])
            if rng.random() < 0.2:
                pairs.append(rng.choice([["Vin"], "Vin", [1, 2], [], None, ["Vin", 1, 2]]))
            rng.shuffle(pairs) if rng.random() < 0.3 else None
            req["inputs"] = pairs
        elif shape < 0.21:
            req["target"] = rng.choice([procedure.get("primary", "x"), "x", 3, None])
        elif shape < 0.22:
            req["inputs"] = rng.choice([None, 3, "Vin=3", True])
        elif shape < 0.23:
            req["key"] = rng.choice([key.upper(), key[:-1], key + " ", "", None, 7, [key]])
        out.append(req)
    return out


def raw_lines(rng, procedures):
    """Lines that are not plain requests, written as text."""
    key = procedures[0][0]["key"]
    lines = [
        "", " ", "{", "}", "[]", "null", "3", '"solve"', "{}", '{"op":3}', '{"op":"Solve"}', '{"op":"search"}',
        '{"op":null}', '{"op":["solve"]}', '{"op":"solve"}', '{"op":"solve","key":""}',
        '{"op":"solve","key":"nope"}', '{"op":"solve","key":"pe_buck_ccm"}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{}}', '{"op":"solve","key":"pe_buck_ccm","inputs":[]}',
        '{"op":"solve","op":"nope","key":"pe_buck_ccm"}', '{"op":"nope","op":"solve","key":"pe_buck_ccm"}',
        '{"op":"solve","key":"pe_buck_ccm","key":"pe_boost_ccm","inputs":{"Vin":"5 V"}}',
        '{"op":"s\\u006Cve"}', '{"op":"\\u0073olve","key":"pe_buck_ccm","inputs":{"Vin":"24 V"}}',
        '{"op":"solve","key":"pe_buck_\\u0063cm","inputs":{"V\\u0069n":"24\\u0020V","Vout":"5 V"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vin":"12 V","Vout":"5 V","Vout":3}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}} x',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}   ',
        ' \t{"op" : "solve" , "key" : "pe_buck_ccm" , "inputs" : { "Vin" : 24 , "Vout" : 5.0 , "L" : 2.2e-5 , "fs" : 2E5 , "Io" : 3 } } ',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":24,"Vout":5,"L":0.000022,"fs":200000,"Io":-0}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":1e999,"Vout":5,"L":2.2e-5,"fs":200000,"Io":3}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":99999999999999999999,"Vout":5,"L":2.2e-5,"fs":200000,"Io":3}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":-9223372036854775808,"Vout":5,"L":2.2e-5,"fs":200000,"Io":3}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":9223372036854775808,"Vout":5,"L":2.2e-5,"fs":200000,"Io":3}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V\\u0000","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 \\"V\\"","Vout":"5\\\\V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 \\u00b5H","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 \\ud835\\udc07","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 \\ud800","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"\xff\xfe","Vout":"5 V"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"\xc3\xa9":"5 V"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":' + "[" * 2000 + "]" * 2000 + '}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":{"a":{"b":[1,2,{"c":null}]},"d":"e"}}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":01}}', '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":.5}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":1.}}', '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":-}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":NaN}}', "{'op':'solve'}",
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V",}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V"},"target":"dIL","extra":[1,2,3]}',
        '{"key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"},"op":"solve"}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"},"target":null}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A","Io":"0.4 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":[["Vin","24 V"],["Vout","5 V"],["L","22 uH"],["fs","200 kHz"],["Io","3 A"],["Vin","30 V"]]}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}\r',
        '{"op":"solve","key":"' + key + '","inputs":{"' + "x" * 5000 + '":1}}',
        '{"op":"solve","key":"' + "k" * 3000 + '"}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"' + "9" * 400 + ' V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":' + "9" * 400 + ',"Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}',
        '{"op":"solve","key":"pe_buck_ccm","inputs":{"Vin":"24 V","Vout":"5 V","L":"22 uH","fs":"200 kHz","Io":"3 A"}}{"op":"solve"}',
    ]
    for _ in range(200):
        chars = '{}[]",:0123456789.eE-+ \\unlrtfasopkyVvI'
        lines.append("".join(rng.choice(chars) for _ in range(rng.randrange(1, 60))))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--per-capability", type=int, default=400)
    parser.add_argument("--seed", type=int, default=24)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    procedures, kinds = load_procedures()
    lines = []
    for procedure, forms in procedures:
        for req in requests_for(rng, procedure, forms, kinds, args.per_capability):
            lines.append(json.dumps(req, ensure_ascii=rng.random() < 0.5,
                                    separators=rng.choice([(",", ":"), (", ", ": ")])))
    rng.shuffle(lines)
    lines.extend(raw_lines(rng, procedures))
    # Same requests again in a row: per-request state must not leak between lines.
    lines.extend(lines[:200])
    out = "\n".join(lines) + "\n"
    import sys
    sys.stdout.buffer.write(out.encode("utf-8", "surrogatepass"))


if __name__ == "__main__":
    main()
