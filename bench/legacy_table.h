#pragma once

#include <string>

#include "commands/table.h"

namespace legacy {

// The table, CSV and JSON text as the program wrote it before (for the
// benchmark's baseline).
std::string renderTable(const xtalyx::ResultTable& table, xtalyx::OutputFormat format);

} // namespace legacy
