#pragma once

#include <functional>

namespace tarvik {

class ChooserTarget;

// "Excel导入" of the bill editors: the spreadsheet import belongs to the administration layer,
// above the editors, which registers it here at start. It runs modally for an import kind (10 to
// 13) and appends the lines it reads to the target, the bill being edited.
using LineImporter = std::function<void(int importKind, ChooserTarget &target)>;
void setLineImporter(LineImporter importer);
bool hasLineImporter();
// Runs the registered import; false when none is registered.
bool runLineImporter(int importKind, ChooserTarget &target);

} // namespace tarvik
