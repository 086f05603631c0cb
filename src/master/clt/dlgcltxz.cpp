/*
 * A partner chooser built on ChooserFrame: it lists active partners of one kind, filtered by the
 * code, name and phone boxes and by the side list, and hands back the chosen row's name. The frame
 * runs in append mode against a NameTarget whose fillsHeader() is true, so appendCurrent() passes
 * the row to fillHeader(), stores its name in m_name and closes the dialog. m_name starts as the
 * caller's current value, so a cancel or an empty list leaves that value in place. "新增单位" opens
 * the partner editor and searches again after each save.
 */
#include "master/clt/dlgcltxz.h"

#include "data/dmdata.h"
#include "data/forms.h"
#include "data/grid/datagrid.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "master/clt/frmcltedit.h"
#include "master/clt/frmcltman.h"

#include <QLineEdit>
#include <QPushButton>

namespace tarvik {

bool TDlgCltXz::NameTarget::fillHeader(const QVariantMap &item)
{
    // The key is lower case because itemFor() lowers every field name, so the grid's "F_Name"
    // arrives as "f_name".
    m_dialog.m_name = item.value(QStringLiteral("f_name")).toString();
    return true;
}

TDlgCltXz::TDlgCltXz(PartnerKind kind, const QString &current, QWidget *parent)
    : ChooserFrame(parent), m_kind(kind), m_name(current), m_target(*this)
{
    setObjectName(QStringLiteral("DlgCltXz"));
    setWindowTitle(kind == PartnerKind::Supplier ? QStringLiteral("供应商资料选择") : QStringLiteral("客户资料选择"));
    edtCode = addSearchBox(QStringLiteral("编    号："), QStringLiteral("edtCode"));
    edtName = addSearchBox(QStringLiteral("名    称："), QStringLiteral("edtName"), 255);
    edtphone = addSearchBox(QStringLiteral("电    话："), QStringLiteral("edtphone"));
    // Each keystroke in any box runs the search again, so the list follows the typing.
    for (QLineEdit *e : {edtCode, edtName, edtphone})
        connect(e, &QLineEdit::textChanged, this, &ChooserFrame::search);
    btnClose->setText(QStringLiteral("取消"));
    btnNewPartner = addButton(QStringLiteral("新增单位"));
    connect(btnNewPartner, &QPushButton::clicked, this, &TDlgCltXz::newPartner);
    setChosenField(QStringLiteral("F_Name"));
    setCodeField(QStringLiteral("F_Code"));

    const std::pair<const char *, const char *> cols[] = {
        {"F_Code", "编号"},    {"F_Name", "名称"}, {"F_empName", "业务员"}, {"F_Address", "地址"},
        {"F_LinkMan", "联系人"}, {"F_handPhone", "手机"}, {"F_fax", "传真"}, {"F_Postcode", "邮编"},
        {"F_Phone", "电话"},   {"F_type", "类型"}, {"F_Mem", "备注"}};
    QVector<GridColumn> columns;
    for (const auto &[field, title] : cols)
        columns << GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 90);
    // Index 1 is "F_Name" and index 3 is "F_Address"; every other column stays 90 wide.
    columns[1].width = 180;
    columns[3].width = 200;
    grid->setColumns(columns);

    sideList = new PartnerSideList(this);
    sideList->setMaximumWidth(200);
    setSidePanel(sideList);
    connect(sideList, &PartnerSideList::chosen, this, &ChooserFrame::search);

    // Every way of choosing hands over the row's name and closes.
    setAppendMode(&m_target);
    // The target reports no codes, so the first search after setAppendMode() only empties tempCode
    // and leaves no row out.
    sideList->fill(kind);
}

QString TDlgCltXz::choose(PartnerKind kind, const QString &current)
{
    TDlgCltXz dialog(kind, current);
    prompts().execDialog(dialog);
    // This is the name taken by fillHeader(), or `current` when no row was taken.
    return dialog.chosenName();
}

void TDlgCltXz::newPartner()
{
    TfrmCltEdit editor(m_kind, PartnerEditMode::New, nullptr, this);
    editor.setFromChooser(true);
    // The saved code is not used; the search runs again so the new partner can appear in the list.
    editor.setRefresh([this](const QString &) { search(); });
    prompts().execDialog(editor);
}

SqlStatement TDlgCltXz::searchStatement() const
{
    PartnerChooserFilter f;
    f.code = edtCode->text();
    f.name = edtName->text();
    f.phone = edtphone->text();
    f.list = sideList->filter();
    return PartnerStore(dmData->db()).chooserStatement(m_kind, f);
}

QString TDlgCltXz::counterText(int count) const
{
    return QStringLiteral("当前单位数量： %1 个").arg(count);
}

// The target fills a header, so appendCurrent() returns before it asks for a line or a price;
// these two only meet the frame's abstract members.
QVariantMap TDlgCltXz::lineFor(int) const
{
    return {};
}

double TDlgCltXz::priceFor(int) const
{
    return 0;
}

} // namespace tarvik
