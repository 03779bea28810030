#!/usr/bin/python3
"""Writes the crystal library data/crystals/: one CIF a crystal and an index.

Run with Debian's interpreter, which has python3-gemmi (for the Hall symbol
of each space group and setting, written into the files):
    /usr/bin/python3 data/make_crystals.py [output-directory]

Every number of the table below has its source beside it. Room temperature
(293-300 K) throughout; B is the isotropic Debye-Waller parameter in A^2
(exp(-B s^2), s = sin(theta)/lambda), densities in g/cm^3. Each file states
the temperature of its cell (_cell_measurement_temperature) and of its B
(_diffrn_ambient_temperature) in K, as the source gives them (TEMPERATURES);
a source that says only "room temperature" is written 293(5) K.
"""
import os
import sys

import gemmi

# Sources, cited by key in the table.
SOURCES = {
    "CODATA2018": "E. Tiesinga et al., CODATA recommended values 2018, Rev. Mod. Phys. 93 (2021) 025010"
                  " (Si lattice parameter at 22.5 C)",
    "VMR2001": "I. Vurgaftman, J. R. Meyer, L. R. Ram-Mohan, J. Appl. Phys. 89 (2001) 5815,"
               " lattice constants at 300 K",
    "MADELUNG": "O. Madelung, Semiconductors: Data Handbook, 3rd ed., Springer (2004)",
    "WYCKOFF": "R. W. G. Wyckoff, Crystal Structures, 2nd ed., vol. 1, Interscience (1963)",
    "SS1991": "V. F. Sears, S. A. Shelley, Acta Cryst. A47 (1991) 441",
    "BH1975": "J. M. Baker, M. Hart, Acta Cryst. A31 (1975) 364 (germanium by multiple-beam"
              " X-ray diffractometry, 25 C)",
    "PENG1996": "L.-M. Peng, G. Ren, S. L. Dudarev, M. J. Whelan, Acta Cryst. A52 (1996) 456"
                " (Debye-Waller factors of elemental crystals, 293 K)",
    "REID1983": "J. S. Reid, Acta Cryst. A39 (1983) 1 (Debye-Waller factors of zinc-blende"
                " structure materials, 293 K)",
    "SCHOWALTER2009": "M. Schowalter, A. Rosenauer, J. T. Titantah, D. Lamoen, Acta Cryst. A65"
                      " (2009) 5 (Debye-Waller factors of sphalerite semiconductors, 300 K)",
    "PENG1999": "L.-M. Peng, Micron 30 (1999) 625 (Debye-Waller factors of elements and"
                " compounds at room temperature), rounded to two figures",
    "LSF1982": "R. Lewis, D. Schwarzenbach, H. D. Flack, Acta Cryst. A38 (1982) 733"
               " (corundum positions and displacement parameters)",
    "LPW1980": "L. Levien, C. T. Prewitt, D. J. Weidner, Am. Mineral. 65 (1980) 920"
               " (alpha-quartz at room pressure)",
    "KE1989": "E. H. Kisi, M. M. Elcombe, Acta Cryst. C45 (1989) 1867 (ZnO, neutron powder)",
    "ST1977": "H. Schulz, K. H. Thiemann, Solid State Commun. 23 (1977) 815 (AlN, GaN)",
    "BURDETT1987": "J. K. Burdett, T. Hughbanks, G. J. Miller, J. W. Richardson, J. V. Smith,"
                   " J. Am. Chem. Soc. 109 (1987) 3639 (rutile at 295 K)",
    "JCPDS": "JCPDS-ICDD Powder Diffraction File (card number given beside the value)",
    "CRC": "CRC Handbook of Chemistry and Physics, 97th ed. (2016), physical constants of"
           " inorganic compounds and properties of the elements",
    "TC1975": "P. Trucano, R. Chen, Nature 258 (1975) 136 (hexagonal graphite, neutron"
              " diffraction at room temperature; B from its mean-square displacements)",
    "MOORE1973": "A. W. Moore, Highly oriented pyrolytic graphite, in Chemistry and Physics of"
                 " Carbon, vol. 11, Dekker (1973) 69 (density of annealed pyrolytic graphite)",
    "IUPAC1995": "E. Fitzer, K.-H. Kochling, H. P. Boehm, H. Marsh, Pure Appl. Chem. 67 (1995)"
                 " 473 (recommended terminology for the description of carbon as a solid)",
    "GRAPHITE2019": "Graphite optics - current opportunities, properties and limits, Condens."
                    " Matter 4 (2019) 18, doi:10.3390/condmat4010018 (mosaic spreads of"
                    " pyrolytic graphite)",
}

