#include "bills/screens.h"

#include "bills/billeditor.h"
#include "data/forms.h"

namespace tarvik::bills {

void registerScreens()
{
    for (const BillKind &kind : BillKind::all()) {
        const int flag = kind.flag;
        // Only kinds whose editor exists get a command; the others stay without a screen.
        if (flag != 1 && flag != -1)
            continue;
        ScreenRegistry::setOpener(kind.commandCode, [flag] {
            if (BillEditor *e = showBillEditor(flag))
                SetFormPlacement(e, 1);
        });
    }
}

} // namespace tarvik::bills
