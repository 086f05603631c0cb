/*
 * Reads and writes report templates in a folder and turns bound data into the tree of named values
 * a template renders against. A Report holds copied tables (or, for a list from any other source,
 * a stream read through a cursor), its variables and a row limit. build() turns these into a Node
 * tree: the variables, the rows three ways, sums, pages for bills, and columns and footers for
 * lists. render() first builds only the shape to check the template and learn which names it uses,
 * then builds just those names, with list rows made as they are printed. Every setter drops the
 * cached tree that data() keeps.
 */
#include "data/report/report.h"

#include "data/report/moneymintobig.h"
#include "data/report/reportformat.h"
#include "data/rowset.h"
#include "data/rowsource.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace tarvik {

using report::Node;

namespace {

// The folder given by setReportFolder, kept in a function-local static; while it is empty,
// reportFolder falls back to the program folder's "Qr".
QString &folderOverride()
{
    static QString folder;
    return folder;
}

// Names a template may give for a partial: plain file names inside the folder.
bool isPlainName(const QString &name)
{
    // Refuses empty names, names with either slash and names starting with a dot, so "../x",
    // "sub/x" and ".x" are all rejected and a name stays one file inside the folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.startsWith(QLatin1Char('.'));
}

// Right is checked before centre, so a value with both bits prints "right"; any other alignment,
// justify included, prints "left".
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

// ------------------------------------------------------------------ variables and files

QVariant dataModuleReportVariable(const QString &name)
{
    // Names are compared without regard to case; an unknown name gives an invalid QVariant so
    // Report::variable can tell "not answered" from an empty answer.
    if (name.compare(QLatin1String("PageMaxRow"), Qt::CaseInsensitive) == 0)
        return systemOptions().PrintRows;
    if (name.compare(QLatin1String("sCurKHname"), Qt::CaseInsensitive) == 0)
        return systemOptions().CompanyName;
    return {};
}

// memoDate and memoCaption are not answered by dataModuleReportVariable; they print what the
// report's own supplier gives, or empty text.
const QStringList &reportVariableNames()
{
    static const QStringList names{QStringLiteral("PageMaxRow"), QStringLiteral("sCurKHname"),
                                   QStringLiteral("memoDate"), QStringLiteral("memoCaption")};
    return names;
}

QString reportFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Qr");
}

void setReportFolder(const QString &folder)
{
    folderOverride() = folder;
}

// The exact file is tried first so the usual case needs no directory listing. When nothing
// matches, the exact path is still returned, so a save creates the file under the name as given.
QString reportTemplatePath(const QString &name)
{
    const QDir dir(reportFolder());
    const QString exact = dir.filePath(name + QStringLiteral(".html"));
    if (QFileInfo::exists(exact))
        return exact;
    // Template names are matched without regard to case, as they were on Windows.
    const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString &f : files)
        if (QFileInfo(f).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return exact;
}

