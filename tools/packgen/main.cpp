// packgen: assembles the model pack from its source directory and writes it
// as a C++ source file holding the document as a string constant.
//
//   packgen <data-dir> <output.cpp> [<output.json>]
//
// The output files are rewritten only when their content changes. The
// optional JSON output holds the document itself, for inspection.
#include "packgen.hpp"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: packgen <data-dir> <output.cpp> [<output.json>]\n";
        return 2;
    }
    qv::Result<qv::PackSources> sources = qv::read_pack_sources(argv[1]);
    if (!sources.ok()) {
        std::cerr << "packgen: " << sources.error().message << "\n";
        return 1;
    }
    qv::Result<std::string> doc = qv::assemble_pack(sources.value());
    if (!doc.ok()) {
        std::cerr << "packgen: " << doc.error().message << "\n";
        return 1;
    }
    if (!qv::write_file_if_changed(argv[2], qv::pack_cpp_source(doc.value()))) {
        std::cerr << "packgen: cannot write " << argv[2] << "\n";
        return 1;
    }
    if (argc == 4 && !qv::write_file_if_changed(argv[3], doc.value())) {
        std::cerr << "packgen: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
