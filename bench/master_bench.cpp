// master-bench: searching the raw materials in the list window and in the chooser, and the
// chooser appending one material to a bill of 500 lines, on a generated database (made for
// this with tarvik-gen --materials 50000).
//
// Searches are timed against the bare statement that returns the same rows: the statement the
// store builds, run through a plain forward-only query that reads every value of every row.
// Every way runs once per input in a rotating order, rounds repeat that, figures are medians.
//
//   master-bench (--sqlite PATH | --pg URI) [--rounds N] [--appends N] [--explain]
#include "bills/billeditor.h"
#include "benchcompare.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/rowset.h"
#include "data/session.h"
#include "master/categorytree.h"
#include "master/dlggoodxz.h"
#include "master/frmgoodgl.h"
#include "master/goodsstore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tarvik;
using tarvik::bench::compare;
using tarvik::bench::Figures;
using tarvik::bench::median;

namespace {

QTextStream out(stdout);

QString ms(double ns) { return QString::number(ns / 1e6, 'f', 2) + QStringLiteral(" ms"); }

// The bare statement: prepared once per call, forward only, every value of every row read.
qint64 bareRows(Database &db, const SqlStatement &s)
{
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    q.prepare(s.sql);
    for (const QVariant &v : s.params)
        q.addBindValue(v);
    q.exec();
    const int columns = q.record().count();
    qint64 n = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            (void)q.value(c);
        ++n;
    }
    return n;
}

void explain(Database &db, const SqlStatement &s)
{
    if (!db.isSqlite()) {
        out << "    (PostgreSQL: EXPLAIN ANALYZE EXECUTE in psql)\n";
        return;
    }
    auto r = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
    if (!r) {
        out << "    (EXPLAIN failed: " << r.error().detail << ")\n";
        return;
    }
    while (r->next())
        out << "    " << r->value(3).toString() << '\n';
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &path)
{
    QTreeWidgetItem *root = tree->topLevelItem(0);
    if (path.isEmpty())
        return root;
    std::vector<QTreeWidgetItem *> stack{root};
    while (!stack.empty()) {
        QTreeWidgetItem *n = stack.back();
        stack.pop_back();
        if (!isRootNode(n) && nodeData(n).path == path)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            stack.push_back(n->child(i));
    }
    return nullptr;
}

// One search of the list window or the chooser: a query type and text (list) or the three
// boxes (chooser), and a category.
struct Case {
    QString label;
    int listType = GoodsByCode;
    QString text;    // list window: the search text of listType
    QString code;    // chooser boxes
    QString name;
    QString path;    // category path ("" = the root)
};

QString pathOf(Database &db, const QString &flag, int depth, int nth)
{
    // The nth category of a depth (1 = first level), in code order.
    auto q = db.exec(QStringLiteral("SELECT F_likecode FROM t_treecode WHERE F_flag = ? AND length(F_code) = ?"
                                    " ORDER BY F_code"),
                     {flag, depth * 3});
    int i = 0;
    if (q)
        while (q->next())
            if (i++ == nth)
                return q->value(0).toString();
    return {};
}

