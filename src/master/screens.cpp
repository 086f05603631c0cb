#include "master/screens.h"

#include "data/forms.h"
#include "master/clt/frmcltman.h"
#include "master/frmtreecodeman.h"
#include "master/product/frmproductgl.h"

namespace tarvik::master {

void registerScreens()
{
    // One line per command.
    ScreenRegistry::setOpener(203, [] { TFrmTreeCodeMan::maintain(false); });
    ScreenRegistry::setOpener(204, [] { TFrmTreeCodeMan::maintain(true); });
    ScreenRegistry::setOpener(202, [] { TFrmProductGL::open(); });
    ScreenRegistry::setOpener(206, [] { TfrmCltMan::open(PartnerKind::Customer); });
    ScreenRegistry::setOpener(207, [] { TfrmCltMan::open(PartnerKind::Supplier); });
}

} // namespace tarvik::master
