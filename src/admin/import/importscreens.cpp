/*
 * Registers the four import kinds as screen commands and the bill editors' line importer. Each
 * opens TfrmExcelImport with its kind, and the line importer also passes its chooser target.
 */
#include "admin/import/importscreens.h"

#include "admin/import/tfrmexcelimport.h"
#include "data/forms.h"
#include "master/lineimporter.h"

namespace tarvik::admin {

void registerImportScreens()
{
    for (int kind : {1, 2, 3, 4})
        ScreenRegistry::setOpener(ImportKind::byKind(kind)->commandCode, [kind] { TfrmExcelImport::run(kind); });
    setLineImporter([](int kind, ChooserTarget &target) { TfrmExcelImport::run(kind, &target); });
}

} // namespace tarvik::admin