# The temperature (K, as CIF writes it) at which each source's lattice
# constants or B hold, and what the source says of it. "293(5)": the source
# says room temperature and no figure.
TEMPERATURES = {
    "CODATA2018": ("295.65", "22.5 C"),
    "BH1975": ("298.15", "25 C"),
    "VMR2001": ("300", "300 K"),
    "MADELUNG": ("293(5)", "room temperature"),
    "WYCKOFF": ("293(5)", "room temperature"),
    "JCPDS": ("293(5)", "room temperature"),
    "LPW1980": ("293(5)", "room temperature"),
    "SS1991": ("295", "295 K"),
    "PENG1996": ("293", "293 K"),
    "REID1983": ("293", "293 K"),
    "SCHOWALTER2009": ("300", "300 K"),
    "PENG1999": ("293(5)", "room temperature"),
    "LSF1982": ("293(5)", "room temperature"),
    "KE1989": ("293(5)", "room temperature"),
    "BURDETT1987": ("295", "295 K"),
    "TC1975": ("293(5)", "room temperature"),
}

# name, other names, descriptive name, Hermann-Mauguin symbol with setting,
# cell (a, c or None) with source, sites (label, element, x, y, z, B),
# source of positions, source of B, measured density with source.
# Z and the formula unit are given for the test of the expansion.
CRYSTALS = [
    dict(name="Si", aliases=["silicon"], title="silicon", group="F d -3 m:1",
         a=(5.431020511, "CODATA2018"),
         sites=[("Si", "Si", 0, 0, 0, 0.4632)], positions="WYCKOFF", b="SS1991",
         density=(2.3290, "CRC")),
    dict(name="Ge", aliases=["germanium"], title="germanium", group="F d -3 m:1",
         a=(5.6579060, "BH1975"),
         sites=[("Ge", "Ge", 0, 0, 0, 0.565)], positions="WYCKOFF", b="PENG1996",
         density=(5.3234, "CRC")),
    dict(name="diamond", aliases=["C"], title="diamond", group="F d -3 m:1",
         a=(3.56712, "MADELUNG"),
         sites=[("C", "C", 0, 0, 0, 0.15)], positions="WYCKOFF", b="PENG1996",
         density=(3.515, "CRC")),
    dict(name="GaAs", aliases=["gallium-arsenide"], title="gallium arsenide", group="F -4 3 m",
         a=(5.65325, "VMR2001"),
         sites=[("Ga", "Ga", 0, 0, 0, 0.66), ("As", "As", 0.25, 0.25, 0.25, 0.56)],
         positions="WYCKOFF", b="REID1983", density=(5.3176, "CRC")),
    dict(name="GaP", aliases=["gallium-phosphide"], title="gallium phosphide", group="F -4 3 m",
         a=(5.4505, "VMR2001"),
         sites=[("Ga", "Ga", 0, 0, 0, 0.53), ("P", "P", 0.25, 0.25, 0.25, 0.50)],
         positions="WYCKOFF", b="REID1983", density=(4.138, "CRC")),
    dict(name="GaSb", aliases=["gallium-antimonide"], title="gallium antimonide",
         group="F -4 3 m", a=(6.0959, "VMR2001"),
         sites=[("Ga", "Ga", 0, 0, 0, 0.90), ("Sb", "Sb", 0.25, 0.25, 0.25, 0.70)],
         positions="WYCKOFF", b="REID1983", density=(5.6137, "CRC")),
    dict(name="InP", aliases=["indium-phosphide"], title="indium phosphide", group="F -4 3 m",
         a=(5.8697, "VMR2001"),
         sites=[("In", "In", 0, 0, 0, 0.77), ("P", "P", 0.25, 0.25, 0.25, 0.60)],
         positions="WYCKOFF", b="REID1983", density=(4.81, "CRC")),
    dict(name="InAs", aliases=["indium-arsenide"], title="indium arsenide", group="F -4 3 m",
         a=(6.0583, "VMR2001"),
         sites=[("In", "In", 0, 0, 0, 0.98), ("As", "As", 0.25, 0.25, 0.25, 0.75)],
         positions="WYCKOFF", b="REID1983", density=(5.67, "CRC")),
    dict(name="InSb", aliases=["indium-antimonide"], title="indium antimonide", group="F -4 3 m",
         a=(6.4794, "VMR2001"),
         sites=[("In", "In", 0, 0, 0, 1.10), ("Sb", "Sb", 0.25, 0.25, 0.25, 0.93)],
         positions="WYCKOFF", b="REID1983", density=(5.7747, "CRC")),
    dict(name="AlAs", aliases=["aluminium-arsenide", "aluminum-arsenide"],
         title="aluminium arsenide", group="F -4 3 m", a=(5.6611, "VMR2001"),
         sites=[("Al", "Al", 0, 0, 0, 0.60), ("As", "As", 0.25, 0.25, 0.25, 0.45)],
         positions="WYCKOFF", b="SCHOWALTER2009", density=(3.76, "CRC")),
    dict(name="SiC", aliases=["3C-SiC", "beta-SiC", "silicon-carbide"],
         title="silicon carbide, cubic (3C)", group="F -4 3 m", a=(4.3596, "MADELUNG"),
         sites=[("Si", "Si", 0, 0, 0, 0.18), ("C", "C", 0.25, 0.25, 0.25, 0.20)],
         positions="WYCKOFF", b="SCHOWALTER2009", density=(3.21, "MADELUNG")),
    dict(name="LiF", aliases=["lithium-fluoride"], title="lithium fluoride", group="F m -3 m",
         a=(4.0263, "JCPDS", "4-857"),
         sites=[("Li", "Li", 0, 0, 0, 0.95), ("F", "F", 0.5, 0.5, 0.5, 0.75)],
         positions="WYCKOFF", b="PENG1999", density=(2.640, "CRC")),
    dict(name="NaCl", aliases=["halite", "sodium-chloride", "rock-salt"],
         title="sodium chloride (halite)", group="F m -3 m", a=(5.6402, "JCPDS", "5-628"),
         sites=[("Na", "Na", 0, 0, 0, 1.6), ("Cl", "Cl", 0.5, 0.5, 0.5, 1.2)],
         positions="WYCKOFF", b="PENG1999", density=(2.165, "CRC")),
    dict(name="KCl", aliases=["sylvite", "potassium-chloride"],
         title="potassium chloride (sylvite)", group="F m -3 m", a=(6.2929, "JCPDS", "41-1476"),
         sites=[("K", "K", 0, 0, 0, 1.5), ("Cl", "Cl", 0.5, 0.5, 0.5, 1.4)],
         positions="WYCKOFF", b="PENG1999", density=(1.988, "CRC")),
    dict(name="MgO", aliases=["periclase", "magnesium-oxide", "magnesia"],
         title="magnesium oxide (periclase)", group="F m -3 m", a=(4.2112, "JCPDS", "45-946"),
         sites=[("Mg", "Mg", 0, 0, 0, 0.31), ("O", "O", 0.5, 0.5, 0.5, 0.34)],
         positions="WYCKOFF", b="PENG1999", density=(3.58, "CRC")),
    dict(name="CaF2", aliases=["fluorite", "calcium-fluoride"], title="calcium fluoride (fluorite)",
         group="F m -3 m", a=(5.4631, "JCPDS", "35-816"),
         sites=[("Ca", "Ca", 0, 0, 0, 0.48), ("F", "F", 0.25, 0.25, 0.25, 0.70)],
         positions="WYCKOFF", b="PENG1999", density=(3.18, "CRC")),
    dict(name="BaF2", aliases=["frankdicksonite", "barium-fluoride"], title="barium fluoride",
         group="F m -3 m", a=(6.2001, "JCPDS", "4-452"),
         sites=[("Ba", "Ba", 0, 0, 0, 0.65), ("F", "F", 0.25, 0.25, 0.25, 0.95)],
         positions="WYCKOFF", b="PENG1999", density=(4.893, "CRC")),
    dict(name="SrTiO3", aliases=["strontium-titanate"], title="strontium titanate (cubic perovskite)",
         group="P m -3 m", a=(3.9051, "JCPDS", "35-734"),
         sites=[("Sr", "Sr", 0, 0, 0, 0.55), ("Ti", "Ti", 0.5, 0.5, 0.5, 0.35),
                ("O", "O", 0, 0.5, 0.5, 0.60)],
         positions="WYCKOFF", b="PENG1999", density=(5.12, "CRC")),
    dict(name="Al2O3", aliases=["sapphire", "corundum", "alumina"],
         title="aluminium oxide (corundum, sapphire), hexagonal axes", group="R -3 c:H",
         a=(4.7588, "JCPDS", "46-1212"), c=(12.992, "JCPDS", "46-1212"),
         sites=[("Al", "Al", 0, 0, 0.35216, 0.19), ("O", "O", 0.30624, 0, 0.25, 0.24)],
         positions="LSF1982", b="LSF1982", density=(3.987, "CRC")),
    # P 32 2 1 (no. 154). The source puts Si at (x, 0, 0), its origin on a
    # two-fold axis; here z is shifted by +2/3 to the origin of International
    # Tables Vol. A, where Si is on 3a (x, 0, 2/3): Si-O 1.605 and 1.614 A.
    dict(name="SiO2", aliases=["quartz", "alpha-quartz", "silica"],
         title="silicon dioxide (alpha-quartz), space group P 32 2 1", group="P 32 2 1",
         a=(4.9160, "LPW1980"), c=(5.4054, "LPW1980"),
         sites=[("Si", "Si", 0.4697, 0, 2 / 3, 0.50),
                ("O", "O", 0.4135, 0.2669, 0.1191 + 2 / 3, 1.00)],
         positions="LPW1980", b="LPW1980", density=(2.648, "CRC")),
    dict(name="ZnO", aliases=["zincite", "zinc-oxide"], title="zinc oxide (zincite, wurtzite type)",
         group="P 63 m c", a=(3.2498, "JCPDS", "36-1451"), c=(5.2066, "JCPDS", "36-1451"),
         sites=[("Zn", "Zn", 1 / 3, 2 / 3, 0, 0.55), ("O", "O", 1 / 3, 2 / 3, 0.3819, 0.60)],
         positions="KE1989", b="KE1989", density=(5.675, "MADELUNG")),
    dict(name="GaN", aliases=["gallium-nitride"], title="gallium nitride (wurtzite type)",
         group="P 63 m c", a=(3.189, "VMR2001"), c=(5.185, "VMR2001"),
         sites=[("Ga", "Ga", 1 / 3, 2 / 3, 0, 0.30), ("N", "N", 1 / 3, 2 / 3, 0.377, 0.35)],
         positions="ST1977", b="PENG1999", density=(6.15, "CRC")),
    dict(name="AlN", aliases=["aluminium-nitride", "aluminum-nitride"],
         title="aluminium nitride (wurtzite type)", group="P 63 m c",
         a=(3.112, "VMR2001"), c=(4.982, "VMR2001"),
         sites=[("Al", "Al", 1 / 3, 2 / 3, 0, 0.25), ("N", "N", 1 / 3, 2 / 3, 0.382, 0.28)],
         positions="ST1977", b="PENG1999", density=(3.255, "CRC")),
    dict(name="TiO2", aliases=["rutile", "titanium-dioxide"], title="titanium dioxide (rutile)",
         group="P 42/m n m", a=(4.5933, "JCPDS", "21-1276"), c=(2.9592, "JCPDS", "21-1276"),
         sites=[("Ti", "Ti", 0, 0, 0, 0.42), ("O", "O", 0.30478, 0.30478, 0, 0.50)],
         positions="BURDETT1987", b="BURDETT1987", density=(4.25, "CRC")),
    dict(name="Cu", aliases=["copper"], title="copper", group="F m -3 m",
         a=(3.6147, "WYCKOFF"), sites=[("Cu", "Cu", 0, 0, 0, 0.55)],
         positions="WYCKOFF", b="PENG1996", density=(8.96, "CRC")),
    dict(name="Al", aliases=["aluminium", "aluminum"], title="aluminium", group="F m -3 m",
         a=(4.0494, "WYCKOFF"), sites=[("Al", "Al", 0, 0, 0, 0.85)],
         positions="WYCKOFF", b="PENG1996", density=(2.70, "CRC")),
    dict(name="Ni", aliases=["nickel"], title="nickel", group="F m -3 m",
         a=(3.5238, "WYCKOFF"), sites=[("Ni", "Ni", 0, 0, 0, 0.37)],
         positions="WYCKOFF", b="PENG1996", density=(8.908, "CRC")),
    dict(name="Au", aliases=["gold"], title="gold", group="F m -3 m",
         a=(4.0783, "WYCKOFF"), sites=[("Au", "Au", 0, 0, 0, 0.62)],
         positions="WYCKOFF", b="PENG1996", density=(19.30, "CRC")),
    dict(name="W", aliases=["tungsten", "wolfram"], title="tungsten", group="I m -3 m",
         a=(3.16522, "WYCKOFF"), sites=[("W", "W", 0, 0, 0, 0.16)],
         positions="WYCKOFF", b="PENG1996", density=(19.25, "CRC")),
    dict(name="Mo", aliases=["molybdenum"], title="molybdenum", group="I m -3 m",
         a=(3.1470, "WYCKOFF"), sites=[("Mo", "Mo", 0, 0, 0, 0.19)],
         positions="WYCKOFF", b="PENG1996", density=(10.28, "CRC")),
    dict(name="Be", aliases=["beryllium"], title="beryllium", group="P 63/m m c",
         a=(2.2856, "WYCKOFF"), c=(3.5832, "WYCKOFF"), sites=[("Be", "Be", 1 / 3, 2 / 3, 0.25, 0.40)],
         positions="WYCKOFF", b="PENG1996", density=(1.85, "CRC")),
    # Layers ABAB along c; 002 (d = 3.355 A) is the reflection of graphite optics.
    dict(name="graphite", aliases=["graphite-2H"], title="graphite (hexagonal, 2H)",
         group="P 63/m m c", a=(2.464, "TC1975"), c=(6.711, "TC1975"),
         sites=[("C1", "C", 0, 0, 0.25, 0.58), ("C2", "C", 1 / 3, 2 / 3, 0.25, 0.61)],
         positions="TC1975", b="TC1975", density=(2.26, "MOORE1973"),
         note=["Pyrolytic graphite is a mosaic crystal: the c axes of its blocks spread about",
               "the surface normal. Usual spreads (FWHM), as examples and no default: highly",
               "oriented pyrolytic graphite (HOPG) from about 0.4 deg (below 1 deg: IUPAC1995)",
               "to 3.5 deg for the coarser grades; highly annealed pyrolytic graphite (HAPG)",
               "about 0.1 deg (GRAPHITE2019). The spread is a property of the piece, not of",
               "graphite: give it with the mosaic crystal."],
         sources=["GRAPHITE2019", "IUPAC1995"]),
]


