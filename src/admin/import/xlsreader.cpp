/*
 * Opens .xls workbooks by running the helper program on the file and reading its encoded answer
 * back from standard output, so freexl's reading happens in another process. openXlsWorkbook
 * checks that the helper can be run, starts it, and waits for it; a start failure, a timeout, a
 * crash, a nonzero exit or an answer that does not decode all become the damaged-file refusal. A
 * refusal the helper itself decoded passes on with its own message and detail. A successful book
 * is wrapped in XlsWorkbook, which serves every sheet from memory. helperOverride holds
 * process-wide state written by setXlsReaderProgram and read by xlsReaderProgram.
 */
#include "admin/import/xlsreader.h"

#include "admin/import/xlsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarvik::admin {

namespace {

// One minute in milliseconds; past it the helper is killed and the file refused as damaged.
constexpr int kHelperTimeoutMs = 60000;

QString &helperOverride()
{
    // Function-local static shared by the setter and the getter; empty means the helper beside the
    // running program.
    static QString program;
    return program;
}

class XlsWorkbook : public Workbook {
public:
    explicit XlsWorkbook(XlsBook book) : m_book(std::move(book)) {}
    QStringList sheetNames() const override { return m_book.names; }
    Result<SheetData> readSheet(int index) override
    {
        // The sheets were all read by the helper already, so a bad index is the only way this read
        // can fail.
        if (index < 0 || index >= m_book.sheets.size())
            return makeError(QStringLiteral("工作表不存在！"), QStringLiteral("no sheet %1").arg(index));
        return sheetFromRaw(m_book.names[index], m_book.sheets[index]);
    }

private:
    XlsBook m_book;
};

} // namespace

void setXlsReaderProgram(const QString &program)
{
    helperOverride() = program;
}

QString xlsReaderProgram()
{
    if (!helperOverride().isEmpty())
        return helperOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvik-xlsread"));
}

Result<std::unique_ptr<Workbook>> openXlsWorkbook(const QString &file)
{
    const QString helper = xlsReaderProgram();
    if (!QFileInfo(helper).isExecutable())
        return makeError(QStringLiteral("找不到读取.xls文件的程序“%1”，请重新安装本软件，或在Excel中把文件另存为.xlsx后再导入。")
                             .arg(QDir::toNativeSeparators(helper)));
    QProcess reader;
    reader.setProgram(helper);
    reader.setArguments({file});
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted() || !reader.waitForFinished(kHelperTimeoutMs)) {
        // Kill and then wait so the helper has ended before QProcess is destroyed, whether it
        // never started or ran too long.
        reader.kill();
        reader.waitForFinished();
        return makeError(damagedMessage(file), QStringLiteral("tarvik-xlsread did not finish: %1").arg(reader.errorString()));
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return makeError(damagedMessage(file),
                         QStringLiteral("tarvik-xlsread ended with %1 %2: %3")
                             .arg(reader.exitStatus() == QProcess::CrashExit ? QStringLiteral("a crash") : QStringLiteral("code"))
                             .arg(reader.exitCode())
                             .arg(QString::fromLocal8Bit(reader.readAllStandardError().left(2000))));
    XlsOutcome outcome;
    if (!decodeXlsOutcome(reader.readAllStandardOutput(), outcome))
        return makeError(damagedMessage(file), QStringLiteral("tarvik-xlsread gave an incomplete answer"));
    if (!outcome.ok)
        return makeError(outcome.message, outcome.detail);
    return std::unique_ptr<Workbook>(std::make_unique<XlsWorkbook>(std::move(outcome.book)));
}

} // namespace tarvik::admin
