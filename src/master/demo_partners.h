#pragma once

#include "data/database.h"

namespace tarvik::master {

// Demo data of products and partners, written through their store classes:
// a dozen finished products of the fan factory with bills of materials over
// the demo raw materials (looked up by their short codes), and customers and
// suppliers, some stopped. Runs after the materials demo; refused when the
// database already holds products or partners.
Result<void> fillPartnersDemo(Database &db);

} // namespace tarvik::master
