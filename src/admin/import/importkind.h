#pragma once

#include <QString>

namespace tarvik::admin {

// What the import wizard is run for: master data of a table (kinds 1 to 4, from the main
// window's commands) or lines of the bill being edited (kinds 10 to 13, from "Excel导入" of
// the raw-material receipt and issue and the production requisition and return editors).
struct ImportKind {
    int kind = 0;
    QString table;      // cfg_import.F_tablename of its mapping
    QString sampleFile; // in the program folder
    int commandCode = 0; // the main window's command (master kinds)
    QString codeField;  // the code column, "F_code", "F_Code", "F_GoodCode"
    QString nameField;  // the name column
    QString categoryFlag; // t_treecode.F_flag of the category column F_type ("" none)

    bool importsLines() const { return kind >= 10; }
    bool importsPartners() const { return kind == 3 || kind == 4; }
    int partnerFlag() const { return kind == 3 ? 1 : 0; } // t_client.F_operFlag: 1 customers, 0 suppliers

    // The kind with this number; nullptr for an unknown number.
    static const ImportKind *byKind(int kind);
};

// Where the sample files lie: the program folder (the executable's), unless a test sets another.
QString sampleFolder();
void setSampleFolder(const QString &folder);

} // namespace tarvik::admin
