#include "reports/querydescription.h"

#include "data/rowsource.h"
#include "master/categorytree.h"

#include <cmath>

namespace tarvik::reports {

// ------------------------------------------------------------------ values

void FilterValues::set(const QString &name, const QVariant &value)
{
    m_values.insert(name.toLower(), value);
}

QVariant FilterValues::value(const QString &name) const
{
    return m_values.value(name.toLower());
}

QString FilterValues::text(const QString &name) const
{
    return value(name).toString().trimmed();
}

QDate FilterValues::date(const QString &name) const
{
    const QVariant v = value(name);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
}

bool FilterValues::ticked(const QString &name) const
{
    return value(name).toBool();
}

int FilterValues::choice(const QString &name) const
{
    return value(name).toInt();
}

bool FilterValues::has(const QString &name) const
{
    return m_values.contains(name.toLower());
}

// ------------------------------------------------------------------ pieces

namespace {

SqlStatement matchPiece(Database &db, const QString &column, FilterMatch match, const QString &text)
{
    if (text.isEmpty())
        return {};
    switch (match) {
    case FilterMatch::Prefix:
        return {QStringLiteral(" AND ") + db.likeClause(column), {Database::likePattern(text, Database::Match::Prefix)}};
    case FilterMatch::Contains:
        return {QStringLiteral(" AND ") + db.likeClause(column), {Database::likePattern(text, Database::Match::Contains)}};
    case FilterMatch::Code:
        return {QStringLiteral(" AND ") + db.codePrefixClause(column), Database::codePrefixBounds(text)};
    case FilterMatch::Category: {
        const SqlStatement c = categoryFilter(db, column, categoryPathFromText(text));
        if (c.isEmpty())
            return {};
        return {QStringLiteral(" AND ") + c.sql, c.params};
    }
    }
    return {};
}

FilterDef::Piece textPiece(const QString &name, const QString &column, FilterMatch match)
{
    return [name, column, match](const FilterValues &v, Database &db) { return matchPiece(db, column, match, v.text(name)); };
}

} // namespace

FilterDef dateFilter(const QString &name, const QString &caption, const QString &column, bool from)
{
    FilterDef f;
    f.name = name;
    f.caption = caption;
    f.kind = FilterKind::Date;
    f.dateFrom = from;
    f.pieces.insert(QString(), [name, column, from](const FilterValues &v, Database &) -> SqlStatement {
        const QDate d = v.date(name);
        if (!d.isValid())
            return {};
        return {QStringLiteral(" AND %1 %2 ?").arg(column, from ? QStringLiteral(">=") : QStringLiteral("<=")), {d}};
    });
    return f;
}

FilterDef textFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match)
{
    FilterDef f;
    f.name = name;
    f.caption = caption;
    f.kind = FilterKind::Text;
    f.pieces.insert(QString(), textPiece(name, column, match));
    return f;
}

FilterDef listFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match,
                     const QString &listType, bool onEntry)
{
    FilterDef f = textFilter(name, caption, column, match);
    f.kind = FilterKind::List;
    f.listType = listType;
    f.listOnEntry = onEntry;
    return f;
}

FilterDef chooserFilter(const QString &name, const QString &caption, const QString &column, FilterMatch match,
                        ChooserKind chooser)
{
    FilterDef f = textFilter(name, caption, column, match);
    f.kind = FilterKind::Chooser;
    f.chooser = chooser;
    return f;
}

FilterDef radioFilter(const QString &name, const QString &caption, const QStringList &options,
                      const QList<SqlStatement> &pieces)
{
    FilterDef f;
    f.name = name;
    f.caption = caption;
    f.kind = FilterKind::Radio;
    f.options = options;
    f.pieces.insert(QString(), [name, pieces](const FilterValues &v, Database &) {
        const int i = v.choice(name);
        return i >= 0 && i < pieces.size() ? pieces[i] : SqlStatement{};
    });
    return f;
}

