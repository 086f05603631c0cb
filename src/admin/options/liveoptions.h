#pragma once

#include "data/session.h"

namespace tarvik::admin {

// The options take effect at once in the running program: systemOptions() holds `after` with
// its display formats rebuilt, and the grids already open take what changed: a number column
// showing the old picture of its kind shows the new one, and a custom column whose caption or
// visibility changed follows the new setting (the others keep what their window gave them).
void applyOptions(SystemOptions after);

} // namespace tarvik::admin
