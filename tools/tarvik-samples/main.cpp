// tarvik-samples: writes the sample workbooks of the spreadsheet import into the program folder.
// Each has the headings the delivered column mapping expects (the mapping tarvik-admin init puts
// into cfg_import: the rows with a heading, in their order) and two rows a factory might keep.
//
//   tarvik-samples OUTPUT_FOLDER
#include "data/seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

#include <xlsxwriter.h>

namespace {

// The sheet's columns come from the delivered mapping rows for table, so the two customer and
// supplier samples, both on t_client, get the same headings.
struct Sample {
    const char *file;
    const char *sheet;
    const char *table;
    // Two rows: target column -> value (numbers are written as numbers, texts as texts).
    QList<QHash<QString, QVariant>> rows;
};

QList<Sample> samples()
{
    using H = QHash<QString, QVariant>;
    // Numbers are written as double literals so writeSample puts them into number cells. Phone
    // numbers, postcodes and account numbers are strings, so they stay text. A field missing from
    // a row, or empty, leaves its cell blank.
    return {
        {"sample1.xlsx", "原材料资料", "t_goods",
         {H{{"F_code", "YL1001"}, {"F_name", "冷拉圆钢"}, {"F_PYcode", "6923456710011"}, {"F_type", "钢材/圆钢"},
            {"F_spec", "45# Φ16"}, {"F_unit", "公斤"}, {"F_address", "鞍钢"}, {"F_amount", 500.0}, {"F_price", 5.1},
            {"F_totalPrice", 2550.0}, {"F_price1", 5.3}, {"F_price2", 4.9}, {"F_Hdepot", 2000.0}, {"F_Ddepot", 200.0},
            {"F_Memo1", "轴类零件用料"}},
          H{{"F_code", "YL1002"}, {"F_name", "不锈钢六角螺栓"}, {"F_PYcode", "6923456710028"}, {"F_type", "五金件/紧固件"},
            {"F_spec", "M8×30 304"}, {"F_unit", "个"}, {"F_address", "宁波"}, {"F_amount", 3000.0}, {"F_price", 0.45},
            {"F_totalPrice", 1350.0}, {"F_price1", 0.5}, {"F_price2", 0.42}, {"F_Hdepot", 10000.0}, {"F_Ddepot", 1000.0},
            {"F_Memo1", ""}}}},
        {"sample2.xlsx", "产成品资料", "Product",
         {H{{"F_code", "CP1001"}, {"F_name", "台式电风扇"}, {"F_PYcode", "TS30"}, {"F_type", "电风扇/台扇"},
            {"F_spec", "FT-30 300mm 三档"}, {"F_unit", "台"}, {"F_amount", 50.0}, {"F_price", 128.0},
            {"F_totalprice", 6400.0}, {"F_price1", 140.0}, {"F_price2", 118.0}, {"F_deptUp", 300.0},
            {"F_deptDown", 20.0}, {"F_Memo1", ""}},
          H{{"F_code", "CP1002"}, {"F_name", "吸顶排气扇"}, {"F_PYcode", "PQ25"}, {"F_type", "排气扇/吊顶式"},
            {"F_spec", "BPT10-25 250mm"}, {"F_unit", "台"}, {"F_amount", 30.0}, {"F_price", 86.0},
            {"F_totalprice", 2580.0}, {"F_price1", 95.0}, {"F_price2", 80.0}, {"F_deptUp", 200.0},
            {"F_deptDown", 10.0}, {"F_Memo1", "工程配套"}}}},
        {"sample3.xlsx", "客户档案", "t_client",
         {H{{"F_Code", "KH101"}, {"F_Name", "绍兴越城五金交电公司"}, {"F_type", "批发商"}, {"F_LinkMan", "许文博"},
            {"F_Phone", "0575-85126643"}, {"F_handPhone", "13967528810"}, {"F_fax", "0575-85126644"},
            {"F_Address", "浙江省绍兴市越城区解放北路218号"}, {"F_Postcode", "312000"},
            {"F_bank", "工商银行绍兴越城支行"}, {"F_account", "1211010109200135566"},
            {"F_ratecode", "91330602MA2BX4KE3L"}, {"F_homepage", ""}, {"F_Email", "xuwb@yuecheng-wj.cn"},
            {"F_Enrol", "许文博"}, {"F_empName", "张建国"}, {"F_Mem", "月结30天"}},
          H{{"F_Code", "KH102"}, {"F_Name", "嘉兴禾城家电商场"}, {"F_type", "零售商"}, {"F_LinkMan", "沈佳怡"},
            {"F_Phone", "0573-82076215"}, {"F_handPhone", "13857316642"}, {"F_fax", ""},
            {"F_Address", "浙江省嘉兴市南湖区中山东路1180号"}, {"F_Postcode", "314000"},
            {"F_bank", "农业银行嘉兴分行"}, {"F_account", "19415101040012873"}, {"F_ratecode", "91330402MA28A6JY1T"},
            {"F_homepage", ""}, {"F_Email", ""}, {"F_Enrol", "顾建明"}, {"F_empName", "李晓红"}, {"F_Mem", ""}}}},
        {"sample4.xlsx", "供应厂商", "t_client",
         {H{{"F_Code", "GY101"}, {"F_Name", "无锡锡山金属材料有限公司"}, {"F_type", "钢材供应商"}, {"F_LinkMan", "华志刚"},
            {"F_Phone", "0510-88216630"}, {"F_handPhone", "13861738825"}, {"F_fax", "0510-88216631"},
            {"F_Address", "江苏省无锡市锡山区东亭街道春晖路58号"}, {"F_Postcode", "214101"},
            {"F_bank", "建设银行无锡锡山支行"}, {"F_account", "32001618636052507788"},
            {"F_ratecode", "91320205MA1MXT2Q6K"}, {"F_homepage", ""}, {"F_Email", "sales@xs-metal.cn"},
            {"F_Enrol", "华国强"}, {"F_empName", "王磊"}, {"F_Mem", "圆钢、扁钢"}},
          H{{"F_Code", "GY102"}, {"F_Name", "台州黄岩塑胶原料经营部"}, {"F_type", "化工供应商"}, {"F_LinkMan", "林海燕"},
            {"F_Phone", "0576-84228107"}, {"F_handPhone", "13906561274"}, {"F_fax", ""},
            {"F_Address", "浙江省台州市黄岩区北院大道369号"}, {"F_Postcode", "318020"},
            {"F_bank", "台州银行黄岩支行"}, {"F_account", "6012311200098765"}, {"F_ratecode", "92331003MA2DK8P05X"},
            {"F_homepage", ""}, {"F_Email", ""}, {"F_Enrol", "林海燕"}, {"F_empName", "陈志强"}, {"F_Mem", "现款现货"}}}},
        {"sample10.xlsx", "单据明细", "depotD",
         {H{{"F_GoodCode", "YL0001"}, {"F_GoodName", "圆钢"}, {"F_type", "钢材/圆钢"}, {"F_spec", "Q235 Φ20"},
            {"F_address", "鞍钢"}, {"F_unit", "公斤"}, {"F_amount", 200.0}, {"F_price", 4.6}, {"F_totalPrice", 920.0}},
          H{{"F_GoodCode", "YL0004"}, {"F_GoodName", "冷轧钢板"}, {"F_type", "钢材/钢板"}, {"F_spec", "SPCC 1.0×1250×2500"},
            {"F_address", "宝钢"}, {"F_unit", "张"}, {"F_amount", 20.0}, {"F_price", 128.0}, {"F_totalPrice", 2560.0}}}},
    };
}

// One sheet column: field is the target column looked up in a sample row, heading the text in the
// first sheet row.
struct Column {
    QString field;
    QString heading;
};

// The columns the delivered mapping fills from a sheet, per table, in the mapping's order.
QHash<QString, QList<Column>> sheetColumns()
{
    QHash<QString, QList<Column>> columns;
    // In the mapping row, field holds the heading and sField the target column. Only rows with a
    // non-blank heading count, trimmed and kept in mapping order, so a row with a blank heading
    // adds no column.
    for (const tarvik::ImportMappingRow &row : tarvik::designedImportMappings())
        if (!row.field.trimmed().isEmpty())
            columns[row.table] << Column{row.sField, row.field.trimmed()};
    return columns;
}

bool writeSample(const Sample &s, const QList<Column> &columns, const QString &folder, QTextStream &err)
{
    // QFile::encodeName gives the path in local file-system encoding for the char * that
    // workbook_new takes.
    const QByteArray file = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(s.file)));
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        err << "cannot create " << file << '\n';
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, s.sheet);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);
    lxw_format *money = workbook_add_format(wb);
    // At least two and at most four decimals: 5.1 shows as 5.10, 0.45 as 0.45, and 0.4512 as
    // 0.4512.
    format_set_num_format(money, "0.00##");
    for (int c = 0; c < columns.size(); ++c) {
        // Headings longer than four UTF-16 units get width 16, shorter ones 12.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columns[c].heading.size() > 4 ? 16 : 12, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].heading.toUtf8().constData(), bold);
        for (int r = 0; r < s.rows.size(); ++r) {
            // Sample row r goes to sheet row r + 1 under the heading in row 0. A missing field
            // gives a null QVariant and is skipped, like an empty text.
            const QVariant v = s.rows[r].value(columns[c].field);
            if (v.isNull() || v.toString().isEmpty())
                continue;
            // Only values stored as double become number cells with the money format. Everything
            // else is written as text without a format.
            if (v.typeId() == QMetaType::Double)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), money);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    // The file is written when the workbook closes, and this is the only libxlsxwriter result that
    // is checked. workbook_close also frees the workbook.
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR) {
        err << "cannot write " << file << ": " << lxw_strerror(e) << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Exactly one argument, the output folder, is accepted.
    if (args.size() != 2) {
        err << "usage: tarvik-samples OUTPUT_FOLDER\n";
        return 2;
    }
    const auto mapping = sheetColumns();
    // mkpath's result is not checked. A folder that cannot be made shows up as workbook_new
    // failing.
    QDir().mkpath(args[1]);
    for (const Sample &s : samples()) {
        // A sample whose table has no mapping columns stops the run with 1. Files written before
        // it stay in the folder.
        const QList<Column> columns = mapping.value(QString::fromLatin1(s.table));
        if (columns.isEmpty()) {
            err << "no mapping for " << s.table << '\n';
            return 1;
        }
        if (!writeSample(s, columns, args[1], err))
            return 1;
    }
    return 0;
}
