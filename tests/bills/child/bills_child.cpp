// A second workstation for the bill tests: saves bills against a database
// named on the command line, so tests can race it or kill it mid-save.
//   bills_test_child TARGET many COUNT LINES ITEM   saves COUNT receipts of LINES lines each
//   bills_test_child TARGET big LINES ITEM          announces "go", then saves one receipt of LINES lines
#include "bills/billstore.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tarvik;
using namespace tarvik::bills;

namespace {

Result<BillStore::Saved> saveOne(BillStore &store, int lineCount, const QString &item, int seq)
{
    auto number = store.drawNumber();
    if (!number)
        return number.error();
    BillHeader h;
    h.code = *number;
    h.makeDate = today();
    h.date = today().toString(QStringLiteral("yyyy-MM-dd"));
    h.mem = QStringLiteral("子进程%1").arg(seq);
    RowSet lines;
    if (auto r = store.openNewLines(lines); !r)
        return r.error();
    for (int i = 0; i < lineCount; ++i)
        lines.appendRow({{QStringLiteral("F_GoodCode"), item},
                         {QStringLiteral("F_GoodName"), QStringLiteral("测试材料")},
                         {QStringLiteral("F_Amount"), double(i % 7 + 1)},
                         {QStringLiteral("F_Price"), 1.25},
                         {QStringLiteral("F_TotalPrice"), (i % 7 + 1) * 1.25},
                         {QStringLiteral("F_Mem"), QStringLiteral("第%1行").arg(i + 1)}});
    std::printf("go\n");
    std::fflush(stdout);
    return store.save(h, lines);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: bills_test_child TARGET many COUNT LINES ITEM | TARGET big LINES ITEM\n");
        return 2;
    }
    auto db = Database::open(args[1]);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error().detail));
        return 1;
    }
    TdmData dm(std::move(*db));
    dmData = &dm;
    loginContext().OperCode = QStringLiteral("001");
    loginContext().OperName = QStringLiteral("另一工作站");
    BillStore store(dm, BillKind::byFlag(1));

    if (args[2] == QLatin1String("many") && args.size() >= 6) {
        const int count = args[3].toInt();
        const int lines = args[4].toInt();
        int redraws = 0;
        for (int i = 0; i < count; ++i) {
            auto saved = saveOne(store, lines, args[5], i);
            if (!saved) {
                std::fprintf(stderr, "save %d failed: %s %s\n", i, qPrintable(saved.message()),
                             qPrintable(saved.error().detail));
                return 1;
            }
            redraws += saved->redraws;
        }
        std::printf("redraws %d\n", redraws);
        return 0;
    }
    if (args[2] == QLatin1String("big")) {
        auto saved = saveOne(store, args[3].toInt(), args[4], 0);
        if (!saved) {
            std::fprintf(stderr, "%s %s\n", qPrintable(saved.message()), qPrintable(saved.error().detail));
            return 1;
        }
        std::printf("done\n");
        return 0;
    }
    return 2;
}
