#pragma once

// The bill kinds are data of the data layer (the stock formula reads which kinds move each store);
// the bill layer knows them by these names as well.
#include "data/billkind.h"

namespace tarvik::bills {
using tarvik::BillGroup;
using tarvik::BillKind;
using tarvik::LaunchEffect;
using tarvik::NotePlace;
} // namespace tarvik::bills
