#include "deformed/elastic_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "files/files.h"
#include "text/text.h"

namespace xtalyx {

namespace {

using Table = Outcome<ElasticTable, ElasticError>;

Table failure(ElasticFault fault, std::string message) {
    return Table::failure(ElasticError{fault, std::move(message)});
}

bool number(const std::string& text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(value);
}

} // namespace

std::string elasticTableBeside(const std::string& atomDataPath) {
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           ELASTIC_TABLE_FILE;
}

Outcome<ElasticTable, ElasticError> readElasticTable(const std::string& path) {
    const Outcome<std::string, FileError> text = readWholeFile(path, MOST_LIBRARY_FILE_BYTES);
    if (!text) {
        return failure(readerFault<ElasticFault>(text.error().fault), text.error().message);
    }
    ElasticTable table;
    table.path = path;
    std::istringstream in(*text);
    std::string line;
    std::vector<std::string> seen;
    for (long count = 1; std::getline(in, line); ++count) {
        const std::string trimmedLine = trimmed(line);
        if (trimmedLine.empty() || trimmedLine[0] == '#') {
            continue;
        }
        const std::string where = path + ", line " + std::to_string(count) + ": ";
        std::istringstream words(trimmedLine);
        ElasticEntry e;
        std::string aliases, c11, c12, c44;
        CubicStiffness c;
        if (!(words >> e.name >> aliases >> c11 >> c12 >> c44) || !number(c11, c.c11) ||
            !number(c12, c.c12) || !number(c44, c.c44)) {
            return failure(ElasticFault::BadLine,
                           where + "expected NAME ALIASES C11 C12 C44 SOURCE");
        }
        std::getline(words, e.source);
        e.source = trimmed(e.source);
        if (e.source.empty()) {
            return failure(ElasticFault::BadLine,
                           where + "no source for the constants of " + e.name);
        }
        const Outcome<Elasticity> elasticity = cubicElasticity(c);
        if (!elasticity) {
            return failure(ElasticFault::BadLine, where + e.name + ": " + elasticity.error());
        }
        e.elasticity = *elasticity;
        if (aliases != "-") {
            for (const std::string& alias : split(aliases, ',')) {
                if (alias.empty()) {
                    return failure(ElasticFault::BadLine, where + "an empty alias of " + e.name);
                }
                e.aliases.push_back(alias);
            }
        }
        std::vector<std::string> names = e.aliases;
        names.insert(names.begin(), e.name);
        for (const std::string& name : names) {
            for (const std::string& s : seen) {
                if (equalIgnoringCase(s, name)) {
                    return failure(ElasticFault::DuplicateName,
                                   where + "'" + name + "' names an earlier crystal");
                }
            }
            seen.push_back(name);
        }
        table.entries.push_back(std::move(e));
    }
    return table;
}

std::optional<ElasticEntry> findElastic(const ElasticTable& table, const std::string& name) {
    for (const ElasticEntry& e : table.entries) {
        bool match = equalIgnoringCase(e.name, name);
        for (const std::string& alias : e.aliases) {
            match = match || equalIgnoringCase(alias, name);
        }
        if (match) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace xtalyx
