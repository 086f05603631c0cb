#include "production/screens.h"

#include "data/forms.h"
#include "production/planeditor.h"

namespace tarvik::production {

void registerScreens()
{
    ScreenRegistry::setOpener(301, [] { showPlanEditor(); });
}

} // namespace tarvik::production
