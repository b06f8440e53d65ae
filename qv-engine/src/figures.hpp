// Figures of a computed capability.
//
// Contents:
//   figure_cache_key   - the key that ties a request to its cached answer
#pragma once

#include "json.hpp"

#include <string>

namespace qv {

// The compact JSON text of [request "key", request "inputs", request
// "target"], each member as written in the request object (null when
// missing): ["pe_buck_ccm",{"Vin":"24 V","Io":"3 A"},null]. Members are not
// normalised, so 24 and 24.0 give different keys.
std::string figure_cache_key(const JsonValue& request);

}  // namespace qv
