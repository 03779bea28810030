#pragma once

// The data files the module reads (atomsf.dat, the crystal library, the
// attenuation data, the materials library, and beside the first the ions,
// thermal expansion, elastic constants and f' f'' of the other sources), found
// from the module's own folder, and the context a command computes in.

#include <string>
#include <vector>

#include "commands/command.h"

namespace xtalyx::python {

struct DataFiles {
    std::string directory; // where they were found, or where they were looked for first
    std::string atomData, crystalLibrary, attenuation, materials, thermal;
};

// In a build tree beside the folder of the module (build/python/), in an
// installation the data directory relative to it (<prefix>/lib/python3/
// dist-packages to <prefix>/share/xtalyx): the first folder that holds
// atomsf.dat, else the first looked in, whose readers then name the file.
const DataFiles& dataFiles();
// The folders looked in, in order.
std::vector<std::string> dataFolders();

// What the commands take besides their options: the data files, where their
// notices and a failure after the results go, and a crystal the caller made.
struct Context {
    std::vector<std::string> notices;
    std::optional<Failure> lateFailure;
    CommandContext command;
    explicit Context(const Crystal* crystal = nullptr);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

} // namespace xtalyx::python
