#pragma once

namespace tarvik::admin {

// Registers the screens of the administration commands with the main window's command
// catalogue (ScreenRegistry): company information (101), password change (102), operators and
// roles (103), backup and restore (104), clearing (105), current configuration (110).
void registerScreens();

} // namespace tarvik::admin
