// DBF tables in the dBASE III layout: the table file (version byte 3, or
// 0x83 with a ".DBT" memo file), its records and fields, its orders and its
// locks. Texts are the stored bytes (Windows-1252).
//
// An order is kept in memory, on a field the caller names; the index file
// that stands for it must exist, but it is neither read nor written. Keys are
// compared byte by byte, ties by record number; the order follows every write
// of this table and is built again when the header's count or the file's time
// shows another writer.
//
// Locks are open-file-description byte locks, never waited for, on bytes far
// beyond any data (kLockBase): the table itself (read lock shared, write lock
// exclusive), the header (held while appending), record n at kLockBase + 1 + n.
//
// Failures are run-time errors (error.h) of the sub-system "DBFNTX"; an
// operation whose error action returns gives up as stated at each member.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/fd.h"
#include "value.h"

namespace rt {

struct KeyDigits;   // numbers that sort as keys do (dbf.cpp)

// Memory for the large arrays of an order (its keys or their numbers, its
// record numbers) and for the records an exclusive table holds back: from
// half a megabyte up,
// mapped apart in whole huge pages and offered to the kernel for them, since
// millions of keys touch tens of megabytes at once; smaller ones from the
// heap. Elements made without a value are left
// as the memory holds them (an order writes its arrays whole before it
// reads them), so that the threads that fill an array are the ones that
// first touch its pages.
void* orderMemory(std::size_t bytes);
void freeOrderMemory(void* p, std::size_t bytes) noexcept;
template <class T> struct OrderAllocator {
    using value_type = T;
    OrderAllocator() = default;
    template <class U> OrderAllocator(const OrderAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(orderMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeOrderMemory(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) { ::new (static_cast<void*>(p)) U(std::forward<A>(args)...); }
    template <class U> bool operator==(const OrderAllocator<U>&) const noexcept { return true; }
};

struct DbField {
    std::string name;   // up to ten characters, upper case
    char type = 'C';    // C N D L M
    int len = 0;
    int dec = 0;
    bool operator==(const DbField&) const = default;
};

// Lock bytes: the table at kLockBase, the header at kLockBase + 1, record n at kLockBase + 1 + n.
constexpr off_t kLockBase = off_t(1) << 40;

// Sub-codes of the errors the table layer raises.
enum DbfSubCode {
    EDBF_OPEN_DBF = 1001, EDBF_OPEN_MEMO = 1002, EDBF_OPEN_INDEX = 1003, EDBF_CREATE = 1004,
    EDBF_READ = 1010, EDBF_WRITE = 1011, EDBF_CORRUPT = 1012, EDBF_DATATYPE = 1020, EDBF_DATAWIDTH = 1021,
    EDBF_UNLOCKED = 1022, EDBF_SHARED = 1023, EDBF_APPENDLOCK = 1024, EDBF_NOORDER = 1026, EDBF_KEYFIELD = 1027
};

// The network-error flag: cleared when an open or an append starts, set when
// it gave up because another user holds the table or its header (the error
// action took the default). The GUI kit's NetErr reads and sets this flag.
bool netErr();
void setNetErr(bool on);

class DbfTable {
public:
    // Opens a table file (a program file name, resolved through files.h).
    // A table held against the open raises EG_OPEN with OS code 32 (can
    // default, can retry); a missing file OS code 2; a damaged header
    // EG_CORRUPTION. Null when the error action gives up.
    static std::unique_ptr<DbfTable> open(const std::string& file, bool shared);
    // Creates (or empties) a table file with these fields, and its memo file
    // when a field is a memo. Checks the structure (EG_ARG); a file held by
    // another user raises EG_CREATE with OS code 32. False when it gave up.
    static bool create(const std::string& file, const std::vector<DbField>& fields);
    // Creates a table file that must not exist yet: O_CREAT | O_EXCL on the
    // name as it resolves (an existing file of that name in another case is
    // what it resolves to, so it counts as taken), the header written into
    // the file it made, then the memo file when a field is a memo. Raises
    // nothing for a name it cannot take, so that the caller may try another:
    // 0 when made, else the DOS error code (80 when the name is taken). A
    // structure create() refuses raises EG_ARG here too, and gives -1.
    static int createNew(const std::string& file, const std::vector<DbField>& fields);

    ~DbfTable();   // close(), then releases the locks
    // Writes what is pending, and the header: the count and date of an
    // exclusive table, the date of a shared one that was written.
    void close();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const std::string& fileName() const { return file_; }
    const std::string& memoFile() const { return memoFile_; }   // "" without a memo field
    bool shared() const { return shared_; }
    int version() const { return version_; }
    int headerLen() const { return headerLen_; }
    int recordLen() const { return recLen_; }

    // Structure; positions are 1-based.
    const std::vector<DbField>& fields() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    int fieldPos(const std::string& name) const;   // 0 when there is none

    // Records: the header's count, or the whole records the file holds when it holds fewer.
    long recCount();

    // Orders: index file (must exist) and key field. Missing file: EG_OPEN
    // (EDBF_OPEN_INDEX, OS code 2); unknown or memo key field: EG_ARG. False
    // when the error action gave up; the order becomes the current one.
    bool addOrder(const std::string& indexFile, const std::string& keyField);
    int orderCount() const { return int(orders_.size()); }
    int order() const { return current_; }           // 0: physical order
    void setOrder(int n);                            // out of range: physical order
    void clearOrders();

    // Positioning. Deleted records are skipped while the run-time setting
    // hides them (dates.h RunSettings::deletedHidden); goTo reaches any record.
    // Past the last record the table is on the blank record lastRec + 1 (eof).
    void goTop();
    void goBottom();
    void goTo(long recno);
    void skip(long n);
    // Seeks the key in the current order: a text compared over its length
    // (cut to the key's length), a number in the key field's form, a date as
    // yyyymmdd. Found: on the first match. Missed: on the first key after it
    // when soft, else at the end. No current order: EG_NOORDER.
    bool seek(const Value& key, bool soft);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool found() const { return found_; }
    long recNo() const { return recno_; }
    // 1-based place of the current record among the current order's keys
    // (the record number in physical order); 0 at the end.
    long keyNo();

    // Fields of the current record. Get: C the stored bytes, N a number with
    // the field's width and decimals, D a date, L a logical, M the memo text;
    // nil for a position out of range. Put: a value of the field's kind (else
    // EG_DATATYPE); a text is cut or blank-filled; a number that does not fit
    // raises EG_DATAWIDTH; a shared table needs the record locked (else
    // EG_UNLOCKED). A refused put changes nothing.
    Value get(int pos);
    void put(int pos, const Value& v);
    bool deleted() const;
    void setDeleted(bool on);   // delete / recall, under the same rules as put

    // Appends a blank record and goes to it (locked on a shared table). A
    // shared table takes the header lock (a few tries over some 50 ms), reads
    // the count again, writes the record and the end byte, then the count and
    // the date. A refused header lock raises EG_APPENDLOCK (can default);
    // false when the error action gave up.
    bool append();
    // Appends a record as append() does, its fields copied from another
    // table's current record as stored (for each pair {field here, field
    // there}: the bytes as they are, cut or blank-filled to this field's
    // length), the others blank; pairs out of range are passed over. For
    // moving records between tables of fields of the same definitions (a
    // memo's block number stays valid where the memo file was copied).
    bool appendFrom(const DbfTable& from, const std::vector<std::pair<int, int>>& fields);
    // Appends to this table, which must be exclusive (else EG_SHARED), a
    // record for each record of `from` that is not deleted, in physical
    // order, its fields copied as appendFrom copies them; the records are read
    // and written in large runs, and what is written is sent on to the disk at
    // once, so that a sync that follows waits for less. After each record,
    // `each` (when given) is called with the old record's number; with
    // `positioned`, this table is then on the new record and `from` on the
    // old one, so that it may get from the one and put into the other. The
    // orders of this table are built again at the end. Afterwards this table
    // is on its last record, `from` at its end. False when a read or a write
    // failed (the error action gave up).
    bool appendRecords(DbfTable& from, const std::vector<std::pair<int, int>>& fields, bool positioned,
                       const std::function<void(long)>& each);
    // Empties the table and its memo file; exclusive tables only (else EG_SHARED).
    void zap();

    // Record lock of the current record, never waited for; releases the one
    // held before. Always true on an exclusive table; false at the end.
    bool lockRecord();
    void unlock();
    long lockedRecord() const { return locked_; }
    // Writes what is pending (and an exclusive table's header).
    void commit();
    // Commits, then waits until the table's bytes (and its memo file's) are
    // on the disk. False when a write of this table failed since it was
    // opened, or the disk refused them (EG_WRITE raised).
    bool sync();

private:
    struct Order {
        std::string file;
        int field = 0;
        int keyLen = 0;
        std::vector<std::uint32_t, OrderAllocator<std::uint32_t>> recs;   // record numbers in key order
        // The keys: with `coded`, record r's is codes[r - 1], a number that
        // sorts as the key does and gives its bytes back; else its bytes at
        // keys[(r - 1) * keyLen].
        std::shared_ptr<const KeyDigits> coded;
        std::vector<std::uint32_t, OrderAllocator<std::uint32_t>> codes;
        std::vector<char, OrderAllocator<char>> keys;
    };

    DbfTable() = default;
    bool readHeader(std::string& why);
    bool openMemo();

    // Record storage.
    off_t recordOffset(long recno) const { return off_t(headerLen_) + off_t(recno - 1) * recLen_; }
    long wholeRecordsOnDisk(off_t size) const;
    const char* recordBytes(long recno);      // from the cache, the pending tail or the disk
    void load(long recno);                    // makes recno current (recCount + 1: the blank record)
    void flushRecord();
    void flushTail();
    void writeRecordBytes(long recno, const std::string& bytes);
    void writeHeader(bool withCount);
    void writeFailed(const std::string& file);   // raises EG_WRITE with errno's code
    // Bytes of a record of `from` copied into one of this table: len bytes, then fill blanks.
    struct ByteRun {
        std::size_t to, from, len, fill;
    };
    std::vector<ByteRun> runsFrom(const DbfTable& from, const std::vector<std::pair<int, int>>& fields) const;
    // With `blank`, the record copied into is a blank one already, whose
    // fills are left as they are.
    static void copyRuns(char* to, const char* from, const std::vector<ByteRun>& runs, bool blank = false);
    // Appends `got` records of `from` (numbered from `first`, their bytes at
    // `bytes`), passing over the deleted ones.
    void appendRun(DbfTable& from, const char* bytes, long first, long got, const std::vector<ByteRun>& runs,
                   bool positioned, const std::function<void(long)>& each);
    bool isVisible(long recno);

    // Another writer: the header's count and the file's time and size.
    bool statChanged();
    void noteOwnWrite();
    bool refresh();   // true when another writer was seen and the table read again
    void reloadAfterForeignWrite();
    bool lockByte(int fd, off_t at, short type);
    bool lockHeader();

    // Orders.
    // Building an order reads every record's key: first as whole numbers
    // of four bytes where a sample of the records says they are, else as
    // the keys' bytes (OrderBuild: what both ways share).
    struct OrderBuild;
    void buildOrder(Order& o);
    void buildOrders();
    std::size_t readRecordRun(char* into, std::size_t first, std::size_t count) const;
    bool buildNumberedOrder(Order& o, const OrderBuild& b);
    void buildKeyedOrder(Order& o, const OrderBuild& b);
    // Record recno's key: where its bytes are held, or made into `buf` (keyLen bytes).
    static const char* keyBytes(const Order& o, std::uint32_t recno, char* buf);
    static void storeKey(Order& o, std::uint32_t recno, const char* key);
    static void keysAsBytes(Order& o);   // a coded order's keys written out as bytes
    std::size_t slotOf(const Order& o, std::uint32_t recno) const;
    void orderInsert(Order& o, std::uint32_t recno);
    void orderErase(Order& o, std::uint32_t recno);
    void keyChanged(int field, const std::string& before);

    // Positions in the current order (1..recCount), mapped to record numbers.
    long recAt(long pos) const;
    long posOf(long recno) const;
    bool stepFrom(long& pos, int dir);        // next visible position; false when none
    bool anyVisible();
    void atEnd(bool bofToo);

    // Fields.
    bool writable();
    std::string readMemo(const std::string& pointer);
    bool writeMemo(const std::string& text, std::string& pointer);
    int fieldOffset(int pos) const { return offsets_[std::size_t(pos - 1)]; }

    std::string file_, host_, memoFile_, memoHost_;
    base::Fd fd_, memoFd_;
    bool shared_ = true, closed_ = false;
    int version_ = 3, headerLen_ = 0, recLen_ = 0;
    std::vector<DbField> fields_;
    std::vector<int> offsets_;

    long count_ = 0;            // records known to this table
    long flushed_ = 0;          // of them, on disk (the rest wait in tail_: exclusive tables)
    std::basic_string<char, std::char_traits<char>, OrderAllocator<char>> tail_;
    bool headerDirty_ = false, dateDirty_ = false;
    bool writeFailed_ = false;  // a write of this table failed since it was opened
    bool writeBehind_ = false;  // what is written goes on to the disk at once
    bool foreign_ = false;      // another writer seen before one of our writes
    struct timespec mtime_ {};
    off_t size_ = 0;

    std::string cache_;         // a run of records read ahead
    long cacheFirst_ = 0, cacheCount_ = 0;

    long recno_ = 1;
    std::string rec_;           // the current record
    std::string blank_;         // a blank record
    bool dirty_ = false, bof_ = false, eof_ = false, found_ = false;
    long locked_ = 0;

    std::vector<Order> orders_;
    int current_ = 0;
};

// The memo file's name of a table file: the extension ".DBT" (".dbt" when
// the table's extension is in lower case).
std::string memoFileName(const std::string& tableFile);

}  // namespace rt
