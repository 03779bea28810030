#include "text/text.h"

#include <algorithm>

namespace xtalyx {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = lower(c);
    }
    return text;
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = upper(c);
    }
    return text;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::string::size_type i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           equalIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::vector<std::string_view> wordsBeforeComment(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    std::size_t i = line.find_first_not_of(BLANKS);
    while (i != std::string_view::npos) {
        const std::size_t end = line.find_first_of(BLANKS, i);
        words.push_back(line.substr(i, end == std::string_view::npos ? end : end - i));
        i = end == std::string_view::npos ? end : line.find_first_not_of(BLANKS, end);
    }
    return words;
}

std::string characterAt(const std::string& text, std::size_t i) {
    if (i >= text.size()) {
        return std::string();
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xf0 && lead < 0xf8   ? 4
                               : lead >= 0xe0 && lead < 0xf0 ? 3
                               : lead >= 0xc0 && lead < 0xe0 ? 2
                                                             : 1;
    std::size_t n = 1;
    while (n < length && i + n < text.size() &&
           (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80) {
        ++n;
    }
    return text.substr(i, n == length ? n : 1);
}

std::string quoted(const std::string& option, const std::string& value) {
    return option + " '" + value + "'";
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (lower(a[i - 1]) != lower(b[j - 1]));
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> closestNames(const std::string& word,
                                      const std::vector<std::string>& candidates) {
    const std::size_t allowed = word.size() > 5 ? 2 : 1;
    std::vector<std::string> best;
    std::size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        // The distance is at least the difference in length: a long word (a
        // pasted line) is measured against nothing, in time linear in its length.
        const std::size_t gap = word.size() > candidate.size() ? word.size() - candidate.size()
                                                               : candidate.size() - word.size();
        if (candidate == word || gap > allowed) {
            continue;
        }
        const std::size_t d = editDistance(word, candidate);
        if (d < bestDistance) {
            best = {candidate};
            bestDistance = d;
        } else if (d == bestDistance &&
                   std::none_of(best.begin(), best.end(), [&](const std::string& b) {
                       return equalIgnoringCase(b, candidate);
                   })) {
            best.push_back(candidate);
        }
    }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::vector<std::string> names = closestNames(word, candidates);
    if (names.empty() || names.size() > 3) {
        return std::string();
    }
    std::string text = " (did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text + "?)";
}

} // namespace xtalyx
