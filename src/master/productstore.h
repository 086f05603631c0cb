#pragma once

#include "data/database.h"
#include "data/result.h"
#include "data/sqlstatement.h"

#include <QString>
#include <QStringList>

namespace tarvik {

class RowSet;

// One finished product as the editor shows it.
struct ProductRecord {
    qint64 id = 0;
    QString code;
    QString pyCode;
    QString name;
    QString type; // category path of the producttype tree
    QString spec;
    QString unit;
    double amount = 0; // opening quantity
    double price = 0;
    double totalPrice = 0;
    double price1 = 0;
    double price2 = 0;
    double deptUp = 0;
    double deptDown = 0;
    QString memo;
    bool flag = false; // 停用

    static ProductRecord fromRow(const RowSet &set, int row);
};

// Query types of the list window's search bar, in the order of its combo box.
enum class ProductQueryType { PYcode = 0, Code = 1, Name = 2, Spec = 3 };

struct ProductFilter {
    int queryType = int(ProductQueryType::PYcode);
    QString text;
    QString categoryPath; // empty: the root, no category condition
    bool includeStopped = false;
};

// The chooser's search boxes.
struct ProductChooserFilter {
    QString code; // prefix
    QString name; // contains
    QString spec; // prefix
    QString categoryPath;
};

enum class ProductEditMode { New, Change, Copy };

// Products and their bills of materials. Every value is bound; search texts
// are matched as typed (quotes, % and \ included).
class ProductStore {
public:
    explicit ProductStore(Database &db) : m_db(db) {}

    // The list window's statement (ordered by F_ID).
    Result<void> search(RowSet &products, const ProductFilter &filter);

    // BOM lines of one product, ordered by material code.
    Result<void> openBom(RowSet &lines, const QString &productCode);
    // An empty line set with the columns of ProductDetail: a new BOM starts empty.
    static void openEmptyBom(RowSet &lines);
    // Copy mode: every line of `from` that names a material becomes a new line of `to`.
    static void copyBomLines(const RowSet &from, RowSet &to);
    // F_totalprice = F_amount x F_price of one line.
    static void recomputeLineTotal(RowSet &lines, int row);

    // Why a save is refused ("当前产品编号不能为空！", "产品编号重复，请重新输入！"), or empty when it may go ahead.
    Result<QString> refusal(ProductEditMode mode, const ProductRecord &record);
    // Writes the BOM lines and the header in one transaction; in change mode also
    // refreshes the copies in launches and product bill lines. Lines without a
    // material code are dropped first. Returns the product's F_ID.
    Result<qint64> save(ProductEditMode mode, const ProductRecord &record, RowSet &lines);
    // Removes the product and its BOM lines in one transaction.
    Result<void> remove(const QString &code);

    // The BOM lines of every product the filter lists (the detail list report).
    Result<void> bomLinesOf(RowSet &lines, const ProductFilter &filter);
    // Sets the category of each product; returns how many were changed.
    int changeCategory(const QList<QVariant> &ids, const QString &path);

    // Chooser: active products (pick mode).
    static SqlStatement pickStatement();
    Result<void> pickList(RowSet &products);
    // Chooser: products not listed in tempCode, by its search boxes (stopped ones included).
    SqlStatement chooserStatement(const ProductChooserFilter &filter) const;
    Result<void> chooserSearch(RowSet &products, const ProductChooserFilter &filter);

    static QString bomSql();

private:
    // The WHERE part of the list's statement.
    QString whereOf(const ProductFilter &filter, QVariantList &params);
    Database &m_db;
};

} // namespace tarvik
