#pragma once

#include "data/database.h"
#include "data/result.h"
#include "data/sqlstatement.h"

#include <QString>

#include <optional>

namespace tarvik {
class RowSet;
}

namespace tarvik::production {

// Which materials a requirement query lists.
struct RequirementFilter {
    // Material window: the material's code (prefix), name (part) and category path (prefix),
    // applied to every source row's own texts.
    QString code, name, type;
    // Product window: only the materials of executing launches of these products (code exactly,
    // name in part, category path as prefix); the amounts still come from every executing launch.
    QString productCode, productName, productType;
};

// The material requirements of running production, without widgets, for both requirement windows.
// Per material (grouped by code and its four texts as the sources spell them):
//   requirement = Σ over launches in state 1 ("执行") of BOM quantity × launched quantity;
//   stock = opening quantity (materials not stopped) + every raw-material bill's lines, approved or not;
//   requisitioned = requisitions less returns whose plan number is not that of a completed launch
//                   (a requisition without a plan number, empty or absent alike, always counts);
//   shortage = requirement − stock − requisitioned; only positive shortages are kept.
// The result is written to the connection's own work table tempXQgood in one transaction: another
// planner's query never touches it, and a failing step leaves the previous result as it was.
class RequirementsQuery {
public:
    explicit RequirementsQuery(Database &db) : m_db(db) {}

    // How the raw-material bill lines are reached. Through the lines' item index when the needed
    // materials have few lines; bill by bill (each bill's lines lie together in the file) when they
    // hold a large share of all lines, where looking each line up by its item would visit the same
    // pages of lines again and again (twice the time on a million lines, 200 launches executing).
    enum class LineRoute { ByMaterial, ByBill };
    // The route for a filter: from the number of lines of the needed materials (counted in the item
    // index alone) against the number of lines. PostgreSQL chooses by its own statistics.
    Result<LineRoute> lineRoute(const RequirementFilter &filter) const;

    // Writes the result (`route`: as lineRoute() chooses when not given).
    Result<void> run(const RequirementFilter &filter, std::optional<LineRoute> route = {});
    // The grouped statement run() writes to tempXQgood (the benchmark times it bare).
    SqlStatement statement(const RequirementFilter &filter, LineRoute route = LineRoute::ByMaterial) const;

    // The result: every short material in code order.
    Result<void> openResult(RowSet &rows);
    // The short materials of one product's bill of materials (product window's lower list).
    Result<void> openProductMaterials(const QString &productCode, RowSet &rows);
    // The executing launches whose product needs a material (material window's lower list).
    Result<void> openLaunchesNeeding(const QString &materialCode, RowSet &rows);
    // The executing launches (product window's upper list): product code prefix, name and
    // category path as in the filter, and a part of the plan number.
    Result<void> openExecutingLaunches(const RequirementFilter &filter, const QString &planCode, RowSet &rows);

    // Every (material, executing launch) pair of the result: the detail of the material window's
    // detailed print, linked by F_XQcode (the material) to the result's F_code.
    Result<void> openAllLaunchesNeeding(RowSet &rows);
    // Every short material of every product: the detail of the product window's prints, linked by
    // F_product to the launches' F_code.
    Result<void> openAllProductMaterials(RowSet &rows);

    // The lines "补料" puts on a raw material receipt: every material of `materials` with a positive
    // shortage, that quantity, and the price of the material's newest receipt (LastGoodPrice).
    Result<QList<QVariantMap>> supplementLines(const RowSet &materials);

private:
    // The codes of the materials to list (a sub-select).
    SqlStatement neededMaterials(const RequirementFilter &filter) const;

    Database &m_db;
};

} // namespace tarvik::production
