#include "data/dmdata.h"

#include "data/prompts.h"
#include "data/rowset.h"
#include "data/session.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QDateTime>

#include <iconv.h>

#include <algorithm>

namespace tarvik {

TdmData *dmData = nullptr;

void showFailure(const QString &operationMessage, const Error &error)
{
    if (error.detail.isEmpty())
        ShowMsg(error.message, MsgWarning); // a refusal: its message is the user's
    else
        ShowMsg(operationMessage, MsgError, error.detail);
}

Error saveFailure(const Error &cause)
{
    if (cause.detail.isEmpty())
        return cause;
    return makeError(kMsgSaveFailed, cause.detail);
}

TdmData::TdmData(std::unique_ptr<Database> db) : m_db(std::move(db)), m_alive(std::make_shared<bool>(true)) {}

TdmData::~TdmData()
{
    if (dmData == this)
        dmData = nullptr;
}

std::unique_ptr<Database> TdmData::replaceDatabase(std::unique_ptr<Database> db)
{
    std::swap(m_db, db);
    return db;
}

bool TdmData::ExecSql(const QString &sql, const QVariantList &params)
{
    auto r = m_db->exec(sql, params);
    if (!r) {
        showFailure(kMsgOpFailed, r.error());
        return false;
    }
    return true;
}

bool TdmData::DeleteRecordById(const QString &table, const QVariant &id)
{
    const TableDef *def = findTable(table);
    Q_ASSERT_X(def, "DeleteRecordById", qPrintable(table));
    if (!def) {
        ShowMsg(kMsgDeleteFailed, MsgError, QStringLiteral("unknown table ") + table);
        return false;
    }
    auto r = m_db->exec(QStringLiteral("DELETE FROM %1 WHERE F_ID = ?").arg(def->name), {id});
    if (!r) {
        showFailure(kMsgDeleteFailed, r.error());
        return false;
    }
    return true;
}

QString TdmData::QueryText(const QString &sql, const QVariantList &params)
{
    auto r = m_db->scalar(sql, params);
    if (!r) {
        showFailure(kMsgOpFailed, r.error());
        return {};
    }
    if (r->metaType().id() == QMetaType::QDate)
        return dateText(*r);
    return r->toString();
}

double TdmData::QueryFloat(const QString &sql, const QVariantList &params)
{
    auto r = m_db->scalar(sql, params);
    if (!r) {
        showFailure(kMsgOpFailed, r.error());
        return 0;
    }
    return r->toDouble();
}

int TdmData::QueryInt(const QString &sql, const QVariantList &params)
{
    auto r = m_db->scalar(sql, params);
    if (!r) {
        showFailure(kMsgOpFailed, r.error());
        return 0;
    }
    return r->toInt();
}

bool TdmData::OpenQuery(const QString &sql, const QVariantList &params, RowSet &set)
{
    auto r = set.open(*m_db, sql, params);
    if (!r) {
        showFailure(kMsgOpenFailed, r.error());
        return false;
    }
    return true;
}

bool TdmData::FillComboItems(const QString &sql, const QVariantList &params, QComboBox *combo)
{
    const QString keep = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    auto r = m_db->exec(sql, params);
    if (!r) {
        showFailure(kMsgOpFailed, r.error());
        return false;
    }
    while (r->next()) {
        const QString v = r->value(0).toString();
        if (!v.trimmed().isEmpty())
            combo->addItem(v);
    }
    if (combo->isEditable()) {
        // The entry that reads as the text is the current one, or none: the arrow keys then
        // go on from the text shown (the first Down from an empty box gives the first entry).
        combo->setCurrentIndex(combo->findText(keep));
        combo->setEditText(keep);
    }
    return true;
}

Result<QString> TdmData::NextSerialNumber(const QString &sql, const QVariantList &params, const QString &prefix,
                                          int digits)
{
    auto r = m_db->scalar(sql, params);
    if (!r)
        return r.error();
    const QString largest = r->isNull() ? QString() : r->toString();
    QString head, tail;
    if (!largest.isEmpty()) {
        head = largest.left(largest.size() - digits);
        tail = largest.right(digits);
    } else {
        head = prefix + today().toString(QStringLiteral("yyyyMMdd"));
        tail = QString(digits, QLatin1Char('0'));
    }
    bool ok = false;
    const qlonglong n = (QLatin1Char('1') + tail).toLongLong(&ok);
    if (!ok || tail.size() != digits)
        return makeError(QStringLiteral("单据编号“%1”格式不正确，无法生成新编号！").arg(largest));
    const QString next = QString::number(n + 1).mid(1);
    // "999" + 1 would wrap to "000" and repeat a number.
    if (next.size() != digits || next == QString(digits, QLatin1Char('0')))
        return makeError(QStringLiteral("今日此类单据已达%1张，无法再新增！").arg(QString(digits, QLatin1Char('9'))));
    return head + next;
}

bool TdmData::HasPermission(const QString &code)
{
    return QueryInt(QStringLiteral("SELECT F_ID FROM PartLimit WHERE F_PartCode = ? AND F_LmtCode = ?"),
                    {loginContext().PartCode, code})
        > 0;
}

namespace {

// A null QString binds as SQL NULL, and "F_Code <> NULL" is never true: no bill to leave
// out must still count every bill.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

Result<double> TdmData::GetStockAmount(const QString &itemCode, const QString &excludedBill, int itemKind)
{
    const StockFormula formula(*m_db, itemKind == StockRaw ? StockRaw : StockProduct);
    auto r = m_db->scalar(formula.oneItemSql(), StockFormula::oneItemParams(itemCode, excludedBill));
    if (!r)
        return r.error();
    return r->toDouble();
}

namespace {

Result<double> lastPrice(Database &db, const QString &master, const QString &itemCode, const QString &excludedBill,
                         int billKind)
{
    // The line entered last (highest F_ID) of that kind on another bill, approved or not.
    auto r = db.scalar(QStringLiteral("SELECT d.F_price FROM DepotM m JOIN DepotD d ON m.F_Code = d.F_Code"
                                      " WHERE m.F_Flag = ? AND d.F_GoodCode = ? AND m.F_Code <> ?"
                                      " ORDER BY d.F_ID DESC LIMIT 1"),
                       {billKind, itemCode, notNull(excludedBill)});
    if (!r)
        return r.error();
    if (!r->isNull())
        return r->toDouble();
    auto m = db.scalar(QStringLiteral("SELECT F_price FROM %1 WHERE %2 LIMIT 1").arg(master, db.exactCodeClause(QStringLiteral("F_code"))),
                       Database::exactCodeParams(itemCode));
    if (!m)
        return m.error();
    return m->toDouble();
}

} // namespace

Result<double> TdmData::LastGoodPrice(const QString &itemCode, const QString &excludedBill, int billKind)
{
    return lastPrice(*m_db, QStringLiteral("t_goods"), itemCode, excludedBill, billKind);
}

Result<double> TdmData::LastProductPrice(const QString &itemCode, const QString &excludedBill, int billKind)
{
    return lastPrice(*m_db, QStringLiteral("Product"), itemCode, excludedBill, billKind);
}

bool TdmData::BackupDue(int policy, const QDate &day)
{
    switch (policy) {
    case 1: return true;
    case 2: return day.dayOfWeek() == Qt::Monday;
    case 3: return day.day() == 1;
    default: return false;
    }
}

QString TdmData::BackupFileName(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".back"));
}

