#include "commands/layers.h"

#include <cctype>

#include "commands/options.h"
#include "text/text.h"

namespace xtalyx {

namespace {

using Word = Outcome<LayerWord, std::string>;
using Stack = Outcome<StackText, std::string>;

constexpr char STACK_EXAMPLE[] = "[W:1.2nm/B4C:1.8nm]x50 on Si";

// MATERIAL[@DENSITY] into the word.
std::string readMaterial(const std::string& text, LayerWord& word) {
    const std::string::size_type at = text.find('@');
    word.material = trimmed(text.substr(0, at));
    if (at != std::string::npos) {
        word.density = trimmed(text.substr(at + 1));
        const Outcome<double, QuantityFailure> rho = readQuantity(word.density, fields::DENSITY);
        if (!rho) {
            return "density " + rho.error().message;
        }
    }
    if (word.material.empty()) {
        return "no material before the first colon: expected a name of the materials library "
               "or a formula with @ and its density";
    }
    return std::string();
}

// A thickness or a roughness (a bare number in Angstrom).
std::string readLengthInto(const std::string& what, const std::string& text,
                           const QuantityField& field, double& value) {
    const Outcome<double, QuantityFailure> x = readQuantity(trimmed(text), field);
    if (!x) {
        return what + " " + x.error().message;
    }
    value = *x;
    return std::string();
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The position of the last word "on" (any case) with blanks or the text's start
// before it and blanks after it; npos when there is none.
std::string::size_type findOn(const std::string& text) {
    std::string::size_type found = std::string::npos;
    for (std::string::size_type i = 0; i + 2 < text.size(); ++i) {
        if (equalIgnoringCase(text.substr(i, 2), "on") && (i == 0 || blank(text[i - 1])) &&
            blank(text[i + 2])) {
            found = i;
        }
    }
    return found;
}

// "[LAYERS]xN": the count after the bracket.
std::string readRepeats(const std::string& item, const std::string& tail, int& repeats) {
    const std::string expected = "'" + item +
                                 "': expected [LAYERS]xN with N a whole number of periods from 1 "
                                 "to " +
                                 std::to_string(MOST_PERIODS) + ", as in [W:1.2nm/B4C:1.8nm]x50";
    std::string count = trimmed(tail);
    if (count.empty() || (count[0] != 'x' && count[0] != 'X' && count[0] != '*')) {
        return expected;
    }
    count = trimmed(count.substr(1));
    double n = 0;
    if (count.empty() || !std::isdigit(static_cast<unsigned char>(count[0])) ||
        !readNumber(count, n) || n != static_cast<int>(n) || n < 1 || n > MOST_PERIODS) {
        return expected;
    }
    repeats = static_cast<int>(n);
    return std::string();
}

// Items separated by '/' outside brackets and outside a density: the '/' of
// g/cm3 after an '@' belongs to its layer up to the colon that ends the density.
std::vector<std::string> splitItems(const std::string& text) {
    std::vector<std::string> items(1);
    int depth = 0;
    bool density = false;
    for (char c : text) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        density = c == '@' || (density && c != ':' && c != '[' && c != ']');
        if (c == '/' && depth == 0 && !density) {
            items.emplace_back();
        } else {
            items.back() += c;
        }
    }
    return items;
}

std::string readLayers(const std::string& text, std::vector<LayerWord>& layers) {
    for (const std::string& part : splitItems(text)) {
        const std::string item = trimmed(part);
        if (item.empty()) {
            return "an empty layer: expected layers MATERIAL:THICKNESS separated by /, as in "
                   "Cr:5nm/Au:30nm";
        }
        const Word layer = parseLayerWord(item, true);
        if (!layer) {
            return "layer '" + item + "'" + layer.error();
        }
        layers.push_back(*layer);
    }
    return std::string();
}

} // namespace

Outcome<LayerWord, std::string> parseLayerWord(const std::string& text, bool roughness) {
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 2 && !(roughness && parts.size() == 3)) {
        return Word::failure(roughness ? ": expected MATERIAL:THICKNESS or "
                                         "MATERIAL:THICKNESS:ROUGHNESS, as in W:1.2nm:0.3nm"
                                       : ": expected MATERIAL:THICKNESS, as in Al:25um or "
                                         "C3H6O@0.79g/cm3:1mm");
    }
    LayerWord word;
    word.text = trimmed(text);
    std::string wrong = readMaterial(parts[0], word);
    if (wrong.empty()) {
        wrong = readLengthInto("thickness", parts[1], fields::LAYER_THICKNESS, word.thickness);
    }
    if (wrong.empty() && parts.size() == 3) {
        wrong = readLengthInto("roughness", parts[2], fields::ROUGHNESS, word.roughness);
    }
    if (!wrong.empty()) {
        return Word::failure(": " + wrong);
    }
    return word;
}

