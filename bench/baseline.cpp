// The batch benchmark's baseline: the same reads as `xtalyx -b` or `xtalyx -r`
// with the same stream settings, and output of the same size, but no
// computation.
//   xtalyx_baseline -b|-r HEADER_BYTES BYTES_PER_REQUEST
// As the program, -b writes the index prompt before it reads the indices and
// the rest after them; -r writes all of an entry's output after reading it.
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: xtalyx_baseline -b|-r HEADER_BYTES BYTES_PER_REQUEST\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    const std::string mode = argv[1];
    const std::string header(std::strtoul(argv[2], nullptr, 10), '.');
    const std::string perRequest(std::strtoul(argv[3], nullptr, 10), '.');
    char key = 0;
    double a = 0;
    std::string word;
    std::cin >> key >> a >> word; // crystal system, a, wavelength
    std::cout << header;
    if (mode == "-b") {
        const std::string prompt = "H K L = ";
        const std::string rest =
            perRequest.substr(perRequest.size() < prompt.size() ? 0 : prompt.size());
        int h = 0, k = 0, l = 0;
        while ((std::cout << prompt, std::cin >> h >> k >> l)) {
            std::cout << rest;
            std::cin.ignore(32765, '\n');
            if (std::cin.get() == 'x') {
                break;
            }
        }
    } else {
        double count = 0;
        while (std::cin >> word && word != "." && std::cin >> count) {
            std::cout << perRequest;
        }
    }
    std::cout << '\n';
    return 0;
}
