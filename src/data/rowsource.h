#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace tarvik {

// Reads every row of a source once, first to last, in its present order: exports and
// printing go through the rows this way, so a long result is never held twice (nor, for a
// paged result, at all). `next` returns false after the last row or on a failure (`failed`).
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual bool next() = 0;
    virtual QVariant value(int field) const = 0;
    virtual bool failed() const { return false; }
    virtual QString failure() const { return {}; }
};

// The rows a grid shows: held in memory (RowSet) or read from the database a page at a
// time (PagedResult). Fields are looked up without regard to case. The current row is the
// source's; grids and navigators follow it.
class RowSource : public QObject {
    Q_OBJECT
public:
    explicit RowSource(QObject *parent = nullptr) : QObject(parent) {}

    virtual bool isOpen() const = 0;
    virtual int count() const = 0;
    bool isEmpty() const { return count() == 0; }

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual int fieldIndex(const QString &name) const = 0; // -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // A field the statement declares a number (known without any row).
    virtual bool isNumericField(int field) const = 0;
    // The name a message gives a field; grids set their column titles (sources that refuse nothing ignore it).
    virtual void setFieldCaption(const QString &field, const QString &caption)
    {
        Q_UNUSED(field);
        Q_UNUSED(caption);
    }

    virtual QVariant value(int row, int field) const = 0;
    QVariant valueOf(int row, const QString &field) const { return value(row, fieldIndex(field)); }

    virtual int current() const = 0;
    virtual void setCurrent(int row) = 0;

    // The sum of a number field over every row (footers).
    virtual double sum(int field) const = 0;
    // Sorts by one field: numbers and dates by value, text in pinyin order without regard to case.
    virtual void sort(const QString &field, Qt::SortOrder order) = 0;
    virtual QString sortField() const = 0;
    virtual Qt::SortOrder sortOrder() const = 0;

    // Every row, first to last, in the present order.
    virtual std::unique_ptr<RowCursor> cursor() const = 0;

signals:
    void reset(); // all rows replaced (open, sort, cancel)
    void rowInserted(int row);
    void rowRemoved(int row);
    void valueChanged(int row, int field);
    void refreshed(); // the same rows, values that showed blank can now be read
    void currentChanged(int row);
};

} // namespace tarvik
