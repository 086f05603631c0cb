#pragma once

namespace tarvik::bills {

// Registers the eight bill editors with the main window's command catalogue
// (ScreenRegistry): 303 to 310, each the command of its kind (BillKind::commandCode).
void registerScreens();

} // namespace tarvik::bills
