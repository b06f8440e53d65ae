// Figures of a computed capability: the figure cache key.
#include "figures.hpp"

namespace qv {

std::string figure_cache_key(const JsonValue& request) {
    std::string out;
    out.push_back('[');
    const char* names[3] = {"key", "inputs", "target"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) out.push_back(',');
        const JsonValue* member = json_find(request, names[i]);
        if (member) {
            json_write_to(out, *member);
        } else {
            out += "null";
        }
    }
    out.push_back(']');
    return out;
}

}  // namespace qv
