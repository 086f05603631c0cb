/*
 * Stands in for a bill in the chooser tests. Each ChooserTarget query returns a plain field that a
 * test can set. By default the owner and the excluded bill are the same bill number, the price
 * kind is 1, and stopped items are accepted. appendLine records the line and adds its F_goodcode
 * to codes, so later refreshes leave that material out. fillHeader only records the item.
 */
#pragma once

#include "master/choosertarget.h"

#include <QList>

// A bill as the chooser sees it: its lines in memory.
struct FakeChooserTarget : tarvik::ChooserTarget {
    QString owner = QStringLiteral("CJD20240105001");
    QString ownerField = QStringLiteral("F_code");
    int kind = 1;
    QString excluded = QStringLiteral("CJD20240105001");
    QStringList codes;
    QList<QVariantMap> lines;
    bool header = false;
    bool takesStopped = true;
    QList<QVariantMap> headerItems;

    QStringList itemCodes() const override { return codes; }
    QString ownerColumn() const override { return ownerField; }
    QString ownerValue() const override { return owner; }
    int priceKind() const override { return kind; }
    QString excludedBill() const override { return excluded; }
    bool takesStoppedItems() const override { return takesStopped; }
    bool appendLine(const QVariantMap &line) override
    {
        lines << line;
        codes << line.value(QStringLiteral("F_goodcode")).toString();
        return true;
    }
    bool fillsHeader() const override { return header; }
    bool fillHeader(const QVariantMap &item) override
    {
        headerItems << item;
        return true;
    }
};
