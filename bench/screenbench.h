// What the benchmarks of the query windows share: their command line and the program's data
// module over the database they time.
#pragma once

#include "admin/options/optionsstore.h"
#include "bills/screens.h"
#include "data/database.h"
#include "data/dmdata.h"
#include "data/session.h"
#include "data/grid/datagrid.h"
#include "reports/queryscreen.h"

#include <QApplication>
#include <QTableView>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarvik::bench {

// "--sqlite DB" or "--pg URI", "--rounds N", and the benchmark's own "--name value" options and
// flags without a value.
struct BenchArgs {
    QString target;
    int rounds = 1;
    QHash<QString, QString> values;
    QSet<QString> flags;

    QString value(const char *name, const QString &fallback = {}) const
    {
        return values.value(QString::fromLatin1(name), fallback);
    }
    bool has(const char *flag) const { return flags.contains(QString::fromLatin1(flag)); }
};

// Reads the command line (`flags` names the options that take no value). Without a database it
// prints `usage` and ends the program.
inline BenchArgs parseBenchArgs(const QStringList &args, int rounds, const char *usage, const QStringList &flags = {})
{
    BenchArgs a;
    a.rounds = rounds;
    for (int i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1String("--")))
            continue;
        const QString name = args[i].mid(2);
        if (flags.contains(name)) {
            a.flags.insert(name);
            continue;
        }
        const QString next = args.value(++i);
        if (name == QLatin1String("sqlite") || name == QLatin1String("pg"))
            a.target = next;
        else if (name == QLatin1String("rounds"))
            a.rounds = std::max(1, next.toInt());
        else
            a.values.insert(name, next);
    }
    if (a.target.isEmpty()) {
        std::fprintf(stderr, "usage: %s\n", usage);
        std::exit(2);
    }
    return a;
}

// The data module over the database as the program has it: operator 000 with prices, the
// options and display formats loaded, the bills' screens registered (a query opens a bill
// through them). A database that cannot be opened ends the program with its message.
class BenchSession {
public:
    explicit BenchSession(const QString &target)
    {
        auto opened = Database::open(target);
        if (!opened)
            stop("open", opened.error());
        m_dm = std::make_unique<TdmData>(std::move(*opened));
        dmData = m_dm.get();
        loginContext().OperCode = QStringLiteral("000");
        loginContext().Price = true;
        if (auto r = admin::OptionsStore(m_dm->db()).loadOptions(systemOptions()); !r)
            stop("options", r.error());
        m_dm->BuildDisplayFormats();
        bills::registerScreens();
    }
    ~BenchSession() { dmData = nullptr; }
    BenchSession(const BenchSession &) = delete;
    BenchSession &operator=(const BenchSession &) = delete;

    TdmData &dm() { return *m_dm; }
    Database &db() { return m_dm->db(); }

private:
    [[noreturn]] static void stop(const char *what, const Error &e)
    {
        std::fprintf(stderr, "%s: %s %s\n", what, qPrintable(e.message), qPrintable(e.detail));
        std::exit(1);
    }
    std::unique_ptr<TdmData> m_dm;
};

// The window's grid painted now, as the user would see it after the events so far.
inline void painted(reports::QueryScreen &s)
{
    QApplication::processEvents();
    s.grid()->view()->viewport()->repaint();
}

} // namespace tarvik::bench