void TdmData::StartFileCheck(Teller tell)
{
    std::weak_ptr<bool> alive = m_alive;
    m_db->startFileCheck([this, alive, tell](Database::FileState state, const QString &report) {
        if (alive.expired() || state != Database::FileState::Damaged)
            return;
        QStringList lines = report.split(QLatin1Char('\n'));
        if (lines.size() > 20)
            lines = lines.mid(0, 20) << QStringLiteral("...");
        if (tell)
            tell(DamagedFileMessage(), lines.join(QLatin1Char('\n')));
        else
            ShowMsg(DamagedFileMessage(), MsgError, lines.join(QLatin1Char('\n')));
    });
}

QString TdmData::NewestBackup(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return {};
    // "dp" + yyyyMMdd + ".back": the newest by the date in its name, then by the file's time.
    static const QRegularExpression dated(QStringLiteral("^dp\\d{8}\\.back$"), QRegularExpression::CaseInsensitiveOption);
    QFileInfo newest;
    for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("dp*.back")}, QDir::Files)) {
        if (!newest.exists()) {
            newest = fi;
            continue;
        }
        const bool a = dated.match(fi.fileName()).hasMatch(), b = dated.match(newest.fileName()).hasMatch();
        if (a != b ? a : (a ? fi.fileName().compare(newest.fileName(), Qt::CaseInsensitive) > 0
                            : fi.lastModified() > newest.lastModified()))
            newest = fi;
    }
    return newest.exists() ? QDir::toNativeSeparators(newest.absoluteFilePath()) : QString();
}

