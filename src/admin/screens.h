#pragma once

namespace tarvik::admin {

// Registers the screens of the administration commands with the main window's command
// catalogue (ScreenRegistry): company information (101), password change (102), operators and
// roles (103), backup and restore (104), clearing (105), current configuration (110), the
// spreadsheet imports (106, 107, 111, 112 and the bill editors' "Excel导入") and the desktop.
void registerScreens();

} // namespace tarvik::admin
