/*
 * Delegate of a DataGrid that draws its cells, builds and fills their editors, and checks typed
 * numbers before they reach the model. paint draws the text on one font baseline and, for columns
 * with editButton, a "…" button at the right edge; editorEvent turns a left click on that button
 * into editButtonClicked. createEditor gives an editable combo for pick lists or a line edit with
 * a length limit, a number validator and a "…" action, and setEditorData and setModelData convert
 * between model values and text. eventFilter catches Tab and Enter, asks refusal(), and keeps the
 * editor open through showRefusal while the warning is up. Enter posts the cell, closes the editor
 * and hands over to the grid's handleEnter.
 */
#include "data/grid/griddelegate.h"

#include "data/grid/datagrid.h"
#include "data/grid/displayformat.h"
#include "data/grid/rowsetmodel.h"
#include "data/prompts.h"
#include "data/rowset.h"
#include "data/valuerules.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>

namespace tarvik {

namespace {

// Draws "…" in the palette's button-text colour on a transparent pixmap, to serve as the line
// edit's trailing action.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QApplication::palette().color(QPalette::ButtonText));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("…"));
    return QIcon(pm);
}

} // namespace

GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The strip is anchored so it ends exactly at cell.right(), and it takes the whole cell when the
// cell is narrower than kButtonWidth.
QRect GridDelegate::buttonRect(const QRect &cell)
{
    const int w = std::min(kButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Checks in order: the RowSet declaring the field numeric (check columns excepted), then this
// cell's value, then a display format with digit placeholders. Last, the first non-null value
// among the first 20 rows decides, and a column that is null throughout counts as text. The answer
// drives the editor's validator and alignment and the number checks on commit.
bool GridDelegate::isNumericColumn(const QModelIndex &index) const
{
    const auto *model = m_grid->model();
    const int col = index.column();
    if (model->rowSet() && model->rowSet()->isNumericField(model->fieldOf(col)) && !model->isCheckColumn(col))
        return true;
    if (isNumericValue(model->value(index.row(), col)))
        return true;
    // An empty cell of a column whose other rows hold numbers, or that carries a number picture.
    const QString &fmt = model->columns().value(col).displayFormat;
    if (!fmt.isEmpty() && pictureDigits(fmt).hasDigits)
        return true;
    for (int r = 0; r < model->rowCount() && r < 20; ++r) {
        const QVariant v = model->value(r, col);
        if (!v.isNull())
            return isNumericValue(v);
    }
    return false;
}

void GridDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    QString text = opt.text;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    // The style draws the background, the selection, the tick and the focus; the text is
    // drawn here on one baseline taken from the cell's font. The style centres each text by
    // the line height of the whole text, also of the part cut off behind "…": Chinese
    // characters there come from a taller font, and such a cell ("RVV 2×0.75 1.8米 带插头")
    // showed its text higher than the rest of the row.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (text.isEmpty())
        return;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The text is inset by the style's focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect r = textRect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics fm(opt.font);
    const QString shown = fm.elidedText(text, opt.textElideMode, r.width());
    int x = r.left();
    if (opt.displayAlignment & Qt::AlignRight)
        x = r.right() + 1 - fm.horizontalAdvance(shown);
    else if (opt.displayAlignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - fm.horizontalAdvance(shown)) / 2;
    const int baseline = r.top() + (r.height() - fm.height() + 1) / 2 + fm.ascent();
    // Mirrors the style's colour choice: disabled, inactive when the window is not active, and
    // highlighted text on selected cells.
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    // Clipping to the text rect keeps elided text out of neighbouring cells and the button strip.
    painter->setClipRect(textRect, Qt::IntersectClip);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
    painter->drawText(QPoint(x, baseline), shown);
    painter->restore();
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &cols = m_grid->columns();
    const bool button = index.column() < cols.size() && cols[index.column()].editButton;
    if (!button) {
        paintCell(painter, option, index);
        return;
    }
    QStyleOptionViewItem textOpt(option);
    // The text area is narrowed first so elision leaves room for the button.
    textOpt.rect.setRight(option.rect.right() - kButtonWidth);
    paintCell(painter, textOpt, index);
    // The rest of the cell behind the button gets the cell's own background.
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.text = QStringLiteral("…");
    // The button is always drawn raised and enabled, never pressed.
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    b.palette = option.palette;
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &b, painter, w);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const GridColumn col = m_grid->columns().value(index.column());
    // A pick list takes precedence, and the combo is editable so values outside the list can still
    // be typed. The length limit and number validator apply only to the line edit.
    if (!col.pickList.isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(col.pickList);
        combo->setFrame(false);
        return combo;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (col.maxLength > 0)
        edit->setMaxLength(col.maxLength);
    if (isNumericColumn(index)) {
        // The pattern also accepts partial input such as "-", "." or "1e" so typing can go on;
        // whether the number is usable is judged later by refusal().
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(R"(^[-+]?\d*\.?\d*([eE][-+]?\d*)?$)")), edit));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (col.editButton) {
        QAction *a = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        a->setToolTip(QStringLiteral("选择 (Ctrl+Enter)"));
        // A persistent index follows the row if rows move while the editor is open, and a removed
        // row makes it invalid, so no signal is sent.
        const QPersistentModelIndex pidx(index);
        DataGrid *grid = m_grid;
        const QString field = col.field;
        connect(a, &QAction::triggered, grid, [grid, pidx, field] {
            if (pidx.isValid())
                emit grid->editButtonClicked(pidx.row(), field);
        });
    }
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    QString text;
    // Numbers and dates open as formatDisplay renders them with no picture: plain digits, day or
    // date-time text, and empty for a sentinel date.
    if (isNumericValue(v)) {
        // Numbers are edited in plain form, without grouping or currency signs.
        text = formatDisplay(v, {});
    } else if (isDateValue(v)) {
        text = formatDisplay(v, {});
    } else {
        text = v.toString();
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setEditText(text);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(text);
        // All text is selected so typing replaces the old value.
        edit->selectAll();
    }
}

