#include "python/data.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace xtalyx::python {

namespace {

namespace fs = std::filesystem;

// The folder of the module's shared object, from the dynamic loader.
fs::path moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&dataFolders), &info) == 0 ||
        info.dli_fname == nullptr) {
        return fs::path();
    }
    std::error_code error;
    const fs::path file = fs::canonical(info.dli_fname, error);
    return error ? fs::path(info.dli_fname).parent_path() : file.parent_path();
}

DataFiles findDataFiles() {
    const std::vector<std::string> folders = dataFolders();
    std::string chosen = folders.empty() ? std::string(".") : folders.front();
    std::error_code error;
    for (const std::string& folder : folders) {
        if (fs::is_regular_file(fs::path(folder) / "atomsf.dat", error)) {
            chosen = folder;
            break;
        }
    }
    const auto in = [&chosen](const char* name) { return (fs::path(chosen) / name).string(); };
    return {chosen,
            in("atomsf.dat"),
            in("crystals"),
            in("attenuation.dat"),
            in("materials.txt"),
            in("thermal.dat")};
}

} // namespace

std::vector<std::string> dataFolders() {
    const fs::path folder = moduleFolder();
    if (folder.empty()) {
        return {};
    }
    return {folder.parent_path().lexically_normal().string(),
            (folder / XTALYX_DATA_DIR_FROM_MODULE_DIR).lexically_normal().string()};
}

const DataFiles& dataFiles() {
    static const DataFiles files = findDataFiles();
    return files;
}

Context::Context(const Crystal* crystal) {
    const DataFiles& files = dataFiles();
    command =
        CommandContext{files.atomData, files.crystalLibrary, files.attenuation, files.materials,
                       nullptr,        &lateFailure,         &notices,          files.thermal,
                       crystal};
}

} // namespace xtalyx::python
