// tarvik-admin: creates Tarvik databases (SQLite or PostgreSQL) and fills demo data.
#include "admin/options/optionsstore.h"
#include "bills/billdemo.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/seed.h"
#include "master/demo.h"
#include "master/demo_partners.h"
#include "production/productiondemo.h"
#include "reports/queryexport.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace tarvik;

namespace {

// Flushed at once so the text appears before main returns its exit code.
void usage(QTextStream &err)
{
    err << "用法:\n"
           "  tarvik-admin init --sqlite PATH     新建 SQLite 数据库文件\n"
           "  tarvik-admin init --pg URI          在空的 PostgreSQL 数据库中建表 (postgresql://...)\n"
           "  tarvik-admin demo --sqlite PATH     向数据库写入演示数据\n"
           "  tarvik-admin demo --pg URI\n"
           "  tarvik-admin upgrade --sqlite PATH  把旧版本建的数据库的索引和导入字段对应改成现在的样子\n"
           "  tarvik-admin upgrade --pg URI\n"
           "  tarvik-admin report --list          列出全部查询统计窗口及其查询条件\n"
           "  tarvik-admin report 窗口 (--sqlite PATH | --pg URI) [--set 条件=值 ...] --out 文件.csv|文件.xlsx\n"
           "                                      不打开窗口运行一个查询统计窗口，结果按窗口的列写成 CSV 或 xlsx\n";
    err.flush();
}

QString targetFrom(const QStringList &args, int from, QTextStream &err)
{
    // i + 1 < size skips a flag in last place that has no value after it.
    for (int i = from; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--sqlite") || args[i] == QLatin1String("--pg"))
            return args[i + 1];
    }
    usage(err);
    return {};
}

// The demo data of each layer, in the order they build on each other (one line per layer).
struct DemoStep {
    const char *what;
    std::function<Result<void>(Database &)> fill;
};
// runDemo runs these steps in array order inside one transaction and stops at the first failure.
const DemoStep kDemoSteps[] = {
    {"基本资料（类型、选项、原材料）", master::fillGoodsDemo},
    {"产成品(BOM)、客户和供应商", master::fillPartnersDemo},
    {"原材料入库单和出库单（三周）", bills::fillBillsDemo},
    {"生产计划、投产，以及领料、退料、产成品入库出库、销售和退货单据", production::fillProductionDemo},
};

// Returns 0 on success and 1 on any failure. The commit happens only when every step succeeded, so
// a failed run commits nothing.
int runDemo(const QString &target, QTextStream &out, QTextStream &err)
{
    auto opened = Database::open(target);
    if (!opened) {
        err << opened.error().message << '\n' << opened.error().detail << '\n';
        return 1;
    }
    // The store classes of the layers work through the data module.
    TdmData dm(std::move(*opened));
    // The store classes find the data module through this global. Every return path clears it
    // again before dm goes out of scope.
    dmData = &dm;
    Database &db = dm.db();
    Transaction tx(db);
    if (!tx.ok()) {
        err << tx.error().message << '\n' << tx.error().detail << '\n';
        dmData = nullptr;
        return 1;
    }
    int failed = 0;
    for (const DemoStep &step : kDemoSteps) {
        // The loop stops at the first failing step because later steps build on its rows.
        if (auto r = step.fill(db); !r) {
            err << QString::fromUtf8(step.what) << "：" << r.message() << '\n' << r.error().detail << '\n';
            failed = 1;
            break;
        }
        out << "已写入演示数据：" << QString::fromUtf8(step.what) << '\n';
    }
    if (!failed) {
        if (auto r = tx.commit(); !r) {
            err << r.message() << '\n' << r.error().detail << '\n';
            failed = 1;
        }
    }
    if (failed)
        err << "演示数据没有写入（全部撤销）。\n";
    dmData = nullptr;
    return failed;
}

// Gives the hint shown after each filter in --list. For a radio group it lists the index and
// caption of each option: options "A" and "B" give "选项 0=A 1=B".
QString kindText(const reports::FilterDef &f)
{
    switch (f.kind) {
    case reports::FilterKind::Date: return QStringLiteral("日期 yyyy-MM-dd，不给即不限");
    case reports::FilterKind::Radio: {
        QStringList options;
        for (int i = 0; i < f.options.size(); ++i)
            options << QStringLiteral("%1=%2").arg(i).arg(f.options[i]);
        return QStringLiteral("选项 ") + options.join(QStringLiteral(" "));
    }
    case reports::FilterKind::SubType: return QStringLiteral("单据类型");
    case reports::FilterKind::Check: return QStringLiteral("勾选 1，不勾选 0");
    case reports::FilterKind::Chooser:
        return f.chooser == reports::ChooserKind::MaterialCategory || f.chooser == reports::ChooserKind::ProductCategory
            ? QStringLiteral("类型，如 钢材/圆钢")
            : QStringLiteral("文字");
    default: return QStringLiteral("文字");
    }
}

void listReports(QTextStream &out)
{
    for (const reports::QueryDescription *d : reports::queryScreens()) {
        out << d->className << "  " << d->caption << '\n';
        for (const reports::FilterDef &f : d->filters) {
            QString caption = f.caption;
            // Date filters get the screen's date caption put in front. Spaces are removed from
            // every caption before it is printed.
            if (f.kind == reports::FilterKind::Date)
                caption = d->dateCaption + f.caption;
            out << "    --set " << f.name << "=...  " << caption.remove(QLatin1Char(' ')) << "（" << kindText(f) << "）\n";
        }
    }
}

// The filters of "--set NAME=VALUE": dates as yyyy-MM-dd, radio groups by the number or the caption of the choice.
bool parseFilters(const reports::QueryDescription &d, const QStringList &args, reports::FilterValues &values,
                  QTextStream &err)
{
    // Every --set pair in the whole argument list is read, not only the ones after the screen
    // name.
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != QLatin1String("--set"))
            continue;
        const QString pair = args[i + 1];
        // eq > 0 rejects a pair without '=' (indexOf gives -1) or one starting with '=' (0). In
        // the first case left(-1) gives the whole pair, so the error names all of it.
        const int eq = int(pair.indexOf(QLatin1Char('=')));
        const reports::FilterDef *f = eq > 0 ? d.filter(pair.left(eq)) : nullptr;
        if (!f) {
            err << "“" << d.className << "”没有查询条件“" << pair.left(eq) << "”。可用的条件见 tarvik-admin report --list\n";
            return false;
        }
        const QString value = pair.mid(eq + 1);
        if (f->kind == reports::FilterKind::Date) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid()) {
                err << "条件 " << f->name << " 的日期“" << value << "”不对，应写成 yyyy-MM-dd\n";
                return false;
            }
            values.set(f->name, date);
        } else if (f->kind == reports::FilterKind::Radio) {
            // A number is taken as the option index. Otherwise captions are compared with spaces
            // removed, and the last match wins. With 3 options, "x=1" picks option 1, while "x=5"
            // or an unknown caption is rejected.
            bool number = false;
            int choice = value.toInt(&number);
            if (!number) {
                choice = -1;
                for (int o = 0; o < f->options.size(); ++o)
                    if (QString(f->options[o]).remove(QLatin1Char(' ')) == QString(value).remove(QLatin1Char(' ')))
                        choice = o;
            }
            if (choice < 0 || choice >= f->options.size()) {
                err << "条件 " << f->name << " 只能是 0 到 " << f->options.size() - 1 << " 或选项的名称\n";
                return false;
            }
            values.set(f->name, choice);
        } else {
            // Every other kind is passed on as raw text, unchecked.
            values.set(f->name, value);
        }
    }
    return true;
}

