/*
 * Builds the filter definitions of query screens and turns the values a user set into SQL pieces.
 * Each FilterDef holds pieces keyed by statement name. A piece is a closure over a control name
 * and column. It reads FilterValues when called and returns an " AND ..." fragment with bound
 * parameters, or an empty statement that adds nothing. QueryInput::pieces walks a description's
 * filters in order and joins the pieces of one statement, gathering the line-group ones into a
 * sub-query for the screen's own statement. Row-style functions and directQuery, which appends the
 * main pieces to a fixed select, complete it.
 */
#include "reports/querydescription.h"

#include "data/rowsource.h"
#include "master/categorytree.h"

#include <cmath>

namespace tarvik::reports {

// ------------------------------------------------------------------ values

void FilterValues::set(const QString &name, const QVariant &value)
{
    // Names are stored lower-cased and looked up lower-cased in value and has, so "dtpFromDate"
    // and "DTPFROMDATE" are one entry; a second set replaces the first.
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
    // A QDate value is used as it is. Any other value is read as trimmed yyyy-MM-dd text; anything
    // else, an unset name included, gives an invalid date, which dateFilter takes as an unticked
    // picker.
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
    // toInt gives 0 for an unset name or for text that is not a number, so such a radio group
    // reads as its first choice.
    return value(name).toInt();
}

bool FilterValues::has(const QString &name) const
{
    return m_values.contains(name.toLower());
}

// ------------------------------------------------------------------ pieces

namespace {

// The codes of a column that begin with `prefix` without regard to letter case. The lines keep
// their items' codes under a plain (case-sensitive) index; SQLite can walk it only for a range
// of one spelling, so a prefix of a few letters becomes a range per spelling of its letters
// ("yl0" = YL0, Yl0, yL0, yl0): a search of the index instead of reading all of it (186 ms on a
// million lines, 0.1 ms this way). Prefixes of more letters, and PostgreSQL (whose column
// collation need not order by code point), take the caseless code key.
SqlStatement codePrefixPiece(Database &db, const QString &column, const QString &prefix)
{
    // Up to five letters give at most 32 ranges (64 bound values); a sixth letter takes the
    // caseless key instead.
    constexpr int kMostLetters = 5;
    QList<qsizetype> letters;
    // Only ASCII letters have two spellings; digits, punctuation and other characters stay as
    // given and do not multiply the ranges.
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (const QChar c = prefix.at(i); (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            letters << i;
    if (!db.isSqlite() || letters.size() > kMostLetters)
        return {QStringLiteral(" AND ") + db.codePrefixClause(column), Database::codePrefixBounds(prefix)};
    const QVariantList folded = Database::codePrefixBounds(prefix); // lower-case bound and its end
    const QString low = folded.value(0).toString(), high = folded.value(1).toString();
    QStringList ranges;
    QVariantList params;
    // Each bit of `spelling` picks whether one letter is upper-case. For "a1b" the letters sit at
    // 0 and 2, giving four ranges: the first is "a1b" to "a1c" and the last is "A1B" to "A1C".
    for (int spelling = 0; spelling < (1 << letters.size()); ++spelling) {
        QString from = low, to = high;
        for (int bit = 0; bit < letters.size(); ++bit) {
            if (!(spelling & (1 << bit)))
                continue;
            const qsizetype at = letters[bit];
            from[at] = from.at(at).toUpper();
            // The end bound differs from the prefix only in its last character, raised by one.
            to[at] = at + 1 == prefix.size() ? QChar(from.at(at).unicode() + 1) : from.at(at);
        }
        ranges << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
        params << from << to;
    }
    // The ranges are ORed inside one parenthesised piece, so they chain after the other " AND "
    // pieces as a single condition.
    return {QStringLiteral(" AND (") + ranges.join(QStringLiteral(" OR ")) + QLatin1Char(')'), params};
}

SqlStatement matchPiece(Database &db, const QString &column, FilterMatch match, const QString &text)
{
    // Blank text adds nothing, so an empty box never narrows the query.
    if (text.isEmpty())
        return {};
    switch (match) {
    case FilterMatch::Prefix:
        return {QStringLiteral(" AND ") + db.likeClause(column), {Database::likePattern(text, Database::Match::Prefix)}};
    case FilterMatch::Contains:
        return {QStringLiteral(" AND ") + db.likeClause(column), {Database::likePattern(text, Database::Match::Contains)}};
    case FilterMatch::Code:
        return codePrefixPiece(db, column, text);
    case FilterMatch::Category: {
        const SqlStatement c = categoryFilter(db, column, categoryPathFromText(text));
        // A path that yields no category condition adds nothing rather than an empty AND.
        if (c.isEmpty())
            return {};
        return {QStringLiteral(" AND ") + c.sql, c.params};
    }
    }
    // Reached only for a value outside the enumerators; it adds nothing.
    return {};
}

FilterDef::Piece textPiece(const QString &name, const QString &column, FilterMatch match)
{
    // The closure copies name, column and match and reads the text only when the piece is called,
    // so one definition serves every run's values.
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
    // The piece under the empty key belongs to the screen's own statement. Both bounds are
    // inclusive: a lower bound gives column >= date and an upper one gives column <= date, with
    // the date bound rather than written into the text.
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
    // List and chooser filters add the same text piece; only the kind and the control's own fields
    // differ.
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
        // An index outside pieces, negative or too high, adds nothing; an unset group reads as 0
        // and adds pieces[0].
        return i >= 0 && i < pieces.size() ? pieces[i] : SqlStatement{};
    });
    return f;
}

FilterDef groupingFilter(const QString &name, const QString &caption, const QStringList &options, const QString &column)
{
    // With no pieces every choice adds nothing; the statements read the choice themselves.
    FilterDef f = radioFilter(name, caption, options, {});
    f.titlesColumn = column;
    return f;
}

FilterDef approvalFilter(const QString &column)
{
    // Choice 0 adds nothing, choice 1 binds true against the column and choice 2 binds false.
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
        // Empty text also adds nothing through matchPiece; any other text is matched as a prefix
        // without regard to case.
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
    // Keyed under "rows", this piece is collected only by pieces("rows"), never by the screen's
    // statement. With ticked false and F_amount <> 0 as the condition, an unticked box adds " AND
    // F_amount <> 0" and a ticked one adds nothing.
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
        // A date filter borrows the piece of a fresh dateFilter on the new column, with the same
        // name and bound side; `match` is not used. A piece already under `statement` is replaced.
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
    // Filters are walked in their listed order; a filter with no piece for this statement, or
    // whose piece comes back empty, adds nothing.
    for (const FilterDef &f : description.filters) {
        const auto piece = f.pieces.value(statement);
        if (!piece)
            continue;
        const SqlStatement p = piece(values, db);
        if (p.isEmpty())
            continue;
        // Line-group pieces are held back only for the screen's own statement; for any other
        // statement they join the rest in place.
        if (f.lineGroup && statement.isEmpty())
            group.add(p);
        else
            out.add(p);
    }
    // With the head " AND F_code IN (SELECT F_code FROM DepotD WHERE 1=1" and one filled piece "
    // AND c LIKE ?", the statement ends "... WHERE 1=1 AND c LIKE ?)". lineGroupAlways adds the
    // head and ")" even when no piece is filled.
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
    // Returns the first filter whose name matches without regard to case, as a pointer into
    // `filters` that stays valid only while that list is unchanged; nullptr when none matches.
    for (const FilterDef &f : filters)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

std::function<PagedQuery(const QueryInput &)> directQuery(const QString &select, const QList<OrderTerm> &order,
                                                           const QString &key, const QStringList &sums)
{
    // The arguments are copied into the closure. Each call starts from `select` and appends the
    // main statement's pieces, which begin with " AND " and so extend its WHERE; QueryRunner
    // attaches the "rows" filter afterwards.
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
