/*
 * Binds command numbers to openers: 301 opens the plan editor and also opens a plan by number and
 * date, 302 the launch list, and 504 and 510 each open one requirement window as a child form,
 * then place it.
 */
#include "production/screens.h"

#include "data/forms.h"
#include "production/launchwindows.h"
#include "production/planeditor.h"
#include "production/requirementwindows.h"

namespace tarvik::production {

void registerScreens()
{
    ScreenRegistry::setOpener(301, [] { showPlanEditor(); });
    // The plan query opens a plan in its own modal plan editor.
    ScreenRegistry::setDocumentOpener(301, [](const QString &number, const QDate &date) {
        execPlanInEditor(number, date);
    });
    ScreenRegistry::setOpener(302, [] { showLaunchList(); });
    ScreenRegistry::setOpener(504, [] { SetFormPlacement(ShowChildForm<TfrmGoodXuQiuList>(), 1); });
    ScreenRegistry::setOpener(510, [] { SetFormPlacement(ShowChildForm<TfrmProductXuQiuList>(), 1); });
}

} // namespace tarvik::production
