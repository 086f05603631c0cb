/*
 * Keeps one registered import in a function-local static: setting replaces it, and running it
 * returns false when none is set.
 */
#include "master/lineimporter.h"

namespace tarvik {

namespace {

LineImporter &importer()
{
    static LineImporter registered;
    return registered;
}

} // namespace

void setLineImporter(LineImporter fn)
{
    importer() = std::move(fn);
}

bool hasLineImporter()
{
    return bool(importer());
}

bool runLineImporter(int importKind, ChooserTarget &target)
{
    if (!importer())
        return false;
    importer()(importKind, target);
    return true;
}

} // namespace tarvik
