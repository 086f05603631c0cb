#pragma once

#include "admin/import/importkind.h"
#include "admin/import/importmapping.h"
#include "admin/import/workbook.h"
#include "data/rowset.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tarvik {
class ChooserTarget;
class DataGrid;
}

namespace tarvik::admin {

class SheetModel;

// "Excel 数据导入": the four-page wizard that reads one sheet of a spreadsheet file, maps its
// columns onto a table's columns (cfg_import, changed for this import only), shows the rows for
// correction and writes them: master data in one transaction, or lines into the bill being edited.
// Nothing is written before "完成", and a refused row leaves the wizard on its page with the
// preview as it was, the row shown.
class TfrmExcelImport : public QDialog {
    Q_OBJECT
public:
    // `target` is the bill being edited, for the line kinds (10 to 13).
    explicit TfrmExcelImport(const ImportKind &kind, ChooserTarget *target = nullptr, QWidget *parent = nullptr);
    ~TfrmExcelImport() override;

    // Runs the wizard modally for an import kind (placement 1); the line kinds need their target.
    static int run(int kind, ChooserTarget *target = nullptr);

    const ImportKind &kind() const { return m_kind; }
    int page() const { return m_page; }
    // The sample file of the kind in the program folder.
    static QString samplePath(const ImportKind &kind);

    // The buttons.
    void openSample();      // Button1
    void chooseSource();    // Button2
    void back();            // Button3 "上一步"
    void next();            // Button4 "下一步" / "完成"
    void sheetChosen(int index);
    // The preview's pop-up commands.
    void changeSelectedColumn(); // "批量修改当前所选列"
    void deleteSelectedRows();   // "删除当前指定所选行"

    // What tests and callers reach.
    QLineEdit *edtSamplePath = nullptr;
    QLineEdit *edtXlsFileName = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QTableView *DBGridEh1 = nullptr;
    DataGrid *DBGridEh2 = nullptr;
    DataGrid *DBGridEh3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QTabWidget *pages = nullptr;
    QAction *actChangeColumn = nullptr;
    QAction *actDeleteRows = nullptr;
    const SheetData &sheet() const { return m_sheet; }
    RowSet &mapping() { return m_mapping; }
    RowSet &preview() { return m_preview; }

private:
    QWidget *buildPreparePage();
    QWidget *buildSourcePage();
    QWidget *buildMappingPage();
    QWidget *buildPreviewPage();
    static QGroupBox *explanation(QWidget *parent, const QStringList &lines);
    void showPage(int page);

    bool openSource();    // entering page 1
    bool enterMapping();  // entering page 2
    bool enterPreview();  // entering page 3
    void finish();        // "完成"
    bool finishMaster();
    bool finishLines();
    QList<MappingRow> mappingRows() const;
    void showRefusal(const Error &error, int row, const QString &field);

    const ImportKind &m_kind;
    ChooserTarget *m_target;
    int m_page = 0;
    std::unique_ptr<Workbook> m_workbook;
    SheetData m_sheet;
    SheetModel *m_sheetModel = nullptr;
    RowSet m_mapping;
    RowSet m_preview;
};

// "批量修改当前列": one value for the chosen column of every selected row of the preview.
class TDLGeditCurList : public QDialog {
    Q_OBJECT
public:
    explicit TDLGeditCurList(QWidget *parent = nullptr);
    // The text as typed on "确定", empty on "取消".
    static QString ask(QWidget *parent);

    QLineEdit *edtCurValue = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace tarvik::admin
