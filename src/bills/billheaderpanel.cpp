/*
 * Builds the header box of a bill editor, one panel class per bill group. The base constructor
 * makes the fields every group shares; create() picks the group's subclass from a table and then
 * calls build(), whose layOut() places those fields and makes the group's own, after which the
 * kind's tab order is applied by object name. showBill() and showBlank() fill the fields from a
 * day-list row or empty them, and header() reads them back. Text boxes take their typing limit
 * from the schema column length, but setWholeText() widens it so longer stored texts are shown and
 * saved uncut. The production panel adds a product whose total follows quantity × price, and
 * signals when its code box is entered.
 */
#include "bills/billheaderpanel.h"

#include "data/rowset.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/widgets/dateedit.h"
#include "master/numberbox.h"
#include "master/partnerui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace tarvik::bills {

namespace {

// A display-only box: read-only, never takes focus, and shaded with kReadOnlyShade so it looks
// different from the typed fields.
QLineEdit *lockedEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kReadOnlyShade);
    e->setPalette(p);
    return e;
}

// Editable, but typed text is never added to the list; the list itself comes from the code list
// that codeListOf() names.
QComboBox *codeListBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// The property holding a box's typing limit, the length of its column.
const char kTypingLimit[] = "typingLimit";

// Only a known column with a positive length sets the limit and records it in kTypingLimit;
// otherwise the box keeps its length and setWholeText() leaves it alone.
void limitTo(QLineEdit *edit, const QString &table, const QString &column)
{
    if (const TableDef *t = findTable(table))
        if (const ColumnDef *c = t->column(column); c && c->length > 0) {
            edit->setMaxLength(c->length);
            edit->setProperty(kTypingLimit, c->length);
        }
}

// Header text boxes are limited by the columns of the DepotM table.
QLineEdit *textBox(QWidget *parent, const char *name, const char *column)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    limitTo(e, QStringLiteral("DepotM"), QString::fromLatin1(column));
    return e;
}

// A text field with a chooser button at its right.
QWidget *chooserField(QWidget *parent, QLineEdit *edit, QToolButton *button)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Reparenting moves the edit and button into the wrapper, so placing the wrapper in the grid
    // places both.
    edit->setParent(w);
    button->setParent(w);
    button->setText(QStringLiteral("…"));
    button->setFocusPolicy(Qt::NoFocus);
    l->addWidget(edit, 1);
    l->addWidget(button);
    return w;
}

} // namespace

QWidget *warningNote(const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(4, 0, 4, 0);
    auto *icon = new QLabel(w);
    icon->setPixmap(w->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    icon->setAlignment(Qt::AlignTop);
    l->addWidget(icon);
    auto *label = new QLabel(text, w);
    label->setObjectName(QStringLiteral("noteText"));
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    // The Disabled colour is set as well, so the note stays red when the panel is disabled.
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::red);
    label->setPalette(p);
    l->addWidget(label, 1);
    return w;
}

// ---------------------------------------------------------------- the common fields

BillHeaderPanel::BillHeaderPanel(const BillKind &kind, QWidget *parent) : QGroupBox(parent), m_kind(kind)
{
    // The shared fields exist before build(), since every group's layOut() places them; their
    // object names are what the kind's tabOrder list looks up.
    setObjectName(QStringLiteral("GroupBox1"));
    edtCode = lockedEdit(this, "edtCode");
    dtpMakeDate = new DateEdit(today(), this);
    dtpMakeDate->setObjectName(QStringLiteral("dtpMakeDate"));
    cbbDepot = codeListBox(this, "cbbDepot");
    cbbEmpName = codeListBox(this, "cbbEmpName");
    mem = new QPlainTextEdit(this);
    mem->setObjectName(QStringLiteral("Mem"));
    mem->setTabChangesFocus(true);
    mem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mem->setFixedHeight(44);
    // The object name depends on hasScCode(), so the kind's tabOrder must use the matching
    // spelling.
    edtOldCode = textBox(this, kind.hasScCode() ? "edtOLDcode" : "edtOldCode", "F_OldCode");
    button1 = new QPushButton(QStringLiteral("增行"), this);
    button1->setObjectName(QStringLiteral("Button1"));
    button2 = new QPushButton(QStringLiteral("删行"), this);
    button2->setObjectName(QStringLiteral("Button2"));
    connect(button1, &QPushButton::clicked, this, &BillHeaderPanel::addLineClicked);
    connect(button2, &QPushButton::clicked, this, &BillHeaderPanel::deleteLineClicked);
}