// Exit codes: 2 for wrong arguments or an unknown screen or filter, 1 when the database or the
// output file fails, 0 on success.
int runReport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.contains(QLatin1String("--list"))) {
        listReports(out);
        return 0;
    }
    const QString name = args.value(2);
    const reports::QueryDescription *d = reports::findQueryScreen(name);
    if (!d) {
        err << "没有名为“" << name << "”的查询统计窗口。tarvik-admin report --list 列出全部窗口。\n";
        return 2;
    }
    QString file;
    // The last --out after the screen name wins.
    for (int i = 3; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--out"))
            file = args[i + 1];
    const QString target = targetFrom(args, 3, err);
    // targetFrom already printed usage for a missing target, so here usage is printed only for a
    // missing --out.
    if (target.isEmpty() || file.isEmpty()) {
        if (file.isEmpty())
            usage(err);
        return 2;
    }
    reports::FilterValues values;
    // Filters are checked before the database is opened, so bad arguments fail without a
    // connection.
    if (!parseFilters(*d, args, values, err))
        return 2;
    auto opened = Database::open(target);
    if (!opened) {
        err << opened.error().message << '\n' << opened.error().detail << '\n';
        return 1;
    }
    TdmData dm(std::move(*opened));
    dmData = &dm;
    // As the super user sees the screen: prices, the company and the formats of the database.
    loginContext().OperCode = QStringLiteral("000");
    loginContext().Price = true;
    // The options are loaded into systemOptions before BuildDisplayFormats runs, and the report is
    // written only after both.
    if (auto r = admin::OptionsStore(dm.db()).loadOptions(systemOptions()); !r) {
        err << r.error().message << '\n' << r.error().detail << '\n';
        return 1;
    }
    dm.BuildDisplayFormats();
    auto written = reports::writeQueryReport(*d, dm.db(), values, file);
    dmData = nullptr;
    if (!written) {
        err << written.error().message << '\n' << written.error().detail << '\n';
        return 1;
    }
    // The value in written is the number of rows written to the file.
    out << d->caption << "：" << *written << " 行写入 " << file << '\n';
    return 0;
}

} // namespace

