/*
 * Lists the query screen descriptions in menu order, finds one by class name or caption, ties each
 * screen class to its main-window command code, and checks the operator's rights to commands and
 * to opening a row's bill. openBillOfRow only reaches an editor when ScreenRegistry has an opener
 * on the kind's command, which registerScreens adds for these codes.
 */
#include "reports/screens.h"

#include "bills/billeditor.h"
#include "bills/billkind.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"
#include "reports/screenclasses.h"

namespace tarvik::reports {

namespace {

template <typename Screen>
void registerScreen(int command)
{
    // The lambda captures nothing: the screen type comes from the template argument, so each
    // command gets its own opener.
    ScreenRegistry::setOpener(command, [] { ShowChildForm<Screen>(); });
}

} // namespace

const QList<const QueryDescription *> &queryScreens()
{
    // In the order of the main window's menus: "查询统计", then "报表中心".
    static const QList<const QueryDescription *> all{
        &scjhBillCX(),     &goodDeptCX(),     &lingYouDeptCX(),     &productDeptCX(),    &xiaoshouDeptCX(),
        &scJinduList(),    &caiGouDetailTJ(), &lingyongDetailTJ(), &shengChanDetailTJ(), &xiaoshouDetailTJ(),
        &caiGouTotalTJ(),  &lingyongTotalTJ(), &shengchanTotalTJ(), &xiaoShouTotalTJ(),
        &goodLiuTongLLfx(), &shengChanNLfx(),
        &goodDeptTJ(),     &productDeptTJ(),
        &goodDetailTJ(),   &productDetailTJ(),
    };
    return all;
}

const QueryDescription *findQueryScreen(const QString &name)
{
    // Class names match without case ("tfrmgooddeptcx" finds TfrmGoodDeptCX), captions exactly;
    // the first match in menu order wins, and nullptr means none.
    for (const QueryDescription *d : queryScreens())
        if (d->className.compare(name, Qt::CaseInsensitive) == 0 || d->caption == name)
            return d;
    return nullptr;
}

void registerScreens()
{
    registerScreen<TfrmSCJHbillCX>(501);
    registerScreen<TfrmGoodDeptCX>(502);
    registerScreen<TfrmProductDeptCX>(503);
    registerScreen<TfrmSCjinduList>(505);
    registerScreen<TfrmXiaoshouDeptCX>(508);
    registerScreen<TfrmLingYouDeptCX>(509);
    registerScreen<TfrmCaiGouDetailTJ>(402);
    registerScreen<TfrmLingyongDetailTJ>(404);
    registerScreen<TfrmShengChanDetailTJ>(406);
    registerScreen<TfrmXiaoshouDetailTJ>(412);
    registerScreen<TfrmCaiGouTotalTJ>(401);
    registerScreen<TfrmLingyongTotalTJ>(403);
    registerScreen<TfrmShengchanTotalTJ>(405);
    registerScreen<TfrmXiaoShouTotalTJ>(411);
    registerScreen<TfrmGoodLiuTongLLfx>(409);
    registerScreen<TfrmShengChanNLfx>(410);
    registerScreen<TfrmGoodDeptTJ>(506);
    registerScreen<TfrmProductDeptTJ>(507);
    registerScreen<TfrmGoodDetailTJ>(407);
    registerScreen<TfrmProductDetailTJ>(408);
}

bool commandVisible(int code)
{
    // A super operator passes even without dmData; anyone else needs dmData and the permission
    // named by the code's decimal text, e.g. 402 gives "402".
    return loginContext().isSuper() || (dmData && dmData->HasPermission(QString::number(code)));
}

void openBillOfRow(QueryScreen &screen, int row, bool modal, const QString &kindField)
{
    const int flag = screen.rowValue(row, kindField).toInt();
    const bills::BillKind *kind = nullptr;
    // With no break, the last kind whose flag matches is kept; an unknown flag leaves kind null
    // and the row opens nothing, silently.
    for (const bills::BillKind &k : bills::BillKind::all())
        if (k.flag == flag)
            kind = &k;
    if (!kind || !commandVisible(kind->commandCode))
        return;
    // Kinds whose editor the program has are those with a screen on their command.
    if (!ScreenRegistry::has(kind->commandCode)) {
        ShowMsg(kMsgNotAvailable, MsgInfo);
        return;
    }
    const QString number = screen.rowValue(row, QStringLiteral("F_code")).toString();
    const QDate made = toDate(screen.rowValue(row, QStringLiteral("F_date")));
    if (modal)
        bills::execBillInEditor(flag, number, made);
    else
        bills::showBillInEditor(flag, number, made);
}

} // namespace tarvik::reports