Outcome<StackText, std::string> parseStack(const std::string& text) {
    const std::string::size_type on = findOn(text);
    if (on == std::string::npos) {
        return Stack::failure("no substrate: expected LAYERS on SUBSTRATE, as in " +
                              std::string(STACK_EXAMPLE));
    }
    StackText stack;
    const std::string substrate = trimmed(text.substr(on + 2));
    const std::vector<std::string> parts = split(substrate, ':');
    std::string wrong;
    if (substrate.empty() || parts.size() > 2) {
        wrong = "substrate '" + substrate +
                "': expected MATERIAL or MATERIAL:ROUGHNESS after on, as in Si:0.3nm";
    } else {
        stack.substrate.text = substrate;
        wrong = readMaterial(parts[0], stack.substrate);
        if (wrong.empty() && parts.size() == 2) {
            wrong =
                readLengthInto("roughness", parts[1], fields::ROUGHNESS, stack.substrate.roughness);
        }
        if (!wrong.empty()) {
            wrong = "substrate '" + substrate + "': " + wrong;
        }
    }
    if (!wrong.empty()) {
        return Stack::failure(wrong);
    }
    const std::string layers = trimmed(text.substr(0, on));
    long count = 0;
    for (const std::string& part :
         layers.empty() ? std::vector<std::string>() : splitItems(layers)) {
        const std::string item = trimmed(part);
        StackGroup group;
        if (!item.empty() && item[0] == '[') {
            const std::string::size_type close = item.find(']');
            if (close == std::string::npos || item.find('[', 1) < close) {
                return Stack::failure("'" + item +
                                      "' has no closing bracket: expected [LAYERS]xN, as in "
                                      "[W:1.2nm/B4C:1.8nm]x50");
            }
            group.periodic = true;
            wrong = readRepeats(item, item.substr(close + 1), group.repeats);
            if (wrong.empty()) {
                wrong = readLayers(item.substr(1, close - 1), group.layers);
            }
        } else if (item.find_first_of("[]") != std::string::npos) {
            wrong = "'" + item + "': expected [LAYERS]xN, as in [W:1.2nm/B4C:1.8nm]x50";
        } else {
            wrong = readLayers(item, group.layers);
        }
        if (!wrong.empty()) {
            return Stack::failure(wrong);
        }
        count += static_cast<long>(group.layers.size()) * group.repeats;
        if (count > MOST_LAYERS) {
            return Stack::failure("more than " + std::to_string(MOST_LAYERS) +
                                  " layers: expected at most " + std::to_string(MOST_LAYERS));
        }
        stack.groups.push_back(std::move(group));
    }
    return stack;
}

std::vector<LayerWord> stackLayers(const StackText& stack) {
    std::vector<LayerWord> layers;
    for (const StackGroup& group : stack.groups) {
        for (int i = 0; i < group.repeats; ++i) {
            layers.insert(layers.end(), group.layers.begin(), group.layers.end());
        }
    }
    return layers;
}

} // namespace xtalyx
