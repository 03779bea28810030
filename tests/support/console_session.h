#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Runs a read with standard input taken from `input`; keeps what was printed
// and what was left unread.
class ConsoleSession {
  public:
    explicit ConsoleSession(const std::string& input)
        : in_(input), oldIn_(std::cin.rdbuf(in_.rdbuf())), oldOut_(std::cout.rdbuf(out_.rdbuf())) {
        std::cin.clear();
    }
    ~ConsoleSession() {
        std::cin.rdbuf(oldIn_);
        std::cout.rdbuf(oldOut_);
        std::cin.clear();
    }
    std::string printed() const { return out_.str(); }
    std::string unread() {
        std::cin.clear();
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    }

  private:
    std::istringstream in_;
    std::ostringstream out_;
    std::streambuf* oldIn_;
    std::streambuf* oldOut_;
};
