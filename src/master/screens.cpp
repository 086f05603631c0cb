/*
 * Binds command numbers to openers in ScreenRegistry, one lambda each; a window is only built when
 * its command runs.
 */
#include "master/screens.h"

#include "data/forms.h"
#include "data/prompts.h"
#include "master/clt/frmcltman.h"
#include "master/frmcodeman.h"
#include "master/frmgoodgl.h"
#include "master/frmtreecodeman.h"
#include "master/product/frmproductgl.h"

namespace tarvik::master {

void registerScreens()
{
    // One line per command.
    ScreenRegistry::setOpener(201, [] { ShowChildForm<TFrmGoodGl>(); });
    ScreenRegistry::setOpener(203, [] { TFrmTreeCodeMan::maintain(false); });
    ScreenRegistry::setOpener(204, [] { TFrmTreeCodeMan::maintain(true); });
    // Command 205 runs its form as a modal dialog on the stack, placed by SetFormPlacement before
    // it is shown.
    ScreenRegistry::setOpener(205, [] {
        TFrmCodeMan form;
        SetFormPlacement(&form, 1);
        prompts().execDialog(form);
    });
    ScreenRegistry::setOpener(202, [] { TFrmProductGL::open(); });
    ScreenRegistry::setOpener(206, [] { TfrmCltMan::open(PartnerKind::Customer); });
    ScreenRegistry::setOpener(207, [] { TfrmCltMan::open(PartnerKind::Supplier); });
}

} // namespace tarvik::master
