#include "production/screens.h"

#include "data/forms.h"
#include "production/launchwindows.h"
#include "production/planeditor.h"

namespace tarvik::production {

void registerScreens()
{
    ScreenRegistry::setOpener(301, [] { showPlanEditor(); });
    ScreenRegistry::setOpener(302, [] { showLaunchList(); });
}

} // namespace tarvik::production
