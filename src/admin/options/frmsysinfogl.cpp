/*
 * Builds the options dialog in code: a tab page of decimal, item-code and bar-code settings, a tab
 * page of eleven custom-column check boxes with caption edits, and a print-rows box with OK and
 * Close below. The constructor ends with loadFields, which copies the in-memory systemOptions into
 * the widgets. OK runs saveFields, which writes the widget values into a copy of those options and
 * stores them in the database through OptionsStore. It then applies them to the running program
 * with applyOptions and writes two of them to the configuration file. The dialog closes only when
 * the database save succeeded.
 */
#include "admin/options/frmsysinfogl.h"

#include "admin/formkeys.h"
#include "admin/options/liveoptions.h"
#include "admin/options/optionsstore.h"
#include "data/dmdata.h"
#include "data/forms.h"
#include "data/prompts.h"
#include "data/session.h"
#include "data/settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik::admin {

namespace {

// This array and kCustomCaptions run in parallel: entry i of each belongs to the same column. Each
// name becomes the object names "cb" and "edt" plus the name, for example "cbZF1" and "edtZF1".
const char *const kCustomNames[11] = {"ZF1", "ZF2", "ZF3", "ZF4", "ZF5", "SZ1", "SZ2", "SZ3", "RQ1", "RQ2", "RQ3"};
const char *const kCustomCaptions[11] = {"字符项一", "字符项二", "字符项三", "字符项四", "字符项五", "数值项一",
                                         "数值项二", "数值项三", "日期项一", "日期项二", "日期项三"};

// Makes a spin box that is already named and limited. The decimal boxes get 0..10 and the
// print-rows box 5..20.
QSpinBox *spinBox(QWidget *parent, const char *name, int low, int high)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    return s;
}

} // namespace