namespace {

QString editorText(QWidget *editor)
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->text();
    return {};
}

} // namespace

// Returns an empty string when the text is accepted. Blank text, an invalid index and non-numeric
// columns are never refused. Otherwise text that parseTypedNumber cannot read gets
// notANumberRefusal, and a number that isStorableNumber rejects gets numberRefusal, both naming
// the column by its plain caption.
QString GridDelegate::refusal(QWidget *editor, const QModelIndex &index) const
{
    const QString text = editorText(editor).trimmed();
    if (text.isEmpty() || !index.isValid() || !isNumericColumn(index))
        return {};
    const QString field = plainCaption(m_grid->column(index.column()).title);
    const auto number = parseTypedNumber(text);
    if (!number)
        return notANumberRefusal(field, text);
    if (!isStorableNumber(*number))
        return numberRefusal(field, text);
    return {};
}

void GridDelegate::showRefusal(QWidget *editor, const QString &message)
{
    // m_refusing lasts exactly as long as the message box, so eventFilter can keep the focus loss
    // from posting or closing the editor. The guard covers an editor destroyed meanwhile, and the
    // focus and selection are restored for the correction.
    QPointer<QWidget> guard(editor);
    m_refusing = true;
    ShowMsg(message, MsgWarning);
    m_refusing = false;
    if (!guard)
        return;
    guard->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(guard.data()))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(guard.data()); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = editorText(editor);
    const QVariant old = index.data(Qt::EditRole);
    QVariant v;
    if (isNumericColumn(index)) {
        // Enter and the grid's own commits ask refusal() first; a cell left by a click ends here.
        if (const QString refused = refusal(editor, index); !refused.isEmpty()) {
            // The warning is queued so it appears after the commit now running has returned.
            QMetaObject::invokeMethod(m_grid, [refused] { ShowMsg(refused, MsgWarning); }, Qt::QueuedConnection);
            return; // the cell keeps its value
        }
        // Blank text stores null. Otherwise the parse cannot fail here, because refusal() has
        // already accepted the same text.
        v = text.trimmed().isEmpty() ? QVariant() : QVariant(*parseTypedNumber(text));
    } else if (text.isEmpty() && old.isNull()) {
        // An empty cell left untouched stays null rather than becoming an empty string. Non-empty
        // text is stored untrimmed.
        return; // nothing typed into an empty cell
    } else {
        v = text;
    }
    model->setData(index, v, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The editor covers the whole cell, button strip included; a line edit shows its own "…"
    // action there.
    editor->setGeometry(option.rect);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const auto &cols = m_grid->columns();
    if (index.column() < cols.size() && cols[index.column()].editButton
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Press and double-click on the button are swallowed too, so the view neither starts
        // editing nor changes selection from them. Only the release acts: it moves the current
        // cell there and then emits.
        if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease) {
                m_grid->setCurrentRow(index.row());
                m_grid->setCurrentColumn(index.column());
                emit m_grid->editButtonClicked(index.row(), cols[index.column()].field);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The refusal's message box takes the focus: the editor is neither posted nor closed for it.
    if (m_refusing && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QWidget *>(object);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        const bool tab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
        if (tab && editor) {
            // An accepted Tab falls through to the base delegate, which posts the cell and moves
            // on.
            if (const QString refused = refusal(editor, m_grid->view()->currentIndex()); !refused.isEmpty()) {
                showRefusal(editor, refused);
                return true;
            }
        }
        if (enter && editor) {
            // While the combo's list is open, Enter goes to the base delegate so the list's choice
            // is taken.
            if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->view()->isVisible())
                return QStyledItemDelegate::eventFilter(object, event);
            const QModelIndex current = m_grid->view()->currentIndex();
            if (const QString refused = refusal(editor, current); !refused.isEmpty()) {
                showRefusal(editor, refused);
                return true;
            }
            if (ke->modifiers() & Qt::ControlModifier) {
                // Ctrl+Enter presses the edit button of the cell.
                const int col = m_grid->currentColumn();
                // commitData comes before closeEditor so the typed value is posted first. This
                // path does not call handleEnter, leaving the focus to whoever handles the edit
                // button.
                if (col >= 0 && m_grid->column(col).editButton) {
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                    emit m_grid->editButtonClicked(m_grid->currentRow(), m_grid->column(col).field);
                    return true;
                }
            }
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            // Runs after the editor is closed, so the grid's Enter handling sees the posted value.
            m_grid->handleEnter();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace tarvik
