#pragma once

#include "data/database.h"
#include "data/result.h"
#include "data/sqlstatement.h"

#include <QString>
#include <QStringList>

namespace tarvik {

class RowSet;

// t_client.F_operFlag: the two kinds of partner.
enum class PartnerKind { Supplier = 0, Customer = 1 };

// What the left list of the partner windows lists (cbbListType).
enum class PartnerListType { Salesman = 0, Type = 1 };

// Query types of the list window's search bar ("编  号", "名  称", "联系人", "地  址", "备  注").
enum class PartnerQueryType { Code = 0, Name = 1, LinkMan = 2, Address = 3, Memo = 4 };

// The left list's selection: a salesman or a partner type; empty for "全部".
struct PartnerListFilter {
    PartnerListType listType = PartnerListType::Salesman;
    QString value;
};

struct PartnerFilter {
    int queryType = int(PartnerQueryType::Code);
    QString text;
    bool includeStopped = false;
    PartnerListFilter list;
};

struct PartnerChooserFilter {
    QString code;  // contains
    QString name;  // contains
    QString phone; // contains
    PartnerListFilter list;
};

struct PartnerRecord {
    qint64 id = 0;
    QString code, name, type, empName, linkMan, phone, handPhone, fax, address, postcode, bank, account, rateCode,
        homepage, email, enrol, mem;
    bool useFlag = false; // 停用

    static PartnerRecord fromRow(const RowSet &set, int row);
};

enum class PartnerEditMode { New, Change };

// Customers and suppliers. Codes are unique within one kind only.
class PartnerStore {
public:
    explicit PartnerStore(Database &db) : m_db(db) {}

    Result<void> search(RowSet &partners, PartnerKind kind, const PartnerFilter &filter);
    // The chooser never offers stopped partners.
    SqlStatement chooserStatement(PartnerKind kind, const PartnerChooserFilter &filter) const;
    Result<void> chooserSearch(RowSet &partners, PartnerKind kind, const PartnerChooserFilter &filter);
    // Names of the left list: salesmen, or the partner types of the kind.
    Result<QStringList> listNames(PartnerKind kind, PartnerListType listType);
    // Items of the editor's type box (clttype / suptype) and salesman box.
    static QString typeListSql(PartnerKind kind);
    static QString salesmanListSql();

    // Why a save is refused (empty code, code taken within the kind), or empty.
    Result<QString> refusal(PartnerKind kind, PartnerEditMode mode, const PartnerRecord &record);
    // Code and kind are written once, at insert. Returns the partner's F_ID.
    Result<qint64> save(PartnerKind kind, PartnerEditMode mode, const PartnerRecord &record);
    Result<void> remove(qint64 id);

private:
    void addListFilter(QString &sql, QVariantList &params, const PartnerListFilter &list) const;
    Database &m_db;
};

} // namespace tarvik
