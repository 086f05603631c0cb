/*
 * Binds six administration command codes to openers in ScreenRegistry. Each opener builds its
 * window on the stack and runs it modally, so the window lasts for one use only.
 */
#include "admin/screens.h"

#include "admin/backup/frmdataback.h"
#include "admin/backup/frmdataclear.h"
#include "admin/operators/frmmodpass.h"
#include "admin/operators/frmopergl.h"
#include "admin/options/frmsysinfogl.h"
#include "admin/options/frmuserinfo.h"
#include "data/forms.h"
#include "data/prompts.h"

namespace tarvik::admin {

namespace {

// A settings window: created for one use, placed (mode 1) and shown modally.
template <typename T>
void showModal()
{
    T form;
    SetFormPlacement(&form, 1);
    prompts().execDialog(form);
}

} // namespace

// Codes 108 and 109 get no opener here, because the main window handles them itself.
void registerScreens()
{
    ScreenRegistry::setOpener(101, [] { showModal<TFrmUserInfo>(); });
    ScreenRegistry::setOpener(102, [] { showModal<TfrmModPass>(); });
    ScreenRegistry::setOpener(103, [] { showModal<TFrmOperGl>(); });
    ScreenRegistry::setOpener(104, [] { showModal<TFrmDataBack>(); });
    ScreenRegistry::setOpener(105, [] { showModal<TFrmDataClear>(); });
    ScreenRegistry::setOpener(110, [] { showModal<TfrmSysInfoGl>(); });
}

} // namespace tarvik::admin