struct Args {
    QString target;
    int rounds = 7;
    int appends = 20;
    bool explain = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Args a;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg")) && i + 1 < args.size())
            a.target = args[++i];
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            a.rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--appends") && i + 1 < args.size())
            a.appends = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--explain"))
            a.explain = true;
    }
    if (a.target.isEmpty()) {
        QTextStream(stderr) << "用法: master-bench (--sqlite PATH | --pg URI) [--rounds N] [--appends N] [--explain]\n";
        return 2;
    }
    auto opened = Database::open(a.target);
    if (!opened) {
        QTextStream(stderr) << opened.error().message << '\n' << opened.error().detail << '\n';
        return 1;
    }
    TdmData dm(std::move(*opened));
    dmData = &dm;
    Database &db = dm.db();
    loginContext().OperCode = QStringLiteral("000");
    loginContext().OperName = QStringLiteral("基准测试");
    loginContext().Price = true;
    const qint64 materials = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_goods")).valueOr(0).toLongLong();
    out << "== " << (db.isSqlite() ? "SQLite" : "PostgreSQL") << "  " << db.spec().display() << "  (" << materials
        << " 种原材料)\n";

    // Inputs from the generated data: code prefixes of a hundred and of ten materials, a name
    // part shared by one subcategory and one shared widely, a first- and a second-level category.
    const QString top = pathOf(db, kGoodTypeFlag, 1, 0);
    const QString sub = pathOf(db, kGoodTypeFlag, 2, 3);
    auto firstCode = db.scalar(QStringLiteral("SELECT MIN(F_code) FROM t_goods"));
    const QString codeHead = firstCode ? firstCode->toString().left(2) : QStringLiteral("GC");
    const QString subName = sub.mid(sub.lastIndexOf(QLatin1Char('\\')) + 1);
    const std::vector<Case> cases = {
        {QStringLiteral("编码前缀 %1").arg(codeHead + QStringLiteral("01")), GoodsByCode, codeHead + QStringLiteral("01"),
         codeHead + QStringLiteral("01"), {}, {}},
        {QStringLiteral("编码前缀 %1").arg(codeHead + QStringLiteral("012")), GoodsByCode, codeHead + QStringLiteral("012"),
         codeHead + QStringLiteral("012"), {}, {}},
        {QStringLiteral("名称包含 %1").arg(subName), GoodsByName, subName, {}, subName, {}},
        {QStringLiteral("名称包含 不锈钢"), GoodsByName, QStringLiteral("不锈钢"), {}, QStringLiteral("不锈钢"), {}},
        {QStringLiteral("类别 %1").arg(top), GoodsByCode, {}, {}, {}, top},
        {QStringLiteral("类别 %1").arg(sub), GoodsByCode, {}, {}, {}, sub},
        {QStringLiteral("全部（根节点）"), GoodsByCode, {}, {}, {}, {}},
    };

    // The bill the chooser appends to: a new raw material receipt of 500 lines.
    bills::TfrmInGoodDeptGL bill;
    if (!bill.startNewBill()) {
        QTextStream(stderr) << "cannot start a new receipt\n";
        return 1;
    }
    {
        auto q = db.exec(QStringLiteral("SELECT F_code, F_name, F_unit FROM t_goods ORDER BY F_ID DESC LIMIT 500"));
        while (q && q->next())
            bill.appendBillLine({{QStringLiteral("F_GoodCode"), q->value(0)},
                                 {QStringLiteral("F_GoodName"), q->value(1)},
                                 {QStringLiteral("F_Unit"), q->value(2)},
                                 {QStringLiteral("F_Amount"), 1.0},
                                 {QStringLiteral("F_Price"), 2.0}});
    }
    out << "单据 " << bill.currentNumber() << "：" << bill.lines().count() << " 行\n";

    TFrmGoodGl list;
    TDlgGoodXz chooser;
    chooser.prepareAppend(&bill);

    auto setList = [&](const Case &c) {
        list.ComboBox1->setCurrentIndex(c.listType);
        list.Edit1->setText(c.text);
        list.tvTree->setCurrentItem(findNode(list.tvTree, c.path));
    };
    auto setChooser = [&](const Case &c) {
        const QSignalBlocker b1(chooser.edtCode), b2(chooser.edtName), b3(chooser.edtSpec);
        chooser.edtCode->setText(c.code);
        chooser.edtName->setText(c.name);
        chooser.edtSpec->clear();
        chooser.tvTree->setCurrentItem(findNode(chooser.tvTree, c.path));
    };
    auto listStatement = [&](const Case &c) {
        GoodsSearch s;
        s.type = c.listType;
        s.text = c.text;
        s.categoryPath = c.path;
        return GoodsStore(db).searchStatement(s);
    };
    auto chooserStatement = [&](const Case &c) {
        // The receipt takes active materials only, so its chooser offers only those.
        return GoodsStore(db).chooserStatement({c.code, c.name, QString(), c.path, !bill.takesStoppedItems()});
    };

    out << "\n-- 原材料管理（TFrmGoodGl::search）与选择窗口（TDlgGoodXz，目标为 500 行的单据）的查询\n"
        << "   比值 = 窗口的一次查询 / 返回同样行的裸语句（同一条件，逐行读出每个值）\n";
    for (const Case &c : cases) {
        const SqlStatement ls = listStatement(c);
        const SqlStatement cs = chooserStatement(c);
        qint64 listRows = 0, chooserRows = 0;
        const Figures lf = compare(
            1, a.rounds,
            {[&](int) {
                 setList(c);
                 list.search();
                 listRows = list.rows->count();
             },
             [&](int) {
                 RowSet rows;
                 (void)rows.open(db, ls.sql, ls.params);
             },
             [&](int) { bareRows(db, ls); }},
            2);
        // What leaving out the bill's 500 codes costs: the same statement without that condition.
        SqlStatement open = cs;
        open.sql.replace(tempCodeJoin(QStringLiteral("g.F_code")), QString());
        open.sql.replace(kNotOnTarget, QStringLiteral("(1=1)"));
        const Figures cf = compare(
            1, a.rounds,
            {[&](int) {
                 setChooser(c);
                 chooser.search();
                 chooserRows = chooser.rows->count();
             },
             [&](int) { bareRows(db, cs); },
             [&](int) { bareRows(db, open); }},
            1);
        out << QStringLiteral("%1\n  列表 %2 行：窗口 %3，RowSet %4，裸语句 %5，比值 %6（RowSet %7）\n"
                              "  选择 %8 行：窗口 %9，裸语句 %10，比值 %11；不排除单据上的编码 %12（排除的代价 %13）\n")
                   .arg(c.label)
                   .arg(listRows)
                   .arg(ms(lf.times[0]), ms(lf.times[1]), ms(lf.times[2]))
                   .arg(lf.ratios[0], 0, 'f', 2)
                   .arg(lf.ratios[1], 0, 'f', 2)
                   .arg(chooserRows)
                   .arg(ms(cf.times[0]), ms(cf.times[1]))
                   .arg(cf.ratios[0], 0, 'f', 2)
                   .arg(ms(cf.times[2]))
                   .arg(cf.times[2] > 0 ? cf.times[1] / cf.times[2] : 0, 0, 'f', 2);
        if (a.explain) {
            out << "  list plan:\n";
            explain(db, ls);
            out << "  chooser plan:\n";
            explain(db, cs);
        }
    }

    // ---- Appending one material to the 500-line bill ("选择(F2)"): the price look-up, the line
    // on the bill, tempCode refilled from the bill, the statement run again, the following row.
    out << "\n-- 选择窗口追加一种原材料到 500 行的单据（每次追加，中位数）\n";
    for (const Case &c : {cases[5], cases[6]}) {
        setChooser(c);
        chooser.search();
        std::vector<double> times, priceT, lineT, tempT, searchT, bareT;
        QElapsedTimer clock;
        for (int i = 0; i < a.appends && !chooser.rows->isEmpty(); ++i) {
            chooser.rows->setCurrent(std::min(i * 7, chooser.rows->count() - 1));
            const QString code = chooser.rows->text(chooser.rows->current(), QStringLiteral("F_code"));
            const int before = bill.lines().count();
            clock.start();
            chooser.appendCurrent();
            times.push_back(double(clock.nsecsElapsed()));
            if (bill.lines().count() != before + 1) {
                QTextStream(stderr) << "append did not add a line\n";
                return 1;
            }
            // The parts, each again on its own (the bill takes a second line of the same code).
            clock.start();
            (void)dm.LastGoodPrice(code, bill.excludedBill(), bill.priceKind());
            priceT.push_back(double(clock.nsecsElapsed()));
            clock.start();
            bill.appendLine({{QStringLiteral("F_goodcode"), code}, {QStringLiteral("F_amount"), 1.0}});
            lineT.push_back(double(clock.nsecsElapsed()));
            clock.start();
            chooser.fillTempCode();
            tempT.push_back(double(clock.nsecsElapsed()));
            clock.start();
            chooser.search();
            searchT.push_back(double(clock.nsecsElapsed()));
            // Bare: the price statement, the one new code into tempCode, the statement's rows.
            clock.start();
            (void)db.scalar(QStringLiteral("SELECT d.F_price FROM DepotM m JOIN DepotD d ON m.F_Code = d.F_Code"
                                           " WHERE m.F_Flag = ? AND d.F_GoodCode = ? AND m.F_Code <> ?"
                                           " ORDER BY d.F_ID DESC LIMIT 1"),
                            {1, code, bill.excludedBill()});
            (void)db.exec(QStringLiteral("DELETE FROM tempCode WHERE F_code = ?"), {code});
            (void)db.exec(QStringLiteral("INSERT INTO tempCode (F_code) VALUES (?)"), {code});
            bareRows(db, chooserStatement(c));
            bareT.push_back(double(clock.nsecsElapsed()));
        }
        const double t = median(times), bare = median(bareT);
        out << QStringLiteral("%1（%2 行可选，单据 %3 行）：每次追加 %4；其中 价格 %5，单据加一行 %6，tempCode %7，"
                              "重新查询 %8；裸语句 %9，比值 %10\n")
                   .arg(c.label)
                   .arg(chooser.rows->count())
                   .arg(bill.lines().count())
                   .arg(ms(t), ms(median(priceT)), ms(median(lineT)), ms(median(tempT)), ms(median(searchT)), ms(bare))
                   .arg(bare > 0 ? t / bare : 0, 0, 'f', 2);
    }
    out.flush();
    dmData = nullptr;
    return 0;
}
