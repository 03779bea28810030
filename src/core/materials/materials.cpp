#include "materials/materials.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "files/files.h"

namespace xtalyx {

namespace {

using Library = Outcome<MaterialLibrary, MaterialError>;

MaterialError error(MaterialFault fault, std::string message) {
    return MaterialError{fault, std::move(message)};
}

// The whole file, or why not; it must be a regular file of bounded size.
Outcome<std::string, MaterialError> readBoundedFile(const std::string& path) {
    Outcome<std::string, FileError> text = readWholeFile(path, MOST_LIBRARY_FILE_BYTES);
    if (text)
        return std::move(*text);
    return Outcome<std::string, MaterialError>::failure(
        error(readerFault<MaterialFault>(text.error().fault), text.error().message));
}

// Lower case, with '_' and blanks made '-' and blanks at the ends dropped.
std::string key(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '_' || c == ' ' || c == '\t')
            c = '-';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string::size_type begin = out.find_first_not_of('-');
    if (begin == std::string::npos)
        return std::string();
    return out.substr(begin, out.find_last_not_of('-') - begin + 1);
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

Outcome<Material, MaterialError> readLine(const std::string& where, const std::string& line) {
    using Result = Outcome<Material, MaterialError>;
    auto bad = [&](const std::string& what) {
        return Result::failure(error(MaterialFault::BadLine, where + ": " + what));
    };
    std::istringstream in(line);
    Material m;
    std::string aliases, density;
    if (!(in >> m.name >> aliases >> m.formulaText >> density))
        return bad("expected NAME ALIASES FORMULA DENSITY SOURCE");
    std::getline(in, m.source);
    const std::string::size_type begin = m.source.find_first_not_of(" \t\r");
    m.source = begin == std::string::npos
                   ? std::string()
                   : m.source.substr(begin, m.source.find_last_not_of(" \t\r") - begin + 1);
    if (m.source.empty())
        return bad("no source for the density of " + m.name);
    if (aliases != "-") {
        for (const std::string& alias : splitCommas(aliases)) {
            if (alias.empty())
                return bad("an empty alias of " + m.name);
            m.aliases.push_back(alias);
        }
    }
    Outcome<std::vector<FormulaPart>> formula = parseFormula(m.formulaText);
    if (!formula)
        return bad("formula " + m.formulaText + " of " + m.name + ": " + formula.error());
    if (formula->empty())
        return bad("no formula for " + m.name);
    m.formula = *formula;
    errno = 0;
    char* end = nullptr;
    m.density = std::strtod(density.c_str(), &end);
    if (end == density.c_str() || *end != '\0' || errno != 0 || !(m.density > 0) ||
        !std::isfinite(m.density))
        return bad("density '" + density + "' of " + m.name + " is no positive number");
    return m;
}

} // namespace

Outcome<MaterialLibrary, MaterialError> readMaterialLibrary(const std::string& path) {
    Outcome<std::string, MaterialError> text = readBoundedFile(path);
    if (!text)
        return Library::failure(text.error());
    MaterialLibrary library;
    library.path = path;
    std::istringstream in(*text);
    std::string line;
    std::vector<std::string> seen; // keys of the names and aliases so far
    for (long number = 1; std::getline(in, line); ++number) {
        const std::string::size_type first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = path + ", line " + std::to_string(number);
        Outcome<Material, MaterialError> material = readLine(where, line);
        if (!material)
            return Library::failure(material.error());
        std::vector<std::string> names = material->aliases;
        names.insert(names.begin(), material->name);
        for (const std::string& name : names) {
            const std::string k = key(name);
            if (k.empty())
                return Library::failure(
                    error(MaterialFault::BadLine, where + ": '" + name + "' is no name"));
            for (const std::string& s : seen)
                if (s == k)
                    return Library::failure(
                        error(MaterialFault::DuplicateName,
                              where + ": '" + name + "' names an earlier material"));
            seen.push_back(k);
        }
        library.materials.push_back(std::move(*material));
    }
    return library;
}

Outcome<Material, MaterialError> findMaterial(const MaterialLibrary& library,
                                              const std::string& name) {
    const std::string wanted = key(name);
    for (const Material& m : library.materials) {
        bool match = key(m.name) == wanted;
        for (const std::string& alias : m.aliases)
            match = match || key(alias) == wanted;
        if (match)
            return m;
    }
    return Outcome<Material, MaterialError>::failure(
        error(MaterialFault::UnknownMaterial, library.path + " has no material '" + name + "'"));
}

} // namespace xtalyx
