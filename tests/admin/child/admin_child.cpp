// admin_test_child: a workstation that restores a backup or clears data and can be killed at
// any step of it. Used by the reliability tests.
//
//   admin_test_child restore TARGET FILE COPYFOLDER   announces each step of the restore
//   admin_test_child clear TARGET                    announces each statement of the clearing
//                                                    (all thirteen groups), then "committed"
// After each announcement it waits for a line on stdin before it goes on.
#include "admin/backup/databaserestore.h"
#include "admin/backup/dataclearing.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tarvik;
using namespace tarvik::admin;

namespace {

void announce(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::_Exit(3);
}

int fail(const Error &e)
{
    std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message), qPrintable(e.detail));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("restore")) {
        DatabaseRestore restore(args[2]);
        restore.setDatedCopyFolder(args[4]);
        restore.setStageHook(announce);
        if (auto r = restore.prove(args[3]); !r)
            return fail(r.error());
        std::unique_ptr<Database> open;
        if (ConnectionSpec::isUri(args[2])) {
            auto db = Database::open(args[2]);
            if (!db)
                return fail(db.error());
            open = std::move(db).value();
        }
        if (auto r = restore.install(open.get()); !r)
            return fail(r.error());
        announce("done");
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("clear")) {
        auto db = Database::open(args[2]);
        if (!db)
            return fail(db.error());
        (*db)->resetStatementCount();
        (*db)->setStatementHook([](qint64 n) {
            // Announced before statement n runs: the one before it has run.
            if (n > 1)
                announce(QByteArray::number(n - 1).constData());
        });
        QList<int> all;
        for (int i = 0; i < int(clearGroups().size()); ++i)
            all << i;
        if (auto r = clearData(**db, all); !r)
            return fail(r.error());
        (*db)->setStatementHook({});
        announce("committed");
        return 0;
    }
    return 2;
}
