// {"op":"ask","question":...}: the question reader's answer.
#include "ask.hpp"
#include "ops.hpp"

namespace qvjson {

void op_ask(const qv::Model& model, const qv::JsonValue& request, std::string& out) {
    const qv::JsonValue* question = qv::json_find(request, "question");
    // An absent "question" and a non-string one get the same UNRECOGNIZED_FORMAT answer, so
    // ask_question is only reached with text.
    if (question == nullptr || !question->is_string()) {
        write_unrecognized("\"question\" must be a string", out);
        return;
    }
    qv::json_write_to(out, qv::ask_question(model, question->text));
}

}  // namespace qvjson
