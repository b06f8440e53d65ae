// indexgen: assembles the desktop's embedded data (the model index document,
// the catalogue of models and the window icon) into a C++ source file.
//
//   indexgen [--require-all] <data-dir> <icon.png> <output.cpp> [<index.json> <catalogue.json>]
//
// Without --require-all, capabilities whose source has no index entry yet are
// left out of the index document (and named on standard error). The output
// files are rewritten only when their content changes; the optional JSON
// outputs hold the two documents, for inspection.
#include "indexgen.hpp"
#include "packgen.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool require_all = false;
    if (!args.empty() && args[0] == "--require-all") {
        require_all = true;
        args.erase(args.begin());
    }
    if (args.size() != 3 && args.size() != 5) {
        std::cerr << "usage: indexgen [--require-all] <data-dir> <icon.png> <output.cpp> [<index.json> <catalogue.json>]\n";
        return 2;
    }
    qv::Result<qv::desktop::IndexSources> sources = qv::desktop::read_index_sources(args[0]);
    if (!sources.ok()) {
        std::cerr << "indexgen: " << sources.error().message << "\n";
        return 1;
    }
    qv::Result<std::string> index = qv::desktop::index_document(sources.value(), require_all);
    if (!index.ok()) {
        std::cerr << "indexgen: " << index.error().message << "\n";
        return 1;
    }
    std::size_t without = 0;
    for (const qv::desktop::CapabilitySource& c : sources.value().caps) without += c.index.is_null() ? 1 : 0;
    if (without > 0) {
        std::cerr << "indexgen: " << without << " of " << sources.value().caps.size()
                  << " capabilities have no index entry yet and are left out of the index document\n";
    }
    qv::Result<std::string> icon = qv::read_file_bytes(args[1]);
    if (!icon.ok()) {
        std::cerr << "indexgen: " << icon.error().message << "\n";
        return 1;
    }
    const std::string catalogue = qv::desktop::catalogue_document(sources.value());
    const std::string source = qv::desktop::desktop_data_cpp_source(index.value(), catalogue, icon.value());
    bool written = qv::write_file_if_changed(args[2], source);
    if (args.size() == 5) {
        written = written && qv::write_file_if_changed(args[3], index.value()) &&
                  qv::write_file_if_changed(args[4], catalogue);
    }
    if (!written) {
        std::cerr << "indexgen: cannot write the outputs\n";
        return 1;
    }
    return 0;
}
