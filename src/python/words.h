#pragma once

// Python values into the words of a command's options, the one place where
// the module's keywords meet the commands: a keyword a line, naming the
// option's field it sets. A quantity is a text read by the one grammar
// ("8keV", "1.54A", "80K"), a plain number (a bare number, in the field's unit
// where it has one), several of them (a list, a tuple or a numpy array), or
// numbers in the unit a keyword names: energy_keV=8, thickness_um=100,
// temperature_K=80, density_g_per_cm3=2.33.
//
// Failures become Python exceptions with the commands' messages, the options
// they name spelt as the module's keywords (--theta-max as theta_max).

#include <functional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "commands/command.h"
#include "commands/content.h"
#include "commands/crystal_cut.h"
#include "commands/medium.h"
#include "commands/options.h"
#include "quantity/quantity.h"

namespace xtalyx::python {

namespace py = pybind11;

// The message with each option it names ("--theta-max") spelt as a keyword ("theta_max").
std::string keywordSpelling(const std::string& message);

// ValueError for a bad request (status 2), OSError for a file that cannot be
// read or used, RuntimeError for a computation that cannot be done.
[[noreturn]] void raise(const Failure& failure);

// What a keyword takes.
enum class Form {
    Text,     // a str: "bragg", "Si"
    Names,    // a str or several: "Cu-Kalfa1", ["Cu-Kalfa1", "Mo-Kalfa1"]
    Number,   // a number or its text: 401, 0.5, "0.5"
    Quantity, // one or several quantities (see above), also as NAME_UNIT=numbers
    Flag,     // True or False
    Words,    // one word or several: planes "111", (1, 1, 1), ["111", (2, 2, 0)]; foils
    Path,     // a file: a str or an os.PathLike
    Tables,   // files of elements: {"Cu": "cu.dat"}, as EL=FILE words
};

// A keyword of a function and the field of the options `O` it sets.
template <typename O> struct Keyword {
    std::string name;
    Form form = Form::Text;
    Dimension dimension = Dimension::Length; // a quantity's: the units of NAME_UNIT
    std::function<void(O&, const std::string&)> setText;
    std::function<void(O&, bool)> setFlag;
    std::function<void(O&, const std::vector<std::string>&)> setWords;
    std::string help;                 // the docstring's line: what it takes, its units
    std::string defaultText = "None"; // as the signature shows it
};

template <typename O>
Keyword<O> textKeyword(std::string name, std::function<std::string&(O&)> field, std::string help,
                       Form form = Form::Text, std::string defaultText = "None") {
    Keyword<O> k;
    k.name = std::move(name);
    k.form = form;
    k.setText = [field](O& o, const std::string& word) { field(o) = word; };
    k.help = std::move(help);
    k.defaultText = std::move(defaultText);
    return k;
}

template <typename O>
Keyword<O> quantityKeyword(std::string name, Dimension dimension,
                           std::function<std::string&(O&)> field, std::string help) {
    Keyword<O> k =
        textKeyword<O>(std::move(name), std::move(field), std::move(help), Form::Quantity);
    k.dimension = dimension;
    return k;
}

template <typename O>
Keyword<O> flagKeyword(std::string name, std::function<bool&(O&)> field, std::string help) {
    Keyword<O> k;
    k.name = std::move(name);
    k.form = Form::Flag;
    k.setFlag = [field](O& o, bool on) { field(o) = on; };
    k.help = std::move(help);
    k.defaultText = "False";
    return k;
}

template <typename O>
Keyword<O> wordsKeyword(std::string name, std::function<std::vector<std::string>&(O&)> field,
                        std::string help) {
    Keyword<O> k;
    k.name = std::move(name);
    k.form = Form::Words;
    k.setWords = [field](O& o, const std::vector<std::string>& words) { field(o) = words; };
    k.help = std::move(help);
    return k;
}

template <typename O>
Keyword<O> tablesKeyword(std::string name, std::function<std::vector<std::string>&(O&)> field,
                         std::string help) {
    Keyword<O> k = wordsKeyword<O>(std::move(name), std::move(field), std::move(help));
    k.form = Form::Tables;
    return k;
}

// The radiation: line, wavelength and energy, in the order given.
template <typename O>
std::vector<Keyword<O>> radiationKeywords(std::function<RadiationOptions&(O&)> radiation) {
    const auto of = [radiation](char kind, std::string RadiationOptions::*field) {
        return [radiation, kind, field](O& o, const std::string& word) {
            RadiationOptions& r = radiation(o);
            r.*field = word;
            r.order.push_back(kind);
        };
    };
    Keyword<O> line = textKeyword<O>(
        "line", [radiation](O& o) -> std::string& { return radiation(o).line; },
        "emission lines by name, as 'Cu-Kalfa1' or 'Cu-Ka1', or a list of them "
        "(xtalyx.lines())",
        Form::Names);
    line.setText = of('l', &RadiationOptions::line);
    Keyword<O> wavelength = quantityKeyword<O>(
        "wavelength", Dimension::Length,
        [radiation](O& o) -> std::string& { return radiation(o).wavelength; },
        "wavelengths: 1.5406 (A), '0.15406nm', a list, an array or 'start:stop:step'");
    wavelength.setText = of('w', &RadiationOptions::wavelength);
    Keyword<O> energy = quantityKeyword<O>(
        "energy", Dimension::Energy,
        [radiation](O& o) -> std::string& { return radiation(o).energy; },
        "photon energies with their unit: '8keV', '8048eV', a list, '5keV:30keV:0.5keV', or "
        "numbers as energy_eV= or energy_keV= (a bare number is refused)");
    energy.setText = of('e', &RadiationOptions::energy);
    return {line, wavelength, energy};
}

// How a crystal meets the beam: geometry, asymmetry, thickness, polarisation.
template <typename O> std::vector<Keyword<O>> cutKeywords(std::function<CutOptions&(O&)> cut) {
    return {
        textKeyword<O>(
            "geometry", [cut](O& o) -> std::string& { return cut(o).geometry; },
            "'bragg' (the reflected beam leaves through the entrance surface) or 'laue' "
            "(through the back of a plate, which needs thickness)",
            Form::Text, "'bragg'"),
        quantityKeyword<O>(
            "asymmetry", Dimension::Angle, [cut](O& o) -> std::string& { return cut(o).asymmetry; },
            "the angle between surface and planes, -90 to 90 degrees: 5 (degrees), '0.1rad', or "
            "asymmetry_mrad=...; the beam meets the surface at theta_B - asymmetry; default 0, "
            "90 in the Laue case"),
        quantityKeyword<O>(
            "thickness", Dimension::Length,
            [cut](O& o) -> std::string& { return cut(o).thickness; },
            "a plate's thickness with its unit: '100um', '0.5mm', or thickness_um=100; default "
            "a thick crystal"),
        textKeyword<O>(
            "polarisation", [cut](O& o) -> std::string& { return cut(o).polarisation; },
            "the degree P of linear polarisation of the beam, -1 to 1 (1 sigma, 0 unpolarised, "
            "-1 pi): the beam's R = (1+P)/2 R_sigma + (1-P)/2 R_pi",
            Form::Number),
    };
}

// A mosaic, bent or strained crystal, after the cut's keywords.
template <typename O>
std::vector<Keyword<O>> deformationKeywords(std::function<CutOptions&(O&)> cut) {
    return {
        quantityKeyword<O>(
            "mosaic", Dimension::Angle, [cut](O& o) -> std::string& { return cut(o).mosaic; },
            "a mosaic crystal of this spread, the FWHM of its blocks' tilts: 0.4 (degrees), "
            "'7mrad' or mosaic_deg=0.4: the Darwin-Zachariasen model with secondary extinction "
            "instead of a perfect crystal"),
        textKeyword<O>(
            "mosaic_shape", [cut](O& o) -> std::string& { return cut(o).mosaicShape; },
            "'gaussian' (default) or 'lorentzian': the distribution of the blocks' tilts"),
        quantityKeyword<O>(
            "block_size", Dimension::Length,
            [cut](O& o) -> std::string& { return cut(o).blockSize; },
            "with mosaic, the thickness of perfect blocks with its unit ('5um', block_size_um=5), "
            "whose primary extinction is counted; default kinematical blocks"),
        quantityKeyword<O>(
            "bend_radius", Dimension::Length,
            [cut](O& o) -> std::string& { return cut(o).bendRadius; },
            "a plate bent to this meridional radius with its unit ('1m', bend_radius_cm=50; "
            "negative: the entrance surface convex), by the Takagi-Taupin equations; needs "
            "thickness"),
        quantityKeyword<O>(
            "sagittal_radius", Dimension::Length,
            [cut](O& o) -> std::string& { return cut(o).sagittalRadius; },
            "the bent plate's sagittal radius with its unit, or 'inf' for one held cylindrical; "
            "default free, as its elasticity bends it (anticlastic)"),
        textKeyword<O>(
            "strain_profile", [cut](O& o) -> std::string& { return cut(o).strainProfile; },
            "a strain that depends on depth: a file of depth and Delta d/d rows (man xtalyx, "
            "FILES)",
            Form::Path),
        textKeyword<O>(
            "poisson_ratio", [cut](O& o) -> std::string& { return cut(o).poissonRatio; },
            "the Poisson ratio of a bent plate taken as isotropic, above -1 and below 0.5; "
            "default the cubic elastic constants of Si, Ge and diamond",
            Form::Number),
        textKeyword<O>(
            "surface", [cut](O& o) -> std::string& { return cut(o).surface; },
            "the bent plate's entrance surface by its indices ('001'); default turned from the "
            "planes by the asymmetry"),
        textKeyword<O>(
            "meridional", [cut](O& o) -> std::string& { return cut(o).meridional; },
            "the direction 'u,v,w' in the surface along which the beam travels, where the "
            "reflection does not fix it"),
    };
}

// The crystal at a temperature and its f' f'' source, as far as `use` takes
// them: the cell (temperature), the atoms' forward scattering (fprime_source,
// fprime_tables), the structure factors (debye_temperature,
// scale_displacements).
template <typename O>
std::vector<Keyword<O>> crystalKeywords(std::function<CrystalOptions&(O&)> crystal,
                                        CrystalUse use) {
    std::vector<Keyword<O>> keywords = {quantityKeyword<O>(
        "temperature", Dimension::Temperature,
        [crystal](O& o) -> std::string& { return crystal(o).temperature; },
        "the crystal's temperature with its unit ('80K', '22.5C', temperature_K=80): a library "
        "crystal's cell by its thermal-expansion fit (the crystals() table lists them), its B "
        "by the Debye model; a CIF's or a cell's cell as given")};
    if (use == CrystalUse::Cell) {
        return keywords;
    }
    keywords.push_back(textKeyword<O>(
        "fprime_source", [crystal](O& o) -> std::string& { return crystal(o).fprime.source; },
        "where f' f'' come from: 'cl' (Cromer-Liberman, the default), 'chantler', 'kissel' or "
        "'henke' (up to 30 keV)"));
    keywords.push_back(tablesKeyword<O>(
        "fprime_tables",
        [crystal](O& o) -> std::vector<std::string>& { return crystal(o).fprime.tables; },
        "f' f'' of elements from tables of energy (eV), f', f'' of one's own: {'Cu': "
        "'cu.dat'}, used within their energies"));
    if (use == CrystalUse::Medium) {
        return keywords;
    }
    keywords.push_back(quantityKeyword<O>(
        "debye_temperature", Dimension::Temperature,
        [crystal](O& o) -> std::string& { return crystal(o).debyeTemperature; },
        "with temperature, every atom's B from the Debye model with this Debye temperature "
        "('645K')"));
    keywords.push_back(flagKeyword<O>(
        "scale_displacements", [crystal](O& o) -> bool& { return crystal(o).scaleDisplacements; },
        "with temperature, a CIF's own B scaled by the Debye model from the temperature the "
        "file states (by default they stay its measurement)"));
    return keywords;
}

// A material by name or by formula and density, or the formula of a crystal's cell.
template <typename O>
std::vector<Keyword<O>> materialKeywords(std::function<MaterialOptions&(O&)> material,
                                         std::function<ContentOptions&(O&)> content) {
    return {
        textKeyword<O>(
            "material", [material](O& o) -> std::string& { return material(o).material; },
            "a material without a cell: a name of the materials library (xtalyx.materials()), "
            "or a formula with density"),
        textKeyword<O>(
            "formula", [content](O& o) -> std::string& { return content(o).formula; },
            "element symbols with counts ('Ga4As4', 'SiO2'): the atoms of one cell of the "
            "crystal (times z), or with density a material's formula"),
        quantityKeyword<O>(
            "density", Dimension::Density,
            [material](O& o) -> std::string& { return material(o).density; },
            "the material's density with its unit: '2.2g/cm3', '2200kg/m3', or "
            "density_g_per_cm3=2.2 (a bare number is refused)"),
        textKeyword<O>(
            "z", [content](O& o) -> std::string& { return content(o).units; },
            "formula units in the cell: formula='GaAs', z=4 is Ga4As4 (default 1)", Form::Number),
    };
}

// Keywords after others.
template <typename O>
std::vector<Keyword<O>> operator+(std::vector<Keyword<O>> first,
                                  const std::vector<Keyword<O>>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The keyword forms of the units of a dimension: "A", "nm", ..., "g_per_cm3".
std::vector<std::string> unitSuffixes(Dimension dimension);

// The word of a quantity given in `unit` (empty: as the field reads a bare
// number), of a number or of a text; several joined by commas.
std::string quantityWord(const py::handle& value, const std::string& unit,
                         const std::string& keyword);
std::string numberWord(const py::handle& value, const std::string& keyword);
std::string textWord(const py::handle& value, const std::string& keyword);
std::string namesWord(const py::handle& value, const std::string& keyword);
std::string pathWord(const py::handle& value, const std::string& keyword);
std::vector<std::string> tablesOf(const py::handle& value, const std::string& keyword);
bool flagWord(const py::handle& value, const std::string& keyword);
std::vector<std::string> wordsOf(const py::handle& value, const std::string& keyword);

// Sets the options from the keyword arguments of `function`; a keyword it
// does not take, or one given twice, is a TypeError as Python's own.
template <typename O>
void readKeywords(const std::string& function, const std::vector<Keyword<O>>& keywords,
                  const py::kwargs& kwargs, O& options);

// The signature and the lines of a function's keywords, for its docstring:
// "NAME(POSITIONAL, *, KEYWORD=DEFAULT, ...) -> RETURNS" and "    KEYWORD: HELP".
template <typename O>
std::string signature(const std::string& name, const std::string& positional,
                      const std::vector<Keyword<O>>& keywords, const std::string& returns);
template <typename O> std::string keywordLines(const std::vector<Keyword<O>>& keywords);

// --- Templates ---------------------------------------------------------------

[[noreturn]] void unexpectedKeyword(const std::string& function, const std::string& keyword,
                                    const std::vector<std::string>& names);
[[noreturn]] void keywordTwice(const std::string& function, const std::string& keyword);

template <typename O>
void readKeywords(const std::string& function, const std::vector<Keyword<O>>& keywords,
                  const py::kwargs& kwargs, O& options) {
    std::vector<std::string> given;
    for (const auto& item : kwargs) {
        const std::string key = py::cast<std::string>(item.first);
        const Keyword<O>* found = nullptr;
        std::string unit;
        for (const Keyword<O>& k : keywords) {
            if (k.name == key) {
                found = &k;
                break;
            }
            if (k.form != Form::Quantity || key.compare(0, k.name.size() + 1, k.name + "_") != 0) {
                continue;
            }
            for (const std::string& suffix : unitSuffixes(k.dimension)) {
                if (key.substr(k.name.size() + 1) == suffix) {
                    found = &k;
                    unit = suffix;
                }
            }
        }
        if (found == nullptr) {
            std::vector<std::string> names;
            for (const Keyword<O>& k : keywords) {
                names.push_back(k.name);
            }
            unexpectedKeyword(function, key, names);
        }
        for (const std::string& name : given) {
            if (name == found->name) {
                keywordTwice(function, found->name);
            }
        }
        given.push_back(found->name);
        if (item.second.is_none()) {
            continue; // the default
        }
        switch (found->form) {
        case Form::Text:
            found->setText(options, textWord(item.second, key));
            break;
        case Form::Names:
            found->setText(options, namesWord(item.second, key));
            break;
        case Form::Number:
            found->setText(options, numberWord(item.second, key));
            break;
        case Form::Quantity:
            found->setText(options, quantityWord(item.second, unit, key));
            break;
        case Form::Flag:
            found->setFlag(options, flagWord(item.second, key));
            break;
        case Form::Words:
            found->setWords(options, wordsOf(item.second, key));
            break;
        case Form::Path:
            found->setText(options, pathWord(item.second, key));
            break;
        case Form::Tables:
            found->setWords(options, tablesOf(item.second, key));
            break;
        }
    }
}

template <typename O>
std::string signature(const std::string& name, const std::string& positional,
                      const std::vector<Keyword<O>>& keywords, const std::string& returns) {
    std::string text = name + "(" + positional;
    if (!keywords.empty()) {
        text += std::string(positional.empty() ? "" : ", ") + "*";
        for (const Keyword<O>& k : keywords) {
            text += ", " + k.name + "=" + k.defaultText;
        }
    }
    return text + ") -> " + returns;
}

// The type of a keyword's value as the stub (xtalyx.pyi) writes it.
const char* stubType(Form form);

// The signature with the types of the stub, "NAME(crystal: Crystal | str, *,
// energy: Quantity | None = None, ..., **units: Numbers) -> Table": the
// positional arguments as `positional` types them.
template <typename O>
std::string typedSignature(const std::string& name, const std::string& positional,
                           const std::vector<Keyword<O>>& keywords, const std::string& returns) {
    std::string text = name + "(" + positional;
    bool units = false;
    if (!keywords.empty()) {
        text += std::string(positional.empty() ? "" : ", ") + "*";
        for (const Keyword<O>& k : keywords) {
            const bool none = k.defaultText == "None";
            text += ", " + k.name + ": " + stubType(k.form) + (none ? " | None" : "") + " = " +
                    k.defaultText;
            units = units || k.form == Form::Quantity;
        }
    }
    return text + (units ? ", **units: Numbers" : "") + ") -> " + returns;
}

template <typename O> std::string keywordLines(const std::vector<Keyword<O>>& keywords) {
    std::string text;
    for (const Keyword<O>& k : keywords) {
        text += "    " + k.name + ": " + k.help + "\n";
    }
    return text;
}

} // namespace xtalyx::python