QString TdmData::DamagedFileMessage()
{
    const QString file = m_db->spec().display();
    auto folder = m_db->scalar(QStringLiteral("SELECT F_BakPath FROM SysInfo"));
    const QString backupFolder = folder ? folder->toString().trimmed() : QString();
    QString where;
    if (backupFolder.isEmpty()) {
        where = QStringLiteral("系统设置中没有设置备份文件夹，请找到最近一次备份的“dp日期.back”文件。");
    } else if (const QString newest = NewestBackup(backupFolder); newest.isEmpty()) {
        where = QStringLiteral("备份文件夹“%1”中没有备份文件，请找到最近一次备份的“dp日期.back”文件。")
                    .arg(QDir::toNativeSeparators(backupFolder));
    } else {
        where = QStringLiteral("最新的备份是“%1”（%2）。")
                    .arg(newest, QFileInfo(newest).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    }
    return QStringLiteral("数据库文件“%1”已损坏：完整性检查发现了错误。\n"
                          "为防止损坏扩大，程序不再向它保存任何修改；已有的数据仍可查看和导出。\n\n"
                          "请从最新的备份恢复数据。%2\n"
                          "恢复方法：使用“系统管理 → 数据备份恢复”；或者退出程序，把备份文件复制为“%1”，"
                          "并删除它旁边的“%3-wal”和“%3-shm”文件（如果有）。")
        .arg(file, where, QFileInfo(file).fileName());
}

void TdmData::AutoBackup()
{
    const QString folder = QueryText(QStringLiteral("SELECT F_BakPath FROM SysInfo")).trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (ShowMsg(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MsgQuestion) != MsgOk)
            return;
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            ShowMsg(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"), MsgError);
            return;
        }
    }
    const QString target = BackupFileName(folder, today());
    if (QFileInfo::exists(target))
        return; // at most one backup a day
    if (auto r = m_db->backupTo(target); !r)
        ShowMsg(QStringLiteral("数据备份失败！"), MsgError, r.error().detail);
}

QString amountFormatFor(int decimals)
{
    return QStringLiteral("0.") + QString(std::max(decimals, 0), QLatin1Char('#'));
}

QString moneyFormatFor(int decimals)
{
    QString f = QStringLiteral(",0.");
    for (int i = 0; i < decimals; ++i)
        f += i < 2 ? QLatin1Char('0') : QLatin1Char('#');
    return f;
}

void TdmData::BuildDisplayFormats()
{
    SystemOptions &o = systemOptions();
    o.AmountFormat = amountFormatFor(o.AmountDecimals);
    o.PriceFormat = moneyFormatFor(o.PriceDecimals);
    o.TotalFormat = moneyFormatFor(o.TotalDecimals);
}

bool TdmData::CompactDatabase()
{
    return m_db->compact().ok();
}

// ---------------------------------------------------------------- passwords

QByteArray toGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the C library's GBK converter stored passwords could not be compared: say so
        // loudly rather than store a form other workstations cannot read.
        qCritical("GBK conversion is not available (iconv_open failed); passwords are stored as UTF-8");
        return utf8;
    }
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            // A character GBK lacks becomes "?", as the code page conversion did.
            if (outLeft == 0)
                break;
            *dst++ = '?';
            --outLeft;
            // Skip one UTF-8 sequence.
            ++in;
            --inLeft;
            while (inLeft > 0 && (quint8(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
    }
    iconv_close(cd);
    out.truncate(int(dst - out.data()));
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 3 + 4, '\0');
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            if (outLeft < 3)
                break;
            *dst++ = '?';
            --outLeft;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.truncate(int(dst - out.data()));
    return QString::fromUtf8(out);
}

namespace {
const QString kFillers = QStringLiteral(
    "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./?><MNBVCXZ\":LKJHGFDSA|}{POIUYTREWQ+_)(*&^%$#@!~");

QChar filler()
{
    // The first 93 of the 94 keyboard characters; never the last one.
    return kFillers.at(int(QRandomGenerator::global()->bounded(93)));
}
} // namespace

QString TdmData::ScramblePassword(const QString &plain)
{
    QString hex;
    for (char b : toGbk(plain))
        hex += QStringLiteral("%1").arg(uint(quint8(b)), 2, 16, QLatin1Char('0')).toUpper();
    std::reverse(hex.begin(), hex.end());
    QString out;
    out.reserve(hex.size() * 2 + 1);
    for (QChar c : hex) {
        out += filler();
        out += c;
    }
    out += filler();
    return out;
}

QString TdmData::UnscramblePassword(const QString &stored)
{
    QString digits;
    for (int i = 1; i < stored.size(); i += 2)
        digits += stored[i];
    std::reverse(digits.begin(), digits.end());
    auto nibble = [](QChar c) -> int {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            return c.unicode() - 'A' + 10;
        return 0;
    };
    QByteArray bytes;
    for (int i = 0; i + 1 < digits.size(); i += 2)
        bytes += char(nibble(digits[i]) * 16 + nibble(digits[i + 1]));
    return fromGbk(bytes);
}

} // namespace tarvik
