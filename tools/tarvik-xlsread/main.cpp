// tarvik-xlsread: reads an .xls workbook through freexl for the spreadsheet import and writes the
// sheets to its standard output (see src/admin/import/xlsfile.h). It runs as a process of its own
// so that a damaged file which makes freexl read outside its buffers ends this helper, not the program.
//
//   tarvik-xlsread FILE.xls
#include "admin/import/xlsfile.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    const QByteArray bytes = tarvik::admin::encodeXlsOutcome(tarvik::admin::readXlsFile(args[1]));
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    out.flush();
    return 0;
}
