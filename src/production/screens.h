#pragma once

namespace tarvik::production {

// Registers the production screens with the main window's commands (ScreenRegistry): 301 the
// plan editor, 302 the launch list, 504 and 510 the material requirement lists.
void registerScreens();

} // namespace tarvik::production
