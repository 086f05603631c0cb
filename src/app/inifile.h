#pragma once

// IniFile lives in the data layer, so every layer can keep its settings in config.ini.
#include "data/inifile.h"

namespace tarvik::app {
using tarvik::IniFile;
} // namespace tarvik::app
