#pragma once

#include <string>

#include "outcome/outcome.h"
#include "structure/structure.h"

namespace xtalyx {

// A structure from the first data block of a CIF that has a cell. B comes
// from _atom_site_U_iso_or_equiv (B = 8 pi^2 U) or _atom_site_B_iso_or_equiv,
// else from the _atom_site_aniso_U_ij as the isotropic equivalent, else it is
// 0 with a note. The space group comes from the listed operations, else the
// Hall symbol, else the Hermann-Mauguin symbol, else the number. Errors name
// the file and the item.
Outcome<Structure> readCifFile(const std::string& path);
// The same from the text of a file; `name` stands for the file in messages.
Outcome<Structure> readCifText(const std::string& text, const std::string& name);
// The same with the cell's atoms expanded or only counted (CellAtoms), the
// expansion weighed by the cost model first: a request beyond its limits is a
// refusal (StructureFailure::refused) before the atoms are made.
Outcome<Structure, StructureFailure> readCifFile(const std::string& path, CellAtoms atoms);
Outcome<Structure, StructureFailure> readCifText(const std::string& text, const std::string& name,
                                                 CellAtoms atoms);

} // namespace xtalyx
