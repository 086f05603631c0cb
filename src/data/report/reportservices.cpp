/*
 * Entry points that open a report in preview or in the designer. Each builds a Report on the stack
 * and loads the named template. It then sets the report variables and binds the data: a bill
 * header with lines, a list of rows with columns, or master rows with a detail set. Finally it
 * runs the dialog modally through prompts(). The print variants do nothing when their primary data
 * is empty, while the design variants open regardless, so a template can be edited without data.
 * DateRangeCaption builds a period caption from two dates or two checked date edits.
 */
#include "data/report/reportservices.h"

#include "data/prompts.h"
#include "data/report/reportdesigner.h"
#include "data/report/reportpreview.h"
#include "data/rowset.h"
#include "data/widgets/checkeddateedit.h"

namespace tarvik {

int previewReport(Report &report)
{
    // The dialog is parented to activeOwner(), and the result code from execDialog is returned
    // unchanged.
    ReportPreview preview(report, activeOwner());
    return prompts().execDialog(preview);
}

int designReport(Report &report)
{
    ReportDesigner designer(report, activeOwner());
    return prompts().execDialog(designer);
}

void PrintBillReport(const QString &name, const RowSet &header, const RowSet &lines)
{
    if (header.isEmpty())
        return;
    Report report;
    report.load(name);
    // Bill reports always use dataModuleReportVariable for their variables, while list and
    // master-detail reports take the caller's.
    report.setVariables(dataModuleReportVariable);
    report.setBill(header, lines);
    previewReport(report);
}

void DesignBillReport(const QString &name, const RowSet &header, const RowSet &lines)
{
    Report report;
    report.load(name);
    report.setVariables(dataModuleReportVariable);
    report.setBill(header, lines);
    designReport(report);
}

void PrintListReport(const QString &name, const RowSource &rows, const ReportColumns &columns, ReportVariables variables)
{
    if (rows.isEmpty())
        return;
    Report report;
    report.load(name);
    // The variables are taken by value so they can be moved into the report.
    report.setVariables(std::move(variables));
    report.setList(rows, columns);
    previewReport(report);
}

void DesignListReport(const QString &name, const RowSource &rows, const ReportColumns &columns, ReportVariables variables)
{
    Report report;
    report.load(name);
    report.setVariables(std::move(variables));
    report.setList(rows, columns);
    designReport(report);
}

void PrintMasterDetailReport(const QString &name, const RowSet &master, const ReportColumns &columns,
                             const ReportDetail &detail, ReportVariables variables)
{
    if (master.isEmpty())
        return;
    Report report;
    report.load(name);
    report.setVariables(std::move(variables));
    // The detail's rows and columns are passed through with its masterKey and detailKey unchanged.
    report.setMasterDetail(master, columns, detail.rows, detail.columns, detail.masterKey, detail.detailKey);
    previewReport(report);
}

void DesignMasterDetailReport(const QString &name, const RowSet &master, const ReportColumns &columns,
                              const ReportDetail &detail, ReportVariables variables)
{
    Report report;
    report.load(name);
    report.setVariables(std::move(variables));
    report.setMasterDetail(master, columns, detail.rows, detail.columns, detail.masterKey, detail.detailKey);
    designReport(report);
}

QString DateRangeCaption(const QDate &from, const QDate &to, const QString &prefix)
{
    const QString pattern = QStringLiteral("yyyy年MM月dd日");
    // An invalid date is replaced by fixed wording instead of a formatted day. This applies to
    // each end separately, so a range can be open at either end.
    const QString start = from.isValid() ? from.toString(pattern) : QStringLiteral("启用系统");
    const QString end = to.isValid() ? to.toString(pattern) : QStringLiteral("记帐最后一天");
    // A blank or all-space prefix falls back to the default word; a non-blank prefix is used as
    // given, without trimming.
    const QString word = prefix.trimmed().isEmpty() ? QStringLiteral("统计") : prefix;
    return word + QStringLiteral("日期：自 ") + start + QStringLiteral(" 至 ") + end;
}

QString DateRangeCaption(const CheckedDateEdit &from, const CheckedDateEdit &to, const QString &prefix)
{
    // Each edit's checkedDate is used as is, so an invalid date from an edit gives that end's
    // fixed wording.
    return DateRangeCaption(from.checkedDate(), to.checkedDate(), prefix);
}

} // namespace tarvik
