// Assembling the model pack document from its source files.
//
// The sources live in one data directory:
//   model.json              the top-level members (model, distribution,
//                           version, relations, labels, terms, ...)
//   kinds.json              the "kinds" member: kind name -> kind object
//   procedures/<key>.json   one procedure: {"procedure": {...}, "forms": [...]}
//                           where "procedure"."key" equals the file's stem
//                           and "forms" (optional) holds its stored test questions
// The document is written compact, every object's members in sorted key
// order (bytewise), the procedures in key order, and "forms" as the
// procedures' forms one file after the other in that order.
//
// Contents:
//   PackSources, read_pack_sources     - the parsed source files
//   assemble_pack                      - sources -> the document text (checked with load_model)
//   sort_members                       - every object's members in key order
//   pack_cpp_source                    - the document as a C++ string constant
//   append_cpp_string_literal          - any bytes as C++ string literals
//   read_file_bytes, write_file_if_changed - generated files on disk
#pragma once

#include "json.hpp"
#include "py_value.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ProcedureSource {
    std::string key;        // the file's stem, equal to the record's "key"
    JsonValue record;       // the procedure object
    std::vector<JsonValue> forms;
};

struct PackSources {
    JsonValue top;                          // model.json
    JsonValue kinds;                        // kinds.json
    std::vector<ProcedureSource> procedures;  // sorted by key
};

// Reads and checks every source file of the data directory. Failures are
// Value errors naming the file.
Result<PackSources> read_pack_sources(const std::filesystem::path& data_dir);

// The compact document of the sources; a document that load_model refuses
// fails with "the assembled pack does not load: " and the loader's message.
Result<std::string> assemble_pack(const PackSources& sources);

// v with the members of every object, at every depth, in bytewise key order.
JsonValue sort_members(JsonValue v);

// A C++ source file defining qv::builtin_pack_text() (pack_text.hpp) as the
// given document.
std::string pack_cpp_source(std::string_view document);

// Appends the bytes as a run of C++ string literals, one line of at most 100
// source bytes each, indented by four spaces and ending in a line break
// (an empty text gives one empty literal). Quotes and backslashes are
// escaped, every byte outside printable ASCII is an octal escape.
void append_cpp_string_literal(std::string& out, std::string_view bytes);

// The whole file; a Value error "{path}: cannot be read".
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// Writes text to path unless the file already holds exactly that text (so a
// build does not redo what depends on an unchanged generated file). False
// when the file cannot be written.
bool write_file_if_changed(const std::filesystem::path& path, const std::string& text);

}  // namespace qv
