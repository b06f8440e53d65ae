// {"op":"search","query":...,"limit":N}: the capability search's JSON text.
#include "ask.hpp"
#include "ops.hpp"

#include <limits>

namespace qvjson {

void op_search(const qv::Model& model, const qv::JsonValue& request, std::string& out) {
    const qv::JsonValue* query = qv::json_find(request, "query");
    // An absent "query" is allowed and reaches the search as an empty view; only a present
    // non-string is refused.
    if (query != nullptr && !query->is_string()) {
        write_unrecognized("\"query\" must be a string", out);
        return;
    }
    uint64_t limit = 10;
    if (const qv::JsonValue* l = qv::json_find(request, "limit")) {
        // A non-number, or text decimal_to_u64 cannot read, refuses the whole request; 0 passes
        // straight to the search, and 10 holds only when "limit" is absent.
        std::optional<uint64_t> n = l->is_number() ? qv::decimal_to_u64(l->text) : std::nullopt;
        if (!n) {
            write_unrecognized("\"limit\" must be a whole number from 0", out);
            return;
        }
        limit = *n;
    }
    out += qv::search_capabilities(model, query ? std::string_view(query->text) : std::string_view(), limit);
}

}  // namespace qvjson
