#pragma once

#include "master/choosertarget.h"
#include "master/productstore.h"

#include <QDialog>
#include <QVariantMap>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarvik {

class DataGrid;
class NumberBox;
class TFrmProductGL;

// "产成品(BOM)档案": one product with its bill of materials, in new, change or
// copy mode. The lines live in the list window's line set; a new product's
// lines are an in-memory set that starts empty.
class TFrmProductEdit : public QDialog {
    Q_OBJECT
public:
    TFrmProductEdit(ProductEditMode mode, TFrmProductGL &list, QWidget *parent = nullptr);
    ~TFrmProductEdit() override;

    ProductEditMode mode() const { return m_mode; }
    ProductRecord record() const;
    void showRecord(const ProductRecord &record);
    void clearHeader();
    // What the material chooser appends to (target 11).
    ChooserTarget &bomTarget() { return m_target; }

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtPYcode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *cbeType = nullptr;
    QToolButton *sbType = nullptr;
    QLineEdit *edtSpec = nullptr;
    QComboBox *cbbUnit = nullptr;
    NumberBox *cePrice1 = nullptr;
    NumberBox *cePrice2 = nullptr;
    NumberBox *rceDeptUp = nullptr;
    NumberBox *rceDeptDown = nullptr;
    NumberBox *rceAmount = nullptr;
    NumberBox *cePrice = nullptr;
    NumberBox *ceTotalPrice = nullptr;
    std::array<QLabel *, 4> priceLabels{}; // of cePrice1, cePrice2, cePrice, ceTotalPrice
    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *cbFlag = nullptr;
    DataGrid *DBGridEh1 = nullptr;
    QPushButton *btnAddLine = nullptr; // 新增: the material chooser
    QPushButton *btnDelLine = nullptr; // 删除: the current line
    QMenu *popup = nullptr;
    QCheckBox *cbContinue = nullptr;
    QWidget *navigator = nullptr;
    QToolButton *sbFirst = nullptr;
    QToolButton *sbPrior = nullptr;
    QToolButton *sbNext = nullptr;
    QToolButton *sbLast = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    bool save();
    void reject() override;
    void addLines();
    void deleteLine();
    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class BomTarget : public ChooserTarget {
    public:
        explicit BomTarget(TFrmProductEdit &editor) : m_editor(editor) {}
        QStringList itemCodes() const override;
        QString ownerColumn() const override { return QStringLiteral("F_mainCode"); }
        QString ownerValue() const override;
        int priceKind() const override { return 1; }
        QString excludedBill() const override { return QString(); }
        bool appendLine(const QVariantMap &line) override;

    private:
        TFrmProductEdit &m_editor;
    };

    void setMode(ProductEditMode mode);
    void startEmptyBom();
    void offerEmptyLine();
    void prepareGrid();
    void onGridEnter(int row, int column, bool *handled);
    // The material of a code (every column a line copies), none, or a failure already told.
    Result<std::optional<QVariantMap>> lookUpMaterial(const QString &code);
    // Copies the material into the line. As entered (Enter) the line also gets its default price;
    // checked at save, a price or custom text typed after the code stays.
    void fillFromMaterial(int row, const QVariantMap &material, bool asEntered = true);
    void clearMaterialTexts(int row);
    bool materialChanged(int row) const;
    bool checkLinesBeforeSave();
    void moveTo(int row);
    bool headerChanged() const;
    void recomputeTotal();

    ProductEditMode m_mode;
    TFrmProductGL &m_list;
    RowSet &m_lines;
    BomTarget m_target;
    ProductRecord m_loaded;
    bool m_done = false;
    bool m_fillingLine = false; // the program, not the user, is writing a line's material
};

} // namespace tarvik
