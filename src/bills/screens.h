#pragma once

namespace tarvik::bills {

// Registers the bill editors with the main window's command catalogue
// (ScreenRegistry): 303 raw material receipt, 304 raw material issue.
void registerScreens();

} // namespace tarvik::bills