void BillHeaderPanel::build()
{
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    // This is a virtual call made after construction (create() calls build()), so it reaches the
    // subclass's layOut().
    layOut(g);
    // The first field column holds the longest texts (numbers, partners, remarks).
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 2);
    QWidget *previous = nullptr;
    // Each found widget is chained after the one before it, in list order; in release builds a
    // name with no widget is skipped and the chain goes on from the last one found.
    for (const QString &name : m_kind.tabOrder) {
        auto *w = findChild<QWidget *>(name);
        Q_ASSERT_X(w, "BillHeaderPanel", "a tab-order name the panel lacks");
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

QLabel *BillHeaderPanel::caption(const QString &text)
{
    auto *l = new QLabel(text, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Logical column c takes two grid columns: 2c for the caption and 2c+1 for the field. For example,
// column 2 uses grid columns 4 and 5, which is why the stretches sit on 1, 3 and 5. A caption
// beside a multi-row field is aligned to the top.
void BillHeaderPanel::put(QGridLayout *grid, int row, int column, const QString &label, QWidget *field, int rowSpan,
                          int columnSpan)
{
    QLabel *l = caption(label);
    if (rowSpan > 1)
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(l, row, column * 2);
    grid->addWidget(field, row, column * 2 + 1, rowSpan, columnSpan);
}

// The client box exists only on panels whose layOut() calls this; elsewhere cbeClient stays null,
// and showBill(), showBlank() and header() check for that.
QWidget *BillHeaderPanel::makeClientField()
{
    cbeClient = textBox(this, "cbeClient", "F_client");
    cbeClientButton = new QToolButton(this);
    cbeClientButton->setObjectName(QStringLiteral("cbeClientButton"));
    connect(cbeClientButton, &QToolButton::clicked, this, &BillHeaderPanel::clientButtonClicked);
    // A partner's full name, such as "慈溪长河电线电缆有限公司", is read whole.
    cbeClient->setMinimumWidth(cbeClient->fontMetrics().horizontalAdvance(QString(13, QChar(0x56FD))) + 12);
    return chooserField(this, cbeClient, cbeClientButton);
}

QWidget *BillHeaderPanel::makeTypeBox()
{
    // The object name depends on the store, so tab orders name cbbCPtype for the product store and
    // cbbCLtype otherwise.
    cbbType = codeListBox(this, m_kind.productStore() ? "cbbCPtype" : "cbbCLtype");
    // The designed items stand until the box is first entered; then its code list replaces them.
    cbbType->addItems(m_kind.designedTypes);
    // An index of -1 leaves the edit text empty, so no designed item shows as chosen.
    cbbType->setCurrentIndex(-1);
    return cbbType;
}

QWidget *BillHeaderPanel::makeScCode()
{
    edtSCcode = textBox(this, "edtSCcode", "F_SCcode");
    return edtSCcode;
}

// The constructor's two buttons move into a row with a trailing stretch, so they sit at its left.
QWidget *BillHeaderPanel::lineButtons()
{
    auto *w = new QWidget(this);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    button1->setParent(w);
    button2->setParent(w);
    l->addWidget(button1);
    l->addWidget(button2);
    l->addStretch(1);
    return w;
}

// For example, with a recorded limit of 20, a 30-character text raises maxLength to 30, and a
// later empty text brings it back to 20. A box with no recorded limit keeps its maxLength
// unchanged.
void BillHeaderPanel::setWholeText(QLineEdit *edit, const QString &text)
{
    // The column itself keeps any length (imports and other programs may write more than is typed
    // here); a box that cut it would save the cut text back.
    const QVariant limit = edit->property(kTypingLimit);
    if (limit.isValid())
        edit->setMaxLength(std::max(limit.toInt(), int(text.size())));
    edit->setText(text);
}

void BillHeaderPanel::setNumber(const QString &number)
{
    edtCode->setText(number);
}

// A row without a valid make date shows today; fields the group did not create are skipped.
void BillHeaderPanel::showBill(const RowSet &dayList, int row)
{
    const BillHeader h = BillHeader::fromRow(dayList, row);
    edtCode->setText(h.code);
    dtpMakeDate->setDate(h.makeDate.isValid() ? h.makeDate : today());
    cbbEmpName->setEditText(h.empName);
    cbbDepot->setEditText(h.depot);
    if (cbbType)
        cbbType->setEditText(h.clType);
    if (cbeClient)
        setWholeText(cbeClient, h.client);
    setWholeText(edtOldCode, h.oldCode);
    if (edtSCcode)
        setWholeText(edtSCcode, h.scCode);
    mem->setPlainText(h.mem);
}

// Null boxes are skipped. Going through setWholeText() with an empty text also puts each line edit
// back to its column limit.
void BillHeaderPanel::showBlank(const QString &number)
{
    edtCode->setText(number);
    dtpMakeDate->setDate(today());
    for (QComboBox *box : {cbbEmpName, cbbType, cbbDepot})
        if (box)
            box->setEditText(QString());
    mem->clear();
    for (QLineEdit *box : {edtOldCode, edtSCcode, cbeClient})
        if (box)
            setWholeText(box, QString());
}

// The combos give their current text, which for an editable box is what the user typed, whether or
// not it is in the list.
BillHeader BillHeaderPanel::header() const
{
    BillHeader h;
    h.code = edtCode->text();
    h.makeDate = dtpMakeDate->date();
    h.empName = cbbEmpName->currentText();
    h.depot = cbbDepot->currentText();
    h.mem = mem->toPlainText();
    h.oldCode = edtOldCode->text();
    if (edtSCcode)
        h.scCode = edtSCcode->text();
    if (cbbType)
        h.clType = cbbType->currentText();
    if (cbeClient)
        h.client = cbeClient->text();
    return h;
}

// The null check on cbbType matters when the panel has no type box: a null box would otherwise
// equal a null cbbType and get the type list. Here a null box returns "" instead.
QString BillHeaderPanel::codeListOf(const QComboBox *box) const
{
    if (box == cbbEmpName)
        return QStringLiteral("empname");
    if (box == cbbDepot)
        return QStringLiteral("depot");
    if (box && box == cbbType)
        return m_kind.typeCodeList;
    return {};
}

// ---------------------------------------------------------------- the four groups

namespace {

// Raw material receipt and issue.
class RawHeaderPanel : public BillHeaderPanel {
public:
    RawHeaderPanel(const BillKind &kind, QWidget *parent) : BillHeaderPanel(kind, parent) {}

protected:
    void layOut(QGridLayout *g) override
    {
        put(g, 0, 0, QStringLiteral("单据编号："), edtCode);
        put(g, 0, 1, kind().makeDateCaption, dtpMakeDate);
        put(g, 0, 2, kind().typeCaption, makeTypeBox());
        put(g, 1, 0, kind().clientCaption, makeClientField());
        put(g, 1, 1, QStringLiteral("部    门："), cbbDepot);
        put(g, 1, 2, QStringLiteral("经 手 人："), cbbEmpName);
        put(g, 2, 0, QStringLiteral("备    注："), mem);
        put(g, 2, 1, QStringLiteral("生产单号："), edtOldCode);
        // Grid column 5 is the field cell of logical column 2, so the buttons sit under the type
        // box.
        g->addWidget(lineButtons(), 2, 5);
    }
};

// Finished goods receipt and issue.
class FinishedHeaderPanel : public BillHeaderPanel {
public:
    FinishedHeaderPanel(const BillKind &kind, QWidget *parent) : BillHeaderPanel(kind, parent) {}

protected:
    void layOut(QGridLayout *g) override
    {
        put(g, 0, 0, QStringLiteral("单据编号："), edtCode);
        put(g, 0, 1, kind().makeDateCaption, dtpMakeDate);
        put(g, 0, 2, kind().typeCaption, makeTypeBox());
        put(g, 1, 0, QStringLiteral("部    门："), cbbDepot);
        put(g, 1, 2, QStringLiteral("经 手 人："), cbbEmpName);
        // makeScCode() creates edtSCcode here; panels that never call it leave it null.
        put(g, 2, 0, QStringLiteral("生产单号："), makeScCode());
        // Placed at logical column 1 with a span of 3, the remarks field covers grid columns 3 to
        // 5 across two rows.
        put(g, 2, 1, QStringLiteral("备    注："), mem, 2, 3);
        put(g, 3, 0, QStringLiteral("原始单号："), edtOldCode);
        g->addWidget(lineButtons(), 4, 1);
        // The note is placed here only when the kind puts it in the header box.
        if (kind().notePlace == NotePlace::HeaderBox)
            g->addWidget(warningNote(kind().note, this), 4, 3, 1, 3);
    }
};

// Sale and sales return.
class SalesHeaderPanel : public BillHeaderPanel {
public:
    SalesHeaderPanel(const BillKind &kind, QWidget *parent) : BillHeaderPanel(kind, parent) {}

protected:
    void layOut(QGridLayout *g) override
    {
        put(g, 0, 0, QStringLiteral("单据编号："), edtCode);
        put(g, 0, 1, kind().makeDateCaption, dtpMakeDate);
        put(g, 0, 2, QStringLiteral("经 手 人："), cbbEmpName);
        put(g, 1, 0, QStringLiteral("部    门："), cbbDepot);
        put(g, 1, 1, kind().clientCaption, makeClientField());
        put(g, 2, 0, QStringLiteral("生产单号："), makeScCode());
        put(g, 2, 1, QStringLiteral("备    注："), mem, 2, 3);
        put(g, 3, 0, QStringLiteral("原始单号："), edtOldCode);
        g->addWidget(lineButtons(), 4, 1);
    }
};

// One instantiation per panel type gives the plain function pointer that the kPanels table stores.
template <typename Panel>
BillHeaderPanel *makePanel(const BillKind &kind, QWidget *parent)
{
    return new Panel(kind, parent);
}

// The panel of each bill group.
const std::pair<BillGroup, BillHeaderPanel *(*)(const BillKind &, QWidget *)> kPanels[] = {
    {BillGroup::Raw, makePanel<RawHeaderPanel>},
    {BillGroup::Production, makePanel<ProductionHeaderPanel>},
    {BillGroup::Finished, makePanel<FinishedHeaderPanel>},
    {BillGroup::Sales, makePanel<SalesHeaderPanel>},
};

} // namespace

// The first table entry whose group matches is built and returned. A group with no entry asserts
// in debug builds and returns null otherwise.
BillHeaderPanel *BillHeaderPanel::create(const BillKind &kind, QWidget *parent)
{
    for (const auto &[group, make] : kPanels)
        if (group == kind.group) {
            BillHeaderPanel *panel = make(kind, parent);
            panel->build();
            return panel;
        }
    Q_ASSERT_X(false, "BillHeaderPanel::create", "a bill group without a panel");
    return nullptr;
}

// ---------------------------------------------------------------- production

ProductionHeaderPanel::ProductionHeaderPanel(const BillKind &kind, QWidget *parent) : BillHeaderPanel(kind, parent) {}

// The product fields are made here rather than in the constructor, so only the production panel
// has them.
void ProductionHeaderPanel::layOut(QGridLayout *g)
{
    cbeGoodCode = new QLineEdit(this);
    cbeGoodCode->setObjectName(QStringLiteral("cbeGoodCode"));
    limitTo(cbeGoodCode, QStringLiteral("DepotD"), QStringLiteral("F_GoodCode"));
    cbeGoodCodeButton = new QToolButton(this);
    cbeGoodCodeButton->setObjectName(QStringLiteral("cbeGoodCodeButton"));
    connect(cbeGoodCodeButton, &QToolButton::clicked, this, &ProductionHeaderPanel::productButtonClicked);
    connect(cbeGoodCode, &QLineEdit::returnPressed, this, &ProductionHeaderPanel::productCodeEntered);
    // Leaving the box emits only when the trimmed code differs from m_shownCode, so tabbing
    // through an unchanged code asks for nothing.
    connect(cbeGoodCode, &QLineEdit::editingFinished, this, [this] {
        if (cbeGoodCode->text().trimmed() != m_shownCode)
            emit productCodeEntered();
    });
    edtGoodName = lockedEdit(this, "edtGoodName");
    edttype = lockedEdit(this, "edttype");
    edtspec = lockedEdit(this, "edtspec");
    edtUnit = lockedEdit(this, "edtUnit");
    rceAmount = new NumberBox(this, NumberBox::kQuantityPlaces);
    rceAmount->setObjectName(QStringLiteral("rceAmount"));
    rceAmount->setCaption(QStringLiteral("数量"));
    cePrice = new NumberBox(this, NumberBox::kMoneyPlaces, QStringLiteral("￥,0.00##;-￥,0.00##"));
    cePrice->setObjectName(QStringLiteral("cePrice"));
    cePrice->setCaption(QStringLiteral("单价"));
    ceTotalPrice = new NumberBox(this, NumberBox::kMoneyPlaces, QStringLiteral("￥,0.00##;-￥,0.00##"));
    ceTotalPrice->setObjectName(QStringLiteral("ceTotalPrice"));
    ceTotalPrice->setCaption(QStringLiteral("金额合计"));
    // The total is derived and never typed: it is read-only, takes no focus, and is shaded like
    // the locked boxes.
    ceTotalPrice->setReadOnly(true);
    ceTotalPrice->setFocusPolicy(Qt::NoFocus);
    {
        QPalette p = ceTotalPrice->palette();
        p.setColor(QPalette::Base, kReadOnlyShade);
        ceTotalPrice->setPalette(p);
    }
    // A user change to either box recomputes the total and then signals. showProduct() and
    // fillProduct() block these boxes, so loading values sends no signal.
    for (NumberBox *box : {rceAmount, cePrice})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            recomputeTotal();
            emit quantityOrPriceChanged();
        });

    // The unit box sits right of the quantity, capped at 60 pixels so the quantity takes the spare
    // width.
    auto *amount = new QWidget(this);
    auto *al = new QHBoxLayout(amount);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(2);
    rceAmount->setParent(amount);
    edtUnit->setParent(amount);
    edtUnit->setMaximumWidth(60);
    al->addWidget(rceAmount, 1);
    al->addWidget(edtUnit);

    put(g, 0, 0, QStringLiteral("单据编号："), edtCode);
    put(g, 0, 1, kind().makeDateCaption, dtpMakeDate);
    put(g, 0, 2, QStringLiteral("经 手 人："), cbbEmpName);
    put(g, 1, 0, QStringLiteral("生产单号："), edtOldCode);
    put(g, 1, 2, QStringLiteral("部    门："), cbbDepot);
    put(g, 2, 0, QStringLiteral("货    号："), chooserField(this, cbeGoodCode, cbeGoodCodeButton));
    put(g, 2, 1, QStringLiteral("名    称："), edtGoodName);
    put(g, 2, 2, QStringLiteral("规    格："), edtspec);
    put(g, 3, 0, QStringLiteral("类    型："), edttype);
    put(g, 3, 1, QStringLiteral("数    量："), amount);
    put(g, 3, 2, QStringLiteral("单    价："), cePrice);
    put(g, 4, 0, QStringLiteral("金额合计："), ceTotalPrice);
    put(g, 4, 1, QStringLiteral("备    注："), mem, 1, 3);
    g->addWidget(lineButtons(), 5, 1);
}

// For example, quantity 2.5 at price 4.00 gives 10.00. The blocker keeps this set from emitting
// the total's own valueChanged.
void ProductionHeaderPanel::recomputeTotal()
{
    const QSignalBlocker block(ceTotalPrice);
    ceTotalPrice->setValue(rceAmount->value() * cePrice->value());
}

ProductLine ProductionHeaderPanel::product() const
{
    ProductLine p;
    p.code = cbeGoodCode->text();
    p.name = edtGoodName->text();
    p.type = edttype->text();
    p.spec = edtspec->text();
    p.unit = edtUnit->text();
    p.price = cePrice->value();
    p.amount = rceAmount->value();
    p.total = ceTotalPrice->value();
    return p;
}

// All three number boxes are blocked, so the stored total is shown as it is, without being
// recomputed. m_shownCode records the code, which keeps the editingFinished handler quiet until
// the code is changed.
void ProductionHeaderPanel::showProduct(const ProductLine &p)
{
    const QSignalBlocker a(rceAmount), b(cePrice), c(ceTotalPrice);
    setWholeText(cbeGoodCode, p.code);
    edtGoodName->setText(p.name);
    edttype->setText(p.type);
    edtspec->setText(p.spec);
    edtUnit->setText(p.unit);
    cePrice->setValue(p.price);
    rceAmount->setValue(p.amount);
    ceTotalPrice->setValue(p.total);
    m_shownCode = p.code.trimmed();
}

// Item keys are matched without regard to case, and a missing key gives an empty text. Only a
// quantity of 0 becomes 1, so a quantity of 3 stays 3; the total is then recomputed from the new
// price.
void ProductionHeaderPanel::fillProduct(const QVariantMap &item, double price)
{
    auto text = [&](const char *field) {
        for (auto it = item.begin(); it != item.end(); ++it)
            if (it.key().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return it.value().toString();
        return QString();
    };
    const QSignalBlocker a(rceAmount), b(cePrice);
    setWholeText(cbeGoodCode, text("F_code"));
    edtGoodName->setText(text("F_name"));
    edttype->setText(text("F_type"));
    edtspec->setText(text("F_spec"));
    edtUnit->setText(text("F_unit"));
    cePrice->setValue(price);
    if (rceAmount->value() == 0)
        rceAmount->setValue(1);
    recomputeTotal();
    m_shownCode = cbeGoodCode->text().trimmed();
}

// The code stays as overtyped, and m_shownCode takes it, so leaving the box with that same code
// does not signal again.
void ProductionHeaderPanel::clearProductTexts()
{
    for (QLineEdit *e : {edtGoodName, edttype, edtspec, edtUnit})
        e->clear();
    m_shownCode = cbeGoodCode->text().trimmed();
}

// The header fields come first, then the product joined from the same day-list row.
void ProductionHeaderPanel::showBill(const RowSet &dayList, int row)
{
    BillHeaderPanel::showBill(dayList, row);
    showProduct(ProductLine::fromDayRow(dayList, row));
}

void ProductionHeaderPanel::showBlank(const QString &number)
{
    BillHeaderPanel::showBlank(number);
    showProduct(ProductLine());
}

} // namespace tarvik::bills
