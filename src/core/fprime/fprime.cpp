#include "fprime/fprime.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "files/files.h"
#include "text/text.h"

namespace xtalyx {

namespace {

struct SourceText {
    FPrimeSource source;
    const char* word;
    const char* name;
    const char* file;
};

constexpr SourceText SOURCE_TEXTS[] = {
    {FPrimeSource::CromerLiberman, "cl", "Cromer-Liberman", "atomsf.dat"},
    {FPrimeSource::Chantler, "chantler", "Chantler", "fprime_chantler.dat"},
    {FPrimeSource::Kissel, "kissel", "Kissel", "fprime_kissel.dat"},
    {FPrimeSource::Henke, "henke", "Henke", "fprime_henke.dat"},
};

const SourceText& textOf(FPrimeSource source) {
    for (const SourceText& t : SOURCE_TEXTS) {
        if (t.source == source) {
            return t;
        }
    }
    return SOURCE_TEXTS[0];
}

FPrimeError error(FPrimeFault fault, std::string message) {
    return FPrimeError{fault, std::move(message)};
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

} // namespace

const char* fPrimeSourceWord(FPrimeSource source) {
    return textOf(source).word;
}

std::optional<FPrimeSource> fPrimeSourceOfWord(const std::string& word) {
    for (const SourceText& t : SOURCE_TEXTS) {
        if (equalIgnoringCase(word, t.word)) {
            return t.source;
        }
    }
    return std::nullopt;
}

const char* fPrimeSourceName(FPrimeSource source) {
    return textOf(source).name;
}

const char* fPrimeDataFile(FPrimeSource source) {
    return textOf(source).file;
}

std::string fPrimeDataBeside(const std::string& atomDataPath, FPrimeSource source) {
    if (source == FPrimeSource::CromerLiberman) {
        return atomDataPath;
    }
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           fPrimeDataFile(source);
}

FPrimeWork fPrimeWork(std::size_t elements, const std::vector<FPrimeSource>& sources,
                      std::size_t userTables, double energies) {
    FPrimeWork work;
    for (const FPrimeSource source : sources) {
        work.entries += source == FPrimeSource::CromerLiberman ? 0 : elements;
    }
    work.userTables = userTables;
    work.values = static_cast<double>(elements) * static_cast<double>(sources.size()) * energies;
    return work;
}

Outcome<std::vector<FPrimeTable>, FPrimeError>
readFPrimeTables(const std::string& path, const std::vector<std::string>& symbols) {
    using Result = Outcome<std::vector<FPrimeTable>, FPrimeError>;
    const Outcome<std::unique_ptr<std::istream>, FileError> opened =
        openRegularFile(path, MOST_DATA_FILE_BYTES);
    if (!opened) {
        return Result::failure(
            error(readerFault<FPrimeFault>(opened.error().fault), opened.error().message));
    }
    std::istream& in = **opened;
    std::vector<std::string> wanted;
    for (const std::string& symbol : symbols) {
        wanted.push_back(upperCase(symbol));
    }
    std::vector<std::optional<FPrimeTable>> found(wanted.size());
    std::size_t missing = wanted.size();
    bool noDataAbove = false;
    bool inHeader = true;
    const std::string tag = FPRIME_ABOVE_GRID_TAG;
    std::string line;
    while (missing > 0 && in.peek() != std::char_traits<char>::eof()) {
        const int first = in.peek();
        if (first == '#' && inHeader) {
            std::getline(in, line);
            if (startsWith(line, tag)) {
                noDataAbove = startsWith(trimmed(line.substr(tag.size())), "none");
            }
            continue;
        }
        if (first == '#' || first == ' ' || first == '\t' || first == '\r' || first == '\n') {
            // a grid's lines, an edge line, a blank line: passed over unread
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        inHeader = false;
        std::getline(in, line);
        std::istringstream words(line);
        std::string symbol;
        words >> symbol;
        if (std::find(wanted.begin(), wanted.end(), symbol) == wanted.end()) {
            continue;
        }
        FPrimeTable table;
        table.symbol = symbol;
        table.noDataAbove = noDataAbove;
        if (readDispersionGrid(in, table.grid) != GridRead::read ||
            readAbsorptionEdges(in, table.edges) == EdgesRead::damaged) {
            return Result::failure(
                error(FPrimeFault::BadData, path + ": the entry of " + symbol +
                                                " has no whole grid of f' f'' and its edges"));
        }
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (wanted[i] == symbol && !found[i]) {
                found[i] = table;
                --missing;
            }
        }
    }
    if (in.bad()) {
        return Result::failure(error(FPrimeFault::CannotOpen, path + ": cannot read the file"));
    }
    std::vector<FPrimeTable> tables;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) {
            return Result::failure(
                error(FPrimeFault::UnknownElement, path + " has no f' f'' of " + symbols[i]));
        }
        tables.push_back(std::move(*found[i]));
    }
    return tables;
}

} // namespace xtalyx
