/*
 * Builds sort keys for pinyin order from ICU's "zh" collator at secondary strength, both for
 * callers in memory (textSortKey) and inside SQLite through the tarvik_pinyin function that
 * registerTextOrderFunction attaches to a connection. Both paths go through sortKeyInto, which
 * uses a collator made once per thread on first use. When that collator cannot be opened, the key
 * is the raw UTF-16 bytes of the text instead.
 */
#include "data/textorder.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <memory>
#include <vector>

namespace tarvik {

namespace {

struct CollatorDeleter {
    void operator()(UCollator *c) const { ucol_close(c); }
};

// One collator per thread: a collator may not be used by two threads at once.
UCollator *collator()
{
    // The lambda runs once per thread. A failed open stores a null pointer, and it stays null for
    // that thread, so every later key on that thread takes the fallback.
    thread_local std::unique_ptr<UCollator, CollatorDeleter> c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *made = ucol_open("zh", &status);
        if (U_FAILURE(status) || !made)
            return std::unique_ptr<UCollator, CollatorDeleter>();
        // Secondary strength ignores tertiary differences such as letter case while still telling
        // base letters and accents apart.
        ucol_setStrength(made, UCOL_SECONDARY);
        return std::unique_ptr<UCollator, CollatorDeleter>(made);
    }();
    return c.get();
}

// The key into `out` (resized to fit); the key ends with its 0 byte, which is left out.
void sortKeyInto(const UChar *text, int32_t length, std::vector<uint8_t> &out)
{
    UCollator *c = collator();
    if (!c) {
        // Without ICU data the text itself orders (by code unit), rather than nothing.
        out.assign(reinterpret_cast<const uint8_t *>(text), reinterpret_cast<const uint8_t *>(text + length));
        return;
    }
    // With 64 bytes most keys fit in one call. ucol_getSortKey returns the full length it needs
    // even when the buffer is too small. For example, a key needing 100 bytes returns 100, the
    // buffer grows to 100 and the second call fills it.
    if (out.size() < 64)
        out.resize(64);
    int32_t need = ucol_getSortKey(c, text, length, out.data(), int32_t(out.size()));
    if (need > int32_t(out.size())) {
        out.resize(size_t(need));
        need = ucol_getSortKey(c, text, length, out.data(), int32_t(out.size()));
    }
    // The returned length counts the terminating 0 byte, so a need of 10 keeps 9 bytes; a need of
    // 0 leaves the key empty.
    out.resize(size_t(need > 0 ? need - 1 : 0));
}

void sqlitePinyin(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // sqlite3_value_bytes16 gives bytes, so halving it gives the count of UTF-16 code units that
    // the collator expects.
    const auto *text = static_cast<const UChar *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    // The buffer is reused across calls on a thread. SQLITE_TRANSIENT makes SQLite copy the blob
    // before the next call overwrites it.
    thread_local std::vector<uint8_t> key;
    sortKeyInto(text, bytes / int(sizeof(UChar)), key);
    sqlite3_result_blob(context, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

} // namespace

QByteArray textSortKey(const QString &text)
{
    std::vector<uint8_t> key;
    sortKeyInto(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), key);
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size()));
}

bool registerTextOrderFunction(QSqlDatabase &db)
{
    // Qt's SQLite driver exposes its connection as a QVariant typed "sqlite3*"; any other driver
    // fails this name check.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    auto *sqlite = *static_cast<sqlite3 *const *>(handle.data());
    if (!sqlite)
        return false;
    return sqlite3_create_function_v2(sqlite, "tarvik_pinyin", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                      sqlitePinyin, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace tarvik