// Partials named inside a template are read through here too, so the plain-name check covers them
// as well as the top-level template.
std::optional<QString> readReportTemplate(const QString &name)
{
    if (!isPlainName(name))
        return std::nullopt;
    QFile f(reportTemplatePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

// The message is made first so every failure shows the user the same path. QSaveFile replaces the
// target only on commit, so an error before that leaves the old file as it was.
Result<void> saveReportTemplate(const QString &name, const QString &text)
{
    const QString path = reportTemplatePath(name);
    const QString message = QStringLiteral("无法保存报表模板文件“%1”，请检查 Qr 文件夹是否存在并且可以写入。")
                                .arg(QDir::toNativeSeparators(path));
    if (!isPlainName(name))
        return makeError(message, QStringLiteral("invalid template name"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return makeError(message, f.errorString());
    if (f.write(text.toUtf8()) < 0)
        return makeError(message, f.errorString());
    if (!f.commit())
        return makeError(message, f.errorString());
    return {};
}

// ------------------------------------------------------------------ Report

Report::Report() = default;
Report::~Report() = default;

// The name is kept even when the file is missing, so the designer can save under it; the source
// becomes empty, which render() reports as an empty output.
bool Report::load(const QString &name)
{
    m_name = name;
    const auto text = readReportTemplate(name);
    m_missing = !text.has_value();
    m_source = text.value_or(QString());
    return !m_missing;
}

void Report::setSource(const QString &text)
{
    m_source = text;
}

// A non-negative onlyRow copies that one row, or nothing when it is past the end; a negative one
// copies every row. Values are copied by field index, in fieldNames order.
Report::Table Report::snapshot(const RowSet &set, const ReportColumns &columns, int onlyRow)
{
    Table t;
    t.fields = set.fieldNames();
    t.columns = columns;
    auto copyRow = [&](int row) {
        QVector<QVariant> values;
        values.reserve(t.fields.size());
        for (int f = 0; f < t.fields.size(); ++f)
            values << set.value(row, f);
        t.rows.push_back(std::move(values));
    };
    if (onlyRow >= 0) {
        if (onlyRow < set.count())
            copyRow(onlyRow);
    } else {
        for (int r = 0; r < set.count(); ++r)
            copyRow(r);
    }
    return t;
}

void Report::setBill(const RowSet &header, const RowSet &lines)
{
    // An empty header gives -1, and snapshot is then passed header.count(), which is 0: a
    // non-negative index past the end, so no row is copied instead of all. Otherwise the current
    // row is clamped, e.g. current -1 of 3 rows becomes row 0.
    const int current = header.isEmpty() ? -1 : std::clamp(header.current(), 0, header.count() - 1);
    m_kind = Kind::Bill;
    m_master = snapshot(header, {}, current < 0 ? header.count() : current);
    m_detail = snapshot(lines, {});
    invalidate();
}

// A source's rows as a list prints them: one at a time, first to last (an earlier row starts
// the cursor again).
struct Report::Stream {
    const RowSource *source = nullptr;
    size_t count = 0;
    int fields = 0;
    std::unique_ptr<RowCursor> cursor;
    size_t read = 0; // rows taken from the cursor; `row` holds the last of them
    bool ended = false;
    QVector<QVariant> row;

    // The cursor is reopened when there is none yet or a row before the last one read is asked
    // for. The same row again is served from `row` without reading; e.g. read 5 and i 4 returns
    // the cached row, but i 2 reopens and reads three rows. Only the wanted row is copied; rows
    // skipped over are not.
    const QVector<QVariant> &rowAt(size_t i)
    {
        if (!cursor || i + 1 < read) {
            cursor = source->cursor();
            read = 0;
            ended = false;
        }
        while (read <= i && !ended) {
            if (!cursor->next()) {
                ended = true;
                break;
            }
            ++read;
            if (read == i + 1) {
                row.resize(fields);
                for (int f = 0; f < fields; ++f)
                    row[f] = cursor->value(f);
            }
        }
        // The cursor ended before row i, so a row of null values of the right width stands in.
        if (read <= i) // fewer rows than counted (changed meanwhile): blank ones
            row = QVector<QVariant>(fields);
        return row;
    }
};

size_t Report::Table::size() const
{
    // A streamed table reports the count taken when it was bound, not the rows actually left in
    // the source.
    return stream ? stream->count : rows.size();
}

const QVector<QVariant> &Report::Table::at(size_t row) const
{
    // For a stream this returns Stream::row, which the next at() call overwrites, so the caller
    // must finish with one row before asking for another.
    return stream ? stream->rowAt(row) : rows[row];
}

// Only a streamed table asked for its whole range uses the source's own sum, with no rows read.
// Any other range adds reportNumber of each value, with `to` cut at size().
double Report::Table::sum(int field, size_t from, size_t to) const
{
    if (stream && from == 0 && to >= stream->count)
        return stream->source->sum(field);
    double s = 0;
    for (size_t r = from; r < to && r < size(); ++r)
        s += reportNumber(at(r).value(field));
    return s;
}

// A RowSet is copied at once; any other RowSource is only pointed at, so it must outlive the
// report. A negative count becomes 0 rows.
void Report::setList(const RowSource &rows, const ReportColumns &columns)
{
    m_kind = Kind::List;
    m_detail = Table{};
    if (const auto *set = qobject_cast<const RowSet *>(&rows)) {
        m_master = snapshot(*set, columns);
    } else {
        m_master = Table{};
        for (int f = 0; f < rows.fieldCount(); ++f)
            m_master.fields << rows.fieldName(f);
        m_master.columns = columns;
        m_master.stream = std::make_shared<Stream>();
        m_master.stream->source = &rows;
        m_master.stream->count = size_t(std::max(rows.count(), 0));
        m_master.stream->fields = rows.fieldCount();
    }
    invalidate();
}

void Report::setMasterDetail(const RowSet &master, const ReportColumns &masterColumns, const RowSet &detail,
                             const ReportColumns &detailColumns, const QString &masterKey, const QString &detailKey)
{
    m_kind = Kind::MasterDetail;
    m_master = snapshot(master, masterColumns);
    m_detail = snapshot(detail, detailColumns);
    m_masterKey = masterKey;
    m_detailKey = detailKey;
    invalidate();
}

void Report::setVariables(ReportVariables supplier)
{
    m_variables = std::move(supplier);
    invalidate();
}

void Report::setRowLimit(int rows)
{
    // An unchanged limit returns early and keeps the cached data; negative limits are stored as 0,
    // meaning every row.
    if (rows == m_rowLimit)
        return;
    m_rowLimit = std::max(rows, 0);
    invalidate();
}

int Report::listRowCount() const
{
    // Bills and an unbound report give 0.
    return m_kind == Kind::List || m_kind == Kind::MasterDetail ? int(m_master.size()) : 0;
}

// The report's own supplier is asked first, then the data module's; a name neither answers becomes
// an empty string rather than an invalid value, so templates print nothing for it.
QVariant Report::variable(const QString &name) const
{
    if (m_variables) {
        const QVariant v = m_variables(name);
        if (v.isValid())
            return v;
    }
    const QVariant v = dataModuleReportVariable(name);
    return v.isValid() ? v : QVariant(QString());
}

int Report::pageMaxRow() const
{
    // A missing, zero, negative or non-numeric value gives 5 lines per page; e.g. "abc" converts
    // to 0 and so gives 5.
    const int rows = variable(QStringLiteral("PageMaxRow")).toInt();
    return rows > 0 ? rows : 5;
}

const Node &Report::data() const
{
    // Cached in the mutable m_data until a setter calls invalidate(); this tree has every name and
    // every row built.
    if (!m_data)
        m_data = std::make_unique<Node>(build(nullptr, Rows::Whole));
    return *m_data;
}

namespace {

// Per-field facts kept in parallel vectors indexed by field number. The first two members are
// references into a Report's tables, so a view is valid only while that table is.
struct TableView {
    const QStringList &fields;
    const ReportColumns &columns;
    std::vector<FieldKind> kinds;
    std::vector<QString> pictures;
    std::vector<QString> keys; // field names in lower case, as templates look them up
};

// The names a template uses (null: every name, as the designer lists them).
// A long list then carries only what its template prints: every field three
// ways and the capitals of every number, for every row, cost more than the
// printing itself.
struct Wanted {
    const QSet<QString> *names = nullptr;
    bool operator()(const QString &lowerName) const { return !names || names->contains(lowerName); }
};

// First field whose name matches without regard to case, or -1.
int fieldIndexOf(const QStringList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// First column whose field matches without regard to case, or -1.
int columnOf(const ReportColumns &columns, const QString &field)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// With null values this makes the prototype row: the same names with empty texts, which lists use
// as their row shape. Only wanted names are set; each field gives display text under its own name,
// raw text under "raw", and capitals under "big" for number fields only. rowNo is the 1-based
// number the caller passes.
Node rowNode(const TableView &view, const QVector<QVariant> *values, int rowNo, Wanted wanted)
{
    static const QString kRaw = QStringLiteral("raw"), kBig = QStringLiteral("big"), kRowNo = QStringLiteral("rowno"),
                         kCells = QStringLiteral("cells"), kText = QStringLiteral("text"),
                         kAlign = QStringLiteral("align"), kField = QStringLiteral("field");
    const bool wantRaw = wanted(kRaw);
    const bool wantBig = wanted(kBig);
    Node n;
    Node raw;
    Node big;
    for (int f = 0; f < view.fields.size(); ++f) {
        if (!wanted(view.keys[f]))
            continue;
        const QString &field = view.fields[f];
        const QVariant v = values ? values->value(f) : QVariant();
        n.set(field, Node::text(reportDisplayText(field, v, view.pictures[f])));
        if (wantRaw)
            raw.set(field, Node::text(reportRawText(field, v)));
        if (wantBig && view.kinds[f] == FieldKind::Number)
            big.set(field, Node::text(values ? MoneyMinToBig(reportNumber(v)) : QString()));
    }
    if (wantRaw)
        n.set(kRaw, raw);
    if (wantBig)
        n.set(kBig, big);
    if (wanted(kRowNo))
        n.set(kRowNo, Node::text(values ? QString::number(rowNo) : QString()));
    // One cell per column, in column order; a column whose field is not in the data gets empty
    // text, and a column's valueText function takes the place of the picture.
    if (!view.columns.isEmpty() && wanted(kCells)) {
        const bool wantText = wanted(kText), wantAlign = wanted(kAlign), wantField = wanted(kField);
        Node cell;
        if (wantText)
            cell.set(kText, Node::text(QString()));
        if (wantAlign)
            cell.set(kAlign, Node::text(QString()));
        if (wantField)
            cell.set(kField, Node::text(QString()));
        Node cells = Node::list(cell);
        for (const ReportColumn &c : view.columns) {
            const int f = fieldIndexOf(view.fields, c.field);
            Node one;
            const QVariant v = values && f >= 0 ? values->value(f) : QVariant();
            if (wantText)
                one.set(kText, Node::text(f < 0 ? QString()
                                          : c.valueText ? c.valueText(v)
                                                   : reportDisplayText(c.field, v, view.pictures[f])));
            if (wantAlign)
                one.set(kAlign, Node::text(alignName(c.alignment)));
            if (wantField)
                one.set(kField, Node::text(c.field));
            cells.append(one);
        }
        n.set(kCells, cells);
    }
    return n;
}

template <typename Rows>
Node sumNode(const TableView &view, const Rows &rows, size_t from, size_t to)
{
    Node n;
    Node raw;
    Node big;
    for (int f = 0; f < view.fields.size(); ++f) {
        if (view.kinds[f] != FieldKind::Number)
            continue;
        const double s = rows.sum(f, from, to);
        const QString &field = view.fields[f];
        n.set(field, Node::text(formatNumberPicture(s, view.pictures[f])));
        raw.set(field, Node::text(formatNumberPicture(s, QString())));
        big.set(field, Node::text(MoneyMinToBig(s)));
    }
    n.set(QStringLiteral("raw"), raw);
    n.set(QStringLiteral("big"), big);
    return n;
}

template <typename Rows>
TableView viewOf(const QStringList &fields, const ReportColumns &columns, const Rows &rows)
{
    TableView v{fields, columns, {}, {}, {}};
    for (int f = 0; f < fields.size(); ++f) {
        v.keys.push_back(fields[f].toLower());
        QVariant sample;
        // A field's kind from its first value (of the first rows: a long list is not read for it).
        for (size_t r = 0; r < rows.size() && r < 200; ++r) {
            if (!rows.at(r).value(f).isNull()) {
                sample = rows.at(r).value(f);
                break;
            }
        }
        v.kinds.push_back(fieldKindOf(fields[f], sample));
        const int c = columnOf(columns, fields[f]);
        const QString picture = c >= 0 && !columns[c].displayFormat.isEmpty() ? columns[c].displayFormat
                                                                             : defaultPictureFor(fields[f]);
        v.pictures.push_back(picture);
    }
    return v;
}

Node columnsNode(const ReportColumns &columns)
{
    Node proto;
    for (const char *k : {"field", "title", "width", "widthpct", "align"})
        proto.set(QString::fromLatin1(k), Node::text(QString()));
    Node list = Node::list(proto);
    int total = 0;
    for (const ReportColumn &c : columns)
        total += std::max(c.width, 1);
    for (const ReportColumn &c : columns) {
        Node n;
        n.set(QStringLiteral("field"), Node::text(c.field));
        n.set(QStringLiteral("title"), Node::text(c.title));
        n.set(QStringLiteral("width"), Node::text(QString::number(std::max(c.width, 1))));
        n.set(QStringLiteral("widthpct"),
              Node::text(QString::number(total > 0 ? std::max(1, int(std::lround(100.0 * std::max(c.width, 1) / total))) : 1)));
        n.set(QStringLiteral("align"), Node::text(alignName(c.alignment)));
        list.append(n);
    }
    return list;
}

template <typename Rows>
Node footerNode(const TableView &view, const Rows &rows, bool *any)
{
    Node proto;
    proto.set(QStringLiteral("text"), Node::text(QString()));
    proto.set(QStringLiteral("align"), Node::text(QString()));
    Node list = Node::list(proto);
    *any = false;
    for (const ReportColumn &c : view.columns) {
        QString text = c.footerText;
        if (c.footerSum) {
            const int f = fieldIndexOf(view.fields, c.field);
            const double s = f >= 0 ? rows.sum(f, 0, rows.size()) : 0.0;
            text = formatNumberPicture(s, !c.footerFormat.isEmpty() ? c.footerFormat
                                              : f >= 0                  ? view.pictures[f]
                                                                        : c.displayFormat);
        }
        *any = *any || c.footerSum || !c.footerText.isEmpty();
        Node n;
        n.set(QStringLiteral("text"), Node::text(text));
        n.set(QStringLiteral("align"), Node::text(alignName(c.alignment)));
        list.append(n);
    }
    return list;
}

// "￥1,234.50" as printed text back to a number for MoneyMinToBig in templates.
double numberFromPrinted(const QString &text)
{
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    return t.toDouble();
}

} // namespace

Node Report::build(const QSet<QString> *names, Rows rowsWanted) const
{
    const bool shapeOnly = rowsWanted == Rows::Shape;
    const Wanted wanted{names};
    Node root;
    for (const QString &v : reportVariableNames())
        root.set(v, Node::text(variable(v).toString()));
    root.set(QStringLiteral("printDate"), Node::text(today().toString(QStringLiteral("yyyy-MM-dd"))));
    root.set(QStringLiteral("operName"), Node::text(loginContext().OperName));
    // The lambda receives the text the template rendered inside the section, so it works on
    // printed figures, pictures and currency signs included.
    root.set(QStringLiteral("MoneyMinToBig"), Node::lambda([](const QString &rendered) {
                 return MoneyMinToBig(numberFromPrinted(rendered));
             }));

    // Shared: lists made on visit keep the views they need.
    const auto masterView = std::make_shared<const TableView>(viewOf(m_master.fields, m_master.columns, m_master));
    const auto detailView = std::make_shared<const TableView>(viewOf(m_detail.fields, m_detail.columns, m_detail));
    const TableView &master = *masterView;
    const TableView &detail = *detailView;
    // An empty table, used for prototype lists and for zero sums.
    const Table none;
    // The prototype row comes first, then rows [from, to) cut at the table's size; a shape-only
    // build adds no rows.
    auto listOf = [&](const TableView &view, const Table &rows, size_t from, size_t to) {
        Node list = Node::list(rowNode(view, nullptr, 0, wanted));
        for (size_t r = from; r < to && r < rows.size() && !shapeOnly; ++r)
            list.append(rowNode(view, &rows.at(r), int(r) + 1, wanted));
        return list;
    };
    // The rows of a long list, made one at a time as the template prints them.
    auto rowsOnVisit = [&](const std::shared_ptr<const TableView> &view, const Table &rows, size_t count) {
        const Table *data = &rows;
        return Node::list(rowNode(*view, nullptr, 0, wanted), std::min(count, rows.size()),
                          [view, data, wanted](size_t r) { return rowNode(*view, &data->at(r), int(r) + 1, wanted); });
    };

    switch (m_kind) {
    case Kind::None:
        // An empty object, so templates naming frxDM still find it when nothing is bound.
        root.set(QStringLiteral("frxDM"), Node::object());
        break;
    case Kind::Bill: {
        // The header snapshot holds at most the current row; without one the row is blank.
        root.set(QStringLiteral("frxDM"),
                 rowNode(master, m_master.rows.empty() ? nullptr : &m_master.rows.front(), 1, wanted));
        root.set(QStringLiteral("frxDD"), listOf(detail, m_detail, 0, m_detail.size()));
        root.set(QStringLiteral("sum"), sumNode(detail, m_detail, 0, m_detail.size()));
        root.set(QStringLiteral("lineCount"), Node::text(QString::number(m_detail.rows.size())));

        const size_t perPage = size_t(pageMaxRow());
        const size_t lines = m_detail.rows.size();
        const size_t pages = std::max<size_t>(1, (lines + perPage - 1) / perPage);
        auto pageNode = [&](size_t p, bool real) {
            Node page;
            const size_t from = p * perPage;
            const size_t to = std::min(lines, from + perPage);
            page.set(QStringLiteral("pageNo"), Node::text(real ? QString::number(p + 1) : QString()));
            page.set(QStringLiteral("pageCount"), Node::text(real ? QString::number(pages) : QString()));
            page.set(QStringLiteral("isFirst"), Node::flag(real && p == 0));
            page.set(QStringLiteral("isLast"), Node::flag(real && p + 1 == pages));
            page.set(QStringLiteral("lines"), real ? listOf(detail, m_detail, from, to) : listOf(detail, none, 0, 0));
            Node blanks = Node::list(Node::object());
            // A real page pads from its own line count up to perPage; the prototype page starts at
            // perPage, so it holds only the list's prototype entry.
            for (size_t b = real ? to - from : perPage; b < perPage; ++b)
                blanks.append(Node::object());
            page.set(QStringLiteral("blankLines"), blanks);
            page.set(QStringLiteral("pageSum"), sumNode(detail, m_detail, real ? from : 0, real ? to : 0));
            return page;
        };
        // The prototype page (real false) gives the list its shape: empty texts, both flags false,
        // no lines and zero sums.
        Node pageList = Node::list(pageNode(0, false));
        for (size_t p = 0; p < pages && !shapeOnly; ++p)
            pageList.append(pageNode(p, true));
        root.set(QStringLiteral("pages"), pageList);
        root.set(QStringLiteral("pageTotal"), Node::text(QString::number(pages)));
        break;
    }
    case Kind::List:
    case Kind::MasterDetail: {
        // The limit applies only when positive, e.g. 1000 rows with limit 50 shows 50; rowCount,
        // the footer and the sums still cover every bound row.
        const size_t shown = m_rowLimit > 0 ? std::min(m_master.size(), size_t(m_rowLimit)) : m_master.size();
        // Rows are made on visit only for plain lists; master-detail rows are always built, since
        // each needs its own filtered detail rows.
        Node rows = rowsWanted == Rows::OnVisit && m_kind == Kind::List ? rowsOnVisit(masterView, m_master, shown)
                                                                        : listOf(master, m_master, 0, shown);
        if (m_kind == Kind::MasterDetail) {
            // An empty key or one not among the fields gives -1, and then every detail row goes to
            // every master row. Keys are compared as strings.
            const int mk = m_masterKey.isEmpty() ? -1 : fieldIndexOf(m_master.fields, m_masterKey);
            const int dk = m_detailKey.isEmpty() ? -1 : fieldIndexOf(m_detail.fields, m_detailKey);
            // Each master row gets its own detail rows (and their totals).
            Node proto = rowNode(master, nullptr, 0, wanted);
            proto.set(QStringLiteral("frxDD"), listOf(detail, none, 0, 0));
            proto.set(QStringLiteral("detailSum"), sumNode(detail, none, 0, 0));
            Node linked = Node::list(proto);
            // Each shown master row scans every detail row, so the work grows with master rows
            // times detail rows.
            for (size_t r = 0; r < shown && !shapeOnly; ++r) {
                Node row = rowNode(master, &m_master.rows[r], int(r) + 1, wanted);
                Table mine;
                mine.fields = m_detail.fields;
                const QString key = mk >= 0 ? m_master.rows[r].value(mk).toString() : QString();
                for (const auto &d : m_detail.rows)
                    if (mk < 0 || dk < 0 || d.value(dk).toString() == key)
                        mine.rows.push_back(d);
                row.set(QStringLiteral("frxDD"), listOf(detail, mine, 0, mine.size()));
                row.set(QStringLiteral("detailSum"), sumNode(detail, mine, 0, mine.size()));
                linked.append(row);
            }
            rows = linked;
            // The root frxDD holds every detail row, whatever master row it belongs to.
            root.set(QStringLiteral("frxDD"), listOf(detail, m_detail, 0, m_detail.size()));
            root.set(QStringLiteral("detailColumns"), columnsNode(m_detail.columns));
        }
        root.set(QStringLiteral("frxDM"), rows);
        root.set(QStringLiteral("columns"), columnsNode(m_master.columns));
        bool anyFooter = false;
        root.set(QStringLiteral("footer"), footerNode(master, m_master, &anyFooter));
        root.set(QStringLiteral("hasFooter"), Node::flag(anyFooter));
        root.set(QStringLiteral("sum"), sumNode(master, m_master, 0, m_master.size()));
        root.set(QStringLiteral("rowCount"), Node::text(QString::number(m_master.size())));
        break;
    }
    }
    return root;
}

Report::Output Report::render() const
{
    Output out;
    // A source that is empty or only whitespace gives an empty output, with no check and no
    // render.
    if (m_source.trimmed().isEmpty()) {
        out.empty = true;
        return out;
    }
    // Partial names go through readReportTemplate, so the plain-name rule holds for them too.
    const report::PartialSource partials = [](const QString &name) { return readReportTemplate(name); };
    // The template is checked against the shape of the data (lists without
    // their rows), which also tells the names it uses; then only those are
    // built for every row.
    QSet<QString> names;
    // The check runs on a shape-only build and fills `names`; an error here returns without
    // rendering. The second build then carries only those names, with list rows made on visit.
    if (auto e = report::checkTemplate(m_source, build(nullptr, Rows::Shape), partials, &names)) {
        out.error = e;
        return out;
    }
    report::RenderResult r = report::renderTemplate(m_source, build(&names, Rows::OnVisit), partials);
    out.html = r.html;
    out.error = r.error;
    // Column widths under 1 count as 1, as in columnsNode; bills report a width of 0.
    int width = 0;
    for (const ReportColumn &c : m_master.columns)
        width += std::max(c.width, 1);
    out.contentWidth = m_kind == Kind::List || m_kind == Kind::MasterDetail ? width : 0;
    return out;
}

// ------------------------------------------------------------------ names

QString listTemplateName(const QString &base)
{
    // Operators who may not see prices get the "1" variant of a list template.
    return loginContext().seesPrices() ? base : base + QStringLiteral("1");
}

QString billTemplateName(const QString &base, int variant)
{
    // E.g. for base "Sale", variant 1 gives "Sale1", 2 gives "Sale2" and any other value gives
    // "Sale"; an operator who may not see prices always gets "Sale2".
    if (!loginContext().seesPrices())
        return base + QStringLiteral("2");
    switch (variant) {
    case 1:
        return base + QStringLiteral("1");
    case 2:
        return base + QStringLiteral("2");
    default:
        return base;
    }
}

} // namespace tarvik
