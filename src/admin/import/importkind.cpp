/*
 * A fixed table of the eight import kinds, searched by number. A sample folder is shared by the
 * whole process; it is the executable's folder until setSampleFolder gives another.
 */
#include "admin/import/importkind.h"

#include <QCoreApplication>

#include <array>

namespace tarvik::admin {

const ImportKind *ImportKind::byKind(int kind)
{
    // Built on the first call and kept for the program's life, so the returned pointers stay
    // valid. Kinds 10 to 13 share table, sample file and fields, and have command 0.
    static const std::array<ImportKind, 8> kinds = {{
        {1, QStringLiteral("t_goods"), QStringLiteral("sample1.xlsx"), 106, QStringLiteral("F_code"),
         QStringLiteral("F_name"), QStringLiteral("goodtype")},
        {2, QStringLiteral("Product"), QStringLiteral("sample2.xlsx"), 107, QStringLiteral("F_code"),
         QStringLiteral("F_name"), QStringLiteral("producttype")},
        {3, QStringLiteral("t_client"), QStringLiteral("sample3.xlsx"), 111, QStringLiteral("F_Code"),
         QStringLiteral("F_Name"), QString()},
        {4, QStringLiteral("t_client"), QStringLiteral("sample4.xlsx"), 112, QStringLiteral("F_Code"),
         QStringLiteral("F_Name"), QString()},
        {10, QStringLiteral("depotD"), QStringLiteral("sample10.xlsx"), 0, QStringLiteral("F_GoodCode"),
         QStringLiteral("F_GoodName"), QString()},
        {11, QStringLiteral("depotD"), QStringLiteral("sample10.xlsx"), 0, QStringLiteral("F_GoodCode"),
         QStringLiteral("F_GoodName"), QString()},
        {12, QStringLiteral("depotD"), QStringLiteral("sample10.xlsx"), 0, QStringLiteral("F_GoodCode"),
         QStringLiteral("F_GoodName"), QString()},
        {13, QStringLiteral("depotD"), QStringLiteral("sample10.xlsx"), 0, QStringLiteral("F_GoodCode"),
         QStringLiteral("F_GoodName"), QString()},
    }};
    // A linear search by number; a number not in the table gives nullptr.
    for (const ImportKind &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

namespace {
// A function-local static holding the folder set by setSampleFolder; while it is empty,
// sampleFolder gives the program folder, so setting an empty folder goes back to that default.
QString &sampleFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString sampleFolder()
{
    return sampleFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : sampleFolderOverride();
}

void setSampleFolder(const QString &folder)
{
    sampleFolderOverride() = folder;
}

} // namespace tarvik::admin
