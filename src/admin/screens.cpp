#include "admin/screens.h"

#include "admin/desktop/desktopscreens.h"
#include "admin/import/importscreens.h"

namespace tarvik::admin {

void registerScreens()
{
    registerImportScreens();
    registerDesktopScreens();
}

} // namespace tarvik::admin
