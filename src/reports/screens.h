#pragma once

namespace tarvik::reports {

// Registers the query screens with the main window's command catalogue (ScreenRegistry):
// 402, 404, 406, 412, 501, 502, 503, 505, 508, 509.
void registerScreens();

} // namespace tarvik::reports
