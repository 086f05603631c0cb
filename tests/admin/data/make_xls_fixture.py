#!/usr/bin/python3
# Writes materials.xls, the .xls fixture of the import tests, with xlwt (Debian package
# python3-xlwt), an independent writer of Excel 97-2003 workbooks. The tests only read the
# committed file; run this again only to change it:  /usr/bin/python3 make_xls_fixture.py
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")

sheet = book.add_sheet("原材料")
for c, heading in enumerate(["原料编码", "原料名称", "规格", "单位", "期初数量", "单价", "日期项一"]):
    sheet.write(0, c, heading)
rows = [
    ["XL001", "圆钢", "Q235 Φ20", "公斤", 1200, 4.6, datetime.date(2024, 3, 15)],
    ["XL002", "冷轧钢板", "SPCC 1.0×1250×2500", "张", 60, 128.25, None],
    ["XL003", "六角螺栓", None, "个", None, 0.12, None],  # a row with only some cells
]
for r, row in enumerate(rows, start=1):
    for c, value in enumerate(row):
        if value is None:
            continue
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, date_style)
        else:
            sheet.write(r, c, value)

second = book.add_sheet("说明")
second.write(0, 0, "备注")
second.write(1, 0, "第二张工作表")

book.save("materials.xls")