TfrmSysInfoGl::TfrmSysInfoGl(QWidget *parent)
    : AdminDialog(parent)
{
    setObjectName(QStringLiteral("frmSysInfoGl"));
    setWindowTitle(QStringLiteral("软件当前设置"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *software = new QWidget(PageControl1);
    auto *decimals = new QGroupBox(QStringLiteral("保留小数点位数"), software);
    rceAmount = spinBox(decimals, "rceAmount", 0, 10);
    rcePrice = spinBox(decimals, "rcePrice", 0, 10);
    rceTotal = spinBox(decimals, "rceTotal", 0, 10);
    auto *decimalRow = new QHBoxLayout(decimals);
    // Each label is the buddy of its spin box, so activating the label moves focus to that box.
    for (auto [caption, box] : {std::pair{"数量：", rceAmount}, std::pair{"单价：", rcePrice}, std::pair{"金额：", rceTotal}}) {
        auto *l = new QLabel(QString::fromUtf8(caption), decimals);
        l->setBuddy(box);
        decimalRow->addWidget(l);
        decimalRow->addWidget(box);
        decimalRow->addSpacing(12);
    }
    decimalRow->addStretch(1);
    CheckBox2 = new QCheckBox(QStringLiteral("自动生成货品编码"), software);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    auto *note = new QLabel(QStringLiteral("    * 注意：如果选择自动货品编号，最好在使用些设置前，清空货品资料重新录入，"
                                           "否则有可能造成数据编号的错误！"),
                            software);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #C00000;"));
    cbTM = new QCheckBox(QStringLiteral("启用条码输入"), software);
    cbTM->setObjectName(QStringLiteral("cbTM"));
    auto *softwareLayout = new QVBoxLayout(software);
    softwareLayout->addWidget(decimals);
    softwareLayout->addWidget(CheckBox2);
    softwareLayout->addWidget(note);
    softwareLayout->addWidget(cbTM);
    softwareLayout->addStretch(1);

    auto *custom = new QWidget(PageControl1);
    auto *customGrid = new QGridLayout;
    for (int i = 0; i < 11; ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(kCustomCaptions[i]), custom);
        box->setObjectName(QStringLiteral("cb") + QLatin1String(kCustomNames[i]));
        auto *edit = new QLineEdit(custom);
        edit->setObjectName(QStringLiteral("edt") + QLatin1String(kCustomNames[i]));
        edit->setMaxLength(50);
        // Starts disabled; loadFields then sets each edit from the stored visibility.
        edit->setEnabled(false);
        // A caption is typed only for a column that is shown.
        connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        customBoxes[size_t(i)] = box;
        customEdits[size_t(i)] = edit;
        // Texts, numbers and dates in three columns of the page.
        const int group = i < 5 ? 0 : (i < 8 ? 1 : 2);
        const int row = i < 5 ? i : (i < 8 ? i - 5 : i - 8);
        customGrid->addWidget(box, row, group * 2);
        customGrid->addWidget(edit, row, group * 2 + 1);
    }
    auto *customNote = new QLabel(QStringLiteral("货品资料中的自定义项目，根据你的需要，可以自定义字段名称 \n"
                                                 "字符项1--字符项5为文本型;  数值项1--数值项3为数值型;  \n"
                                                 "日期项1--日期项3为日期型"),
                                  custom);
    customNote->setStyleSheet(QStringLiteral("color: #0000A0;"));
    auto *customLayout = new QVBoxLayout(custom);
    customLayout->addLayout(customGrid);
    customLayout->addStretch(1);
    customLayout->addWidget(customNote);

    PageControl1->addTab(software, QStringLiteral(" 软件设置 "));
    PageControl1->addTab(custom, QStringLiteral("自定义字段"));

    rsPrintNum = spinBox(this, "rsPrintNum", 5, 20);
    auto *printLabel = new QLabel(QStringLiteral("打印固定行数："), this);
    printLabel->setBuddy(rsPrintNum);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With autoDefault off, pressing Enter in an edit does not trigger OK.
    for (QPushButton *b : {btnOk, btnClose})
        b->setAutoDefault(false);
    // accept runs only when saveFields returns true. After a failure the dialog stays open with
    // the user's edits.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (saveFields())
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(printLabel);
    bottom->addWidget(rsPrintNum);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    setFixedSize(620, 340);

    loadFields();
}

void TfrmSysInfoGl::loadFields()
{
    const SystemOptions &o = systemOptions();
    for (size_t i = 0; i < customBoxes.size(); ++i) {
        customEdits[i]->setText(o.CustomCaptions[i]);
        customBoxes[i]->setChecked(o.CustomVisible[i]);
        // setChecked emits toggled only when the check state actually changes. Setting the edit's
        // state here keeps it in step even when no signal fires.
        customEdits[i]->setEnabled(o.CustomVisible[i]);
    }
    rceAmount->setValue(o.AmountDecimals);
    rcePrice->setValue(o.PriceDecimals);
    rceTotal->setValue(o.TotalDecimals);
    CheckBox2->setChecked(o.AutoItemCode);
    cbTM->setChecked(o.BarcodeInput);
    rsPrintNum->setValue(o.PrintRows);
}

bool TfrmSysInfoGl::saveFields()
{
    // Starting from a copy of the current options keeps every field this dialog does not show,
    // such as CompanyName, at its present value.
    SystemOptions o = systemOptions();
    // Entry 12 stays as loaded.
    for (size_t i = 0; i < customBoxes.size(); ++i) {
        // Only the eleven entries the dialog has are overwritten.
        o.CustomCaptions[i] = customEdits[i]->text();
        o.CustomVisible[i] = customBoxes[i]->isChecked();
    }
    o.AmountDecimals = rceAmount->value();
    o.PriceDecimals = rcePrice->value();
    o.TotalDecimals = rceTotal->value();
    o.AutoItemCode = CheckBox2->isChecked();
    o.BarcodeInput = cbTM->isChecked();
    o.PrintRows = rsPrintNum->value();
    // The database first: the running program takes the options only once they are stored.
    if (auto r = OptionsStore(dmData->db()).saveOptions(o); !r) {
        // On failure nothing is applied and nothing is written to the configuration file.
        showFailure(kMsgSaveFailed, r.error());
        return false;
    }
    // Applied only after the store has committed, so the running program never shows options the
    // database lacks.
    applyOptions(o);
    IniFile ini = config();
    // saveOptions writes neither PrintRows nor BarcodeInput, so they are written to the
    // configuration file here. A failed write only warns: the database part is already committed
    // and applied, and true is still returned.
    if (!ini.writeInteger(kSectionConfig, kKeyPrintRows, o.PrintRows) || !ini.writeBool(kSectionConfig, kKeyBarcode, o.BarcodeInput))
        ShowMsg(QStringLiteral("无法写入配置文件“%1”，打印行数和条码输入设置在下次启动时不会保留！").arg(ini.fileName()),
                MsgWarning);
    ShowMsg(QStringLiteral("当前软件设置更改成功！"), MsgInfo);
    return true;
}

} // namespace tarvik::admin
