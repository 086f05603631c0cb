#pragma once

namespace tarvik::admin {

// Registers the screens of the administration commands with the main window's command
// catalogue (ScreenRegistry).
void registerScreens();

} // namespace tarvik::admin
