#pragma once

#include "data/database.h"
#include "data/rowsource.h"
#include "data/sqlstatement.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <vector>

namespace tarvik {

// One term of an ORDER BY, on an output column of a statement.
struct OrderTerm {
    enum class As {
        Value, // as the engine orders the column (numbers, dates, codes of one spelling): indexes serve it
        Code,  // an item, partner or bill code without regard to letter case (the code key)
        Text,  // pinyin without regard to case (Database::textOrder), as the grids sort text
    };
    QString column;
    bool descending = false;
    As as = As::Value;
};

// A statement shown a page at a time: the rows, the order they come in, what makes a row unique
// and which columns the footers sum.
struct PagedQuery {
    SqlStatement statement;   // SELECT ... without ORDER BY
    QList<OrderTerm> order;   // the statement's own order
    // An output column unique in every row (a line's F_ID), or several that together are, written
    // with commas between ("F_lineID, F_productLineID"): they break ties, and a page is found
    // through them, so the sort of a far page carries only these columns. Empty: every column
    // breaks ties (rows alike in every column show the same whichever comes first), and every
    // page read sorts whole rows.
    QString key;
    QStringList sums;         // output columns whose sums over every row the footers show
    // A condition on the output columns that keeps only some of the rows ("F_amount <> 0"): a
    // filter on what is shown, applied without running the statement's work again.
    SqlStatement rowFilter;
};

// The rows of a statement, read from the database a page at a time as a grid shows them; only a
// few pages are held. The row count and the sums of the footer columns come from the database
// over the same statement; a page far from both ends is read from the nearer end (the order
// turned round), a sort is a new order in the database (text in pinyin order on both engines),
// and exports and printing read every row once through a cursor of the whole statement.
// The source is read only; its rows are those of the moment each page is read.
class PagedResult : public RowSource {
    Q_OBJECT
public:
    explicit PagedResult(QObject *parent = nullptr);
    ~PagedResult() override;

    // Reads the first page, the count and the sums. On failure the result stays as it was.
    Result<void> open(Database &db, const PagedQuery &query);
    void close();
    const PagedQuery &query() const { return m_query; }
    Database *database() const { return m_db; } // null until opened
    // Another filter on the shown rows (none: an empty statement); counts and sums again.
    Result<void> setRowFilter(const SqlStatement &filter);
    // Answers only from the pages it holds (blank rows otherwise) until released: the work
    // tables behind it are being rebuilt. It answers so too while its database is busy with a
    // statement in a wait (another window's query), and tells its views (refreshed) once free.
    void hold(bool held);
    // The pages a sort or a move of the current row shows are read at once, in a wait of the
    // database (Database::WaitScope) under a wait cursor, rather than when a grid paints them:
    // the windows go on repainting while a far page of a large result is sorted. `rowsShown`
    // tells how many rows the grid shows (64 without it): those either side of the row are read.
    void setReadsWait(bool wait, std::function<int()> rowsShown = {})
    {
        m_readsWait = wait;
        m_rowsShown = std::move(rowsShown);
    }

    int pageSize() const { return m_pageSize; }
    void setPageSize(int rows);
    int pageReads() const { return m_pageReads; } // statements that read a page (tests, benchmarks)

    bool isOpen() const override { return m_open; }
    int count() const override { return m_count; }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    int fieldIndex(const QString &name) const override;
    bool isNumericField(int field) const override { return m_numeric.contains(field); }
    QVariant value(int row, int field) const override;
    int current() const override { return m_current; }
    void setCurrent(int row) override;
    double sum(int field) const override;
    void sort(const QString &field, Qt::SortOrder order) override;
    QString sortField() const override { return m_sortField; }
    Qt::SortOrder sortOrder() const override { return m_sortOrder; }
    std::unique_ptr<RowCursor> cursor() const override;

    // The whole statement in its present order (exports and reports of other programs).
    SqlStatement orderedStatement() const;
    // The statements it sends: a page (`reversed`: the order turned round) and the count with the
    // sums (plan tests and benchmarks).
    SqlStatement pageStatement(int offset, int limit, bool reversed) const;
    SqlStatement countStatement() const;

signals:
    // A page could not be read (told once per open; the rows show blank).
    void failed(const Error &error);

private:
    struct Page {
        std::vector<QVector<QVariant>> rows;
        quint64 used = 0;
    };
    QString orderClause(const QList<OrderTerm> &terms, bool reversed, const QString &alias) const;
    QString termSql(const OrderTerm &term, bool reversed, const QString &alias) const;
    SqlStatement filtered(const QString &select, const QString &alias) const;
    Result<void> countAndSum();
    Result<std::vector<QVector<QVariant>>> readRows(int offset, int limit, bool reversed) const;
    const Page *page(int number) const;
    QList<OrderTerm> effectiveOrder() const;
    QStringList keyColumns() const;
    void readAround(int row);

    Database *m_db = nullptr;
    PagedQuery m_query;
    bool m_open = false;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> field
    QSet<int> m_numeric;
    QSet<int> m_text; // fields whose values are text (sorted by pinyin)
    int m_count = 0;
    QHash<int, double> m_sums; // field -> sum over every row
    int m_current = -1;
    QList<OrderTerm> m_sortTerms; // a title sort before the statement's own order
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_pageSize = 256;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    mutable int m_pageReads = 0;
    mutable bool m_failedTold = false;
    bool m_held = false;
    bool m_readsWait = false;
    std::function<int()> m_rowsShown;
    mutable bool m_refreshAsked = false;
};

} // namespace tarvik