def cite(value):
    """The source text of a (number, key[, card]) pair."""
    key = value[1]
    return key + (f" {value[2]}" if len(value) > 2 else "")


def number(x):
    """A coordinate to ten decimals, so thirds stay thirds to rounding."""
    text = f"{x:.10f}".rstrip("0").rstrip(".")
    return text if text not in ("-0", "") else "0"


def cell_of(entry, group):
    a = entry["a"][0]
    c = entry.get("c", entry["a"])[0]
    system = group.crystal_system_str()
    gamma = 120 if system in ("hexagonal", "trigonal") else 90
    return a, a, c, 90, 90, gamma


def cif_text(entry):
    group = gemmi.find_spacegroup_by_name(entry["group"])
    assert group is not None, entry["group"]
    a, b, c, alpha, beta, gamma = cell_of(entry, group)
    # a and c of one entry come from one source, so one temperature holds for the cell.
    assert entry.get("c", entry["a"])[1] == entry["a"][1], entry["name"]
    cell_temperature = TEMPERATURES[entry["a"][1]]
    b_temperature = TEMPERATURES[entry["b"]]
    keys = sorted({entry["a"][1], entry.get("c", entry["a"])[1], entry["positions"], entry["b"],
                   entry["density"][1], *entry.get("sources", [])})
    lines = [
        f"# {entry['name']}: {entry['title']}, xtalyx crystal library.",
        "# Generated by data/make_crystals.py; do not edit by hand.",
        *[f"# {line}" for line in entry.get("note", [])],
        f"data_{entry['name']}",
        f"_chemical_name_common '{entry['title']}'",
        f"_cell_length_a {a}  # {cite(entry['a'])}",
        f"_cell_length_b {b}  # {cite(entry['a'])}",
        f"_cell_length_c {c}  # {cite(entry.get('c', entry['a']))}",
        f"_cell_angle_alpha {alpha}",
        f"_cell_angle_beta {beta}",
        f"_cell_angle_gamma {gamma}",
        f"_space_group_IT_number {group.number}",
        f"_space_group_name_H-M_alt '{group.xhm()}'",
        f"_space_group_name_Hall '{group.hall.strip()}'",
        f"_cell_measurement_temperature {cell_temperature[0]}  # K: {cell_temperature[1]}"
        f" ({entry['a'][1]})",
        f"_diffrn_ambient_temperature {b_temperature[0]}  # K, of B: {b_temperature[1]}"
        f" ({entry['b']})",
        f"_exptl_crystal_density_meas {entry['density'][0]}  # {cite(entry['density'])}",
        "_publ_section_references",
        ";",
    ]
    lines += [f"{key}: {SOURCES[key]}" for key in keys]
    # The Hall symbol gives the operations (gemmi's, for the symbol with its
    # setting); a reader needs neither to parse nor to search them.
    lines += [
        ";",
        "",
        f"# positions: {entry['positions']}; B (A^2, at _diffrn_ambient_temperature): {entry['b']}",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_occupancy",
        "_atom_site_B_iso_or_equiv",
    ]
    for label, element, x, y, z, biso in entry["sites"]:
        lines.append(f"{label} {element} {number(x)} {number(y)} {number(z)} 1 {biso}")
    return "\n".join(lines) + "\n"


