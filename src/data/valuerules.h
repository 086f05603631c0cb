#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace tarvik {

// What the program stores, the same on both engines.
//
// Numbers: finite, and less than 10^11 in size (at most 99,999,999,999.9999). Below that bound a
// value with four decimals (money) survives the round trip through a double exactly, so what is
// typed is what SQLite's REAL and PostgreSQL's NUMERIC(19,4) and DOUBLE PRECISION keep; and sums of
// ten thousand such values (a bill's total, a stock figure, the query work tables) still fit
// NUMERIC(19,4), whose bound is 10^15. NaN and the infinities are no numbers here.
inline constexpr double kNumberLimit = 1e11;
bool isStorableNumber(double value);
// "-99,999,999,999.9999 到 99,999,999,999.9999"
QString storableRangeText();

// Text: no NUL (PostgreSQL cuts the statement there; SQLite would keep it, so the engines would
// differ) and no half of a surrogate pair (no UTF-8 form). Every other character is kept.
bool isStorableText(const QString &text);

// The characters a typed or pasted text loses at the input: every control character (C0, DEL,
// C1) except, in a multi-line box, tab and line breaks. In a one-line box a line break or tab
// becomes one space, as the box already draws it.
struct CleanedText {
    QString text;
    bool removed = false; // a control character other than a line break or tab was dropped
    bool changed = false;
};
CleanedText cleanTypedText(const QString &text, bool multiLine);

// A typed number: optional sign, digits with an optional decimal point, an optional exponent
// ("1e5"); grouping commas and surrounding blanks are ignored. "nan", "inf" and the like are no
// numbers. Empty when the text is not one; the value may still be out of the stored range.
std::optional<double> parseTypedNumber(const QString &text);

// The refusals, naming the field ("数量", "单价") and showing what was typed or computed.
QString numberRefusal(const QString &field, const QString &typed);
QString numberRefusal(const QString &field, double value);
QString notANumberRefusal(const QString &field, const QString &typed);
QString textRefusal(const QString &field);
// Shown when the input dropped control characters (empty field: a box without a caption).
QString controlCharactersRemovedMessage(const QString &field);

// The first of the named values (field caption, value) that cannot be stored, as the refusal naming
// it; empty when all can. For the stores' checks of the records they are handed.
QString fieldRefusal(const QList<QPair<QString, QVariant>> &fields);

// The first reason a bound value cannot be stored (empty when it can): a number out of range or a
// text with a NUL. The data layer refuses such a statement before it reaches the engine.
QString valueRefusal(const QVariant &value);

// A field caption as a message names it: "原料名称：" and "条    码：" become "原料名称" and "条码".
QString plainCaption(const QString &caption);

} // namespace tarvik
