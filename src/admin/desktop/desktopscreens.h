#pragma once

namespace tarvik::admin {

// The picture-button desktop ("导航图", the main window's first show) and the about box.
void registerDesktopScreens();

} // namespace tarvik::admin
