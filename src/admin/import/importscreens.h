#pragma once

namespace tarvik::admin {

// The spreadsheet import's commands (106, 107, 111, 112) and "Excel导入" of the bill editors.
void registerImportScreens();

} // namespace tarvik::admin
