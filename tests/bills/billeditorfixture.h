// The bill editor tests' fixture: three materials on a fixed day, editors opened as a user opens them.
#pragma once

#include "bills/billeditor.h"
#include "editordriver.h"

#include "data/grid/datagrid.h"
#include "data/rowset.h"
#include "data/session.h"
#include "support/testdb.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <memory>

namespace tarvik::test {

class BillEditorFixture : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // Pins the clock to 4 March 2024, 09:00, so every number drawn and every date stored in
        // these tests falls on that day.
        setFixedNow(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
        // Three materials: G1 has 6 on hand at 2.5, G2 has 100 at 4, and G3 has none at 1. Each is
        // named after its code plus 名 and gets an F_PYcode of 69 plus the code, so G1 gets 69G1.
        for (const auto &[code, opening, price] : std::initializer_list<std::tuple<const char *, double, double>>{
                 {"G1", 6, 2.5}, {"G2", 100, 4}, {"G3", 0, 1}})
            ASSERT_TRUE(db().exec("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_address, F_amount,"
                                  " F_price, F_flag, F_PYcode, F_ZF1) VALUES (?, ?, '\\\\原料', '规格', '千克', '本地', ?, ?,"
                                  " false, ?, '自定义')",
                                  {QString::fromLatin1(code), QString::fromLatin1(code) + "名", opening, price,
                                   QStringLiteral("69%1").arg(QLatin1String(code))})
                            .ok());
    }

    template <typename T>
    std::unique_ptr<T> openEditor()
    {
        return openBillEditor<T>();
    }

    // A stored bill of `flag` on the fixed day, through the store.
    QString storeBill(int flag, const QList<std::pair<QString, double>> &lines, const QDate &made = {})
    {
        bills::BillStore store(dm(), bills::BillKind::byFlag(flag));
        bills::BillHeader h;
        // value() unwraps the draw, so the helper assumes the day's sequence for this kind still
        // has numbers left.
        h.code = store.drawNumber().value();
        h.makeDate = today();
        // Only the business date follows `made`. The making date and the drawn number stay on the
        // fixed day.
        h.date = (made.isValid() ? made : today()).toString("yyyy-MM-dd");
        RowSet set;
        // The set is opened through the store before rows are appended, so it carries the store's
        // line columns.
        EXPECT_TRUE(store.openNewLines(set).ok());
        for (const auto &[code, qty] : lines)
            set.appendRow({{"F_GoodCode", code}, {"F_GoodName", code + "名"}, {"F_Amount", qty}, {"F_Price", 1.0},
                           {"F_TotalPrice", qty}});
        EXPECT_TRUE(store.save(h, set).ok());
        return h.code;
    }

    static bool enabled(bills::BillEditor &e, const char *name) { return actionEnabled(e, name); }
    // Types into the current cell of the grid and presses Enter, as a store keeper does.
    static void typeCell(bills::BillEditor &e, const QString &text) { typeIntoCell(e, text); }
    static QString currentField(bills::BillEditor &e) { return currentGridField(e); }

    int storedLines(const QString &number)
    {
        // Counts every detail row stored under the number, with nothing filtered by line flag.
        return scalarOf(db(), "SELECT COUNT(*) FROM DepotD WHERE F_Code = ?", {number}).toInt();
    }
};


} // namespace tarvik::test
