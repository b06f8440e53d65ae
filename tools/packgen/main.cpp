// packgen: assembles the model pack from its source directory and writes it
// as a C++ source file holding the document as a string constant.
//
//   packgen <data-dir> <output.cpp> [<output.json>]
//
// The output files are rewritten only when their content changes. The
// optional JSON output holds the document itself, for inspection.
#include "packgen.hpp"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Writes text to path unless the file already holds exactly that text.
bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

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
    if (!write_if_changed(argv[2], qv::pack_cpp_source(doc.value()))) {
        std::cerr << "packgen: cannot write " << argv[2] << "\n";
        return 1;
    }
    if (argc == 4 && !write_if_changed(argv[3], doc.value())) {
        std::cerr << "packgen: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