def hill_formula(counts):
    """The cell content as the program writes it: Hill order (C, H, then
    alphabetical; all alphabetical without carbon), a count after each symbol
    but 1, fractions to four decimals."""
    order = (["C"] + (["H"] if "H" in counts else [])) if "C" in counts else []
    order += sorted(e for e in counts if e not in order)
    parts = []
    for element in order:
        n = counts[element]
        if abs(n - round(n)) < 1e-6:
            text = "" if round(n) == 1 else str(int(round(n)))
        else:
            text = f"{n:.4f}".rstrip("0")
        parts.append(element + text)
    return " ".join(parts)


def listing(path):
    """What `xtalyx crystals` shows of a crystal, read back from its CIF with
    gemmi, for the index: " | content | group | number | a b c alpha beta
    gamma | T" (the program computes the density from the content and the cell;
    T is the cell's temperature in K, without its uncertainty)."""
    st = gemmi.read_small_structure(path)
    counts = {}
    for site in st.get_all_unit_cell_sites():
        counts[site.element.name] = counts.get(site.element.name, 0) + site.occ
    group = st.find_spacegroup()
    c = st.cell
    cell = " ".join(f"{x:.10g}" for x in (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
    block = gemmi.cif.read_file(path).sole_block()
    temperature = block.find_value("_cell_measurement_temperature").split("(")[0]
    return f" | {hill_formula(counts)} | {group.xhm()} | {group.number} | {cell} | {temperature}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "crystals")
    os.makedirs(out, exist_ok=True)
    index = [
        "# The xtalyx crystal library: a crystal a line, its name (the file <name>.cif)",
        "# and the other names it goes by. Generated by data/make_crystals.py.",
    ]
    index.append("# After the names: the cell content, space group, its number, the cell and")
    index.append("# its temperature (K), as the CIF gives them, so that the listing of the")
    index.append("# library reads no CIF.")
    for entry in CRYSTALS:
        path = os.path.join(out, entry["name"] + ".cif")
        with open(path, "w", encoding="ascii") as f:
            f.write(cif_text(entry))
        index.append(" ".join([entry["name"]] + entry["aliases"]) + listing(path))
    with open(os.path.join(out, "index"), "w", encoding="ascii") as f:
        f.write("\n".join(index) + "\n")


if __name__ == "__main__":
    main()