FilterDef approvalFilter(const QString &column)
{
    return radioFilter(QStringLiteral("RadioGroup1"), QStringLiteral("审核状态"),
                       {QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")},
                       {SqlStatement{}, SqlStatement{QStringLiteral(" AND %1 = ?").arg(column), {true}},
                        SqlStatement{QStringLiteral(" AND %1 = ?").arg(column), {false}}});
}

const QString kAllSubTypes = QStringLiteral("==全部==");

FilterDef subTypeFilter(const QString &name, const QString &column, const QStringList &designed,
                        const QString &directionRadio, const QStringList &listPerChoice)
{
    FilterDef f;
    f.name = name;
    f.caption = QStringLiteral("单据类型：");
    f.kind = FilterKind::SubType;
    f.options = designed;
    f.dependsOn = directionRadio;
    f.dependentLists = listPerChoice;
    f.pieces.insert(QString(), [name, column](const FilterValues &v, Database &db) {
        const QString text = v.text(name);
        // "==全部==" clears the filter rather than matching no bill.
        if (text == kAllSubTypes)
            return SqlStatement{};
        return matchPiece(db, column, FilterMatch::Prefix, text);
    });
    return f;
}

FilterDef rowCheckFilter(const QString &name, const QString &caption, bool ticked, const SqlStatement &condition)
{
    FilterDef f;
    f.name = name;
    f.caption = caption;
    f.kind = FilterKind::Check;
    f.pieces.insert(QStringLiteral("rows"), [name, ticked, condition](const FilterValues &v, Database &) {
        if (v.ticked(name) != ticked)
            return SqlStatement{};
        SqlStatement piece{QStringLiteral(" AND ")};
        return piece.add(condition);
    });
    return f;
}

FilterDef &alsoIn(FilterDef &filter, const QString &statement, const QString &column, FilterMatch match)
{
    if (filter.kind == FilterKind::Date) {
        filter.pieces.insert(statement, dateFilter(filter.name, filter.caption, column, filter.dateFrom).pieces.value(QString()));
    } else {
        filter.pieces.insert(statement, textPiece(filter.name, column, match));
    }
    return filter;
}

SqlStatement QueryInput::pieces(const QString &statement) const
{
    SqlStatement out;
    SqlStatement group;
    for (const FilterDef &f : description.filters) {
        const auto piece = f.pieces.value(statement);
        if (!piece)
            continue;
        const SqlStatement p = piece(values, db);
        if (p.isEmpty())
            continue;
        if (f.lineGroup && statement.isEmpty())
            group.add(p);
        else
            out.add(p);
    }
    if (statement.isEmpty() && !description.lineGroupHead.isEmpty() && (!group.isEmpty() || description.lineGroupAlways)) {
        out.add(description.lineGroupHead);
        out.add(group);
        out.add(QStringLiteral(")"));
    }
    return out;
}

// ------------------------------------------------------------------ drawing

RowStyle negativeRows(const QString &field)
{
    return [field](const RowSource &rows, int row) {
        // Halves go to the even whole number (the default rounding of the processor).
        const double amount = std::nearbyint(rows.valueOf(row, field).toDouble());
        return amount < 0 ? CellStyle::redOnButtonFace() : CellStyle();
    };
}

RowStyle bandedRows()
{
    return [](const RowSource &, int row) {
        CellStyle s;
        if (row % 2 == 1) // the second, fourth, ... row: an even record number
            s.background = QColor(255, 227, 200);
        return s;
    };
}

// ------------------------------------------------------------------ descriptions

const FilterDef *QueryDescription::filter(const QString &name) const
{
    for (const FilterDef &f : filters)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

std::function<PagedQuery(const QueryInput &)> directQuery(const QString &select, const QList<OrderTerm> &order,
                                                           const QString &key, const QStringList &sums)
{
    return [select, order, key, sums](const QueryInput &in) {
        PagedQuery q;
        q.statement.add(select);
        q.statement.add(in.pieces());
        q.order = order;
        q.key = key;
        q.sums = sums;
        return q;
    };
}

} // namespace tarvik::reports