// Dispatches on the first argument. An unknown or missing command prints usage and returns 2, like
// the other argument errors.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        usage(err);
        return 2;
    }
    const QString command = args[1];
    if (command == QLatin1String("init")) {
        const QString target = targetFrom(args, 2, err);
        if (target.isEmpty())
            return 2;
        auto db = createDatabase(target);
        if (!db) {
            err << db.error().message << '\n' << db.error().detail << '\n';
            return 1;
        }
        out << "已创建数据库: " << (*db)->spec().display() << '\n';
        return 0;
    }
    if (command == QLatin1String("upgrade")) {
        const QString target = targetFrom(args, 2, err);
        if (target.isEmpty())
            return 2;
        auto db = Database::open(target);
        if (!db) {
            err << db.error().message << '\n' << db.error().detail << '\n';
            return 1;
        }
        // Index upgrades run first and import mappings second. The lines each one reports are
        // joined, and an empty list means the database was already current. The first error ends
        // the run with 1.
        auto done = upgradeIndexes(**db);
        if (!done) {
            err << done.error().message << '\n' << done.error().detail << '\n';
            return 1;
        }
        auto mappings = addMissingImportMappings(**db);
        if (!mappings) {
            err << mappings.error().message << '\n' << mappings.error().detail << '\n';
            return 1;
        }
        *done << *mappings;
        for (const QString &line : *done)
            out << line << '\n';
        out << (done->isEmpty() ? "数据库已是最新的，无需升级。\n" : "数据库已升级。\n");
        return 0;
    }
    if (command == QLatin1String("report"))
        return runReport(args, out, err);
    if (command == QLatin1String("demo")) {
        const QString target = targetFrom(args, 2, err);
        if (target.isEmpty())
            return 2;
        return runDemo(target, out, err);
    }
    usage(err);
    return 2;
}
