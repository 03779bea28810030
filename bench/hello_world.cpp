// The start-up benchmark's baseline: the smallest C++ program that writes a
// line through iostream, linked as xtalyx is.
#include <iostream>

int main() {
    std::cout << "hello, world\n";
    return 0;
}
