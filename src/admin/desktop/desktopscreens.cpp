/*
 * Registers ScreenRegistry openers: the desktop screen opens the picture-button desktop, and the
 * about screen shows the modal about box.
 */
#include "admin/desktop/desktopscreens.h"

#include "admin/desktop/tfrmaboutinfo.h"
#include "admin/desktop/tfrmbtnimage.h"
#include "data/forms.h"

namespace tarvik::admin {

void registerDesktopScreens()
{
    ScreenRegistry::setOpener(kScreenDesktop, [] { TFrmBtnImage::open(); });
    ScreenRegistry::setOpener(kScreenAbout, [] { TfrmAboutInfo::showModal(); });
}

} // namespace tarvik::admin
