#include "elements/ions.h"

#include <array>
#include <sstream>

#include "files/files.h"
#include "text/text.h"

namespace xtalyx {

std::string ionSymbol(const std::string& element, int charge) {
    const int size = charge < 0 ? -charge : charge;
    return upperCase(element) + std::to_string(size) + (charge < 0 ? "-" : "+");
}

std::string ionDataBeside(const std::string& atomDataPath) {
    const std::string::size_type slash = atomDataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : atomDataPath.substr(0, slash + 1)) +
           ION_DATA_FILE;
}

Outcome<std::array<double, 9>, LookupError> lookUpIon(const std::string& path,
                                                      const std::string& symbol) {
    using Result = Outcome<std::array<double, 9>, LookupError>;
    const Outcome<std::unique_ptr<std::istream>, FileError> opened =
        openRegularFile(path, MOST_DATA_FILE_BYTES);
    if (!opened) {
        return Result::failure(lookupErrorOf(opened.error()));
    }
    std::istream& in = **opened;
    bool entries = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name;
        if (!(words >> name)) {
            continue;
        }
        entries = true;
        if (name != symbol) {
            continue;
        }
        std::array<double, 9> c{};
        for (double& x : c) {
            if (!(words >> x)) {
                return Result::failure(LookupError::BadData);
            }
        }
        std::string rest;
        if (words >> rest) {
            return Result::failure(LookupError::BadData);
        }
        return c;
    }
    if (in.bad()) {
        return Result::failure(LookupError::CannotOpen);
    }
    return Result::failure(entries ? LookupError::UnknownElement : LookupError::NoElementData);
}

} // namespace xtalyx
