// The value runtime with Python's semantics: one include for procedure code.
//
//   py_value.hpp     values, failures, constructors, truth, work budget
//   py_int.hpp       exact integers and fractions
//   num.hpp          float repr and number text (format_number)
//   py_repr.hpp      repr() and str()
//   py_convert.hpp   conversions and builtins
//   py_compare.hpp   equality, ordering, membership
//   py_arith.hpp     arithmetic operators
//   py_subscript.hpp subscripts, iteration, calls, methods
//   pymath.hpp       the math module
//   pyfmt.hpp        format() and format specs
//   pyre.hpp         regular expressions
//   py_json.hpp      JSON and input bridges
#pragma once

#include "num.hpp"
#include "py_arith.hpp"
#include "py_compare.hpp"
#include "py_convert.hpp"
#include "py_int.hpp"
#include "py_json.hpp"
#include "py_repr.hpp"
#include "py_subscript.hpp"
#include "py_value.hpp"
#include "pyfmt.hpp"
#include "pymath.hpp"
#include "pyre.hpp"
