#include "app/startup.h"

#include "admin/screens.h"
#include "bills/screens.h"
#include "master/screens.h"
#include "production/screens.h"
#include "reports/screens.h"

namespace tarvik::app {

// Each layer with screens registers the openers of its commands.
void registerLayerScreens()
{
    tarvik::master::registerScreens();
    tarvik::bills::registerScreens();
    tarvik::production::registerScreens();
    tarvik::reports::registerScreens();
    tarvik::admin::registerScreens();
}

} // namespace tarvik::app
