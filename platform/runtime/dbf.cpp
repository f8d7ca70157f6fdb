// DBF tables (dBASE III): the table file, its records, memo file, orders and locks.
//
// File layout: a 32-byte header (version, date YY MM DD with YY = year - 1900,
// record count, header length, record length; little-endian), one 32-byte
// descriptor per field (name, type, length, decimals), the byte 0x0D, the
// records (a deletion flag, blank or "*", then the fields as text) and the
// end byte 0x1A. A memo field holds the number of the first 512-byte block of
// its text in the ".DBT" file, whose first four bytes give the next free block;
// a text ends with 0x1A 0x1A.
#include "platform/runtime/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/base/io.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {

constexpr unsigned char kFieldEnd = 0x0D;
constexpr char kEndByte = 0x1A;
constexpr std::size_t kMemoBlock = 512;
constexpr std::size_t kReadAhead = 64 * 1024;      // bytes of records read at once
constexpr std::size_t kBuildChunk = 256 * 1024;    // bytes read at once while building orders (a part's)
constexpr std::size_t kTailMax = 1024 * 1024;      // appended bytes an exclusive table holds back
constexpr int kHeaderTries = 500;                  // header lock: tries, 100 microseconds apart
constexpr off_t kHeaderLockAt = kLockBase + 1;

bool& netErrFlag()
{
    static bool flag = false;
    return flag;
}

unsigned le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
unsigned long le32(const unsigned char* p)
{
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}
void putLe(std::string& s, std::size_t at, unsigned long v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

Value dbError(int gen, int sub, const char* description, const std::string& file, int os = 0, bool canDefault = false,
              bool canRetry = false, int tries = 0)
{
    ErrorObject e = errorOf(gen, sub, "DBFNTX", description, "", file);
    e.OSCODE = os;
    e.CANDEFAULT = canDefault;
    e.CANRETRY = canRetry;
    e.TRIES = tries;
    return raise(std::move(e));
}

bool isTrue(const Value& v) { return v.isLogical() && v.logical(); }

constexpr std::size_t kBigMemory = 512 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A large array for the time of one operation (the entries an order is
// sorted in), from the orders' memory; its elements are not initialised.
template <class T> class ScratchArray {
public:
    explicit ScratchArray(std::size_t n) : bytes_(n * sizeof(T))
    {
        if (bytes_ > 0) data_ = static_cast<T*>(orderMemory(bytes_));
    }
    ~ScratchArray()
    {
        if (data_) freeOrderMemory(data_, bytes_);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(ScratchArray&& other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(ScratchArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(bytes_, other.bytes_);
    }
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

bool preadAll(int fd, char* buf, std::size_t n, off_t at, std::size_t& got)
{
    got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, buf + got, n - got, at + off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        got += std::size_t(r);
    }
    return true;
}

bool setLock(int fd, off_t at, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Opens a regular file and takes the table lock (none for F_UNLCK); not
// open, err telling why, when either fails.
base::Fd openWithLock(const std::string& host, int flags, short lockType, int& err)
{
    base::Fd file(host, flags, 0666);
    if (!file.ok()) {
        err = errno;
        return file;
    }
    struct stat st;
    if (fstat(file.fd(), &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = EISDIR;
    else if (lockType != F_UNLCK && !setLock(file.fd(), kLockBase, lockType)) err = EAGAIN;
    else return file;
    return base::Fd();
}

// Opens a file and takes the table lock, handing each failure to the error
// action (true retries). Not open when the action gave up.
base::Fd openLocked(const std::string& file, const std::string& host, int flags, short lockType, int gen, int sub,
                    const char* description)
{
    for (int tries = 1;; ++tries) {
        int err = 0;
        base::Fd opened = openWithLock(host, flags, lockType, err);
        if (opened.ok()) return opened;
        const int os = dosErrorCode(err);
        if (isTrue(dbError(gen, sub, description, file, os, true, true, tries))) continue;
        if (os == kSharingViolation) netErrFlag() = true;
        return opened;
    }
}

// The memo file's program name: the table's with the extension ".DBT", in
// lower case when the table's extension is ("p.dbf" and "p.dbt").
std::string memoFileOf(const std::string& file)
{
    const std::size_t slash = file.find_last_of("\\/");
    const std::size_t dot = file.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExt) return file + ".DBT";
    const std::string ext = file.substr(dot + 1);
    const bool lowerExt = !ext.empty() && ext == lower(ext) && ext != upper(ext);
    return file.substr(0, dot) + (lowerExt ? ".dbt" : ".DBT");
}

std::string headerDate()
{
    const Ymd d = ymdFromJdn(today());
    std::string s(3, '\0');
    s[0] = char(std::clamp(d.year - 1900, 0, 255));
    s[1] = char(d.month);
    s[2] = char(d.day);
    return s;
}

// The structure's own rules: what a field of each type may be.
bool validField(const DbField& f)
{
    switch (f.type) {
    case 'C': return f.len >= 1 && f.len <= 255 && f.dec == 0;
    case 'N': return f.len >= 1 && f.len <= 20 && f.dec >= 0 && (f.dec == 0 || f.dec < f.len);
    case 'D': return f.len == 8 && f.dec == 0;
    case 'L': return f.len == 1 && f.dec == 0;
    case 'M': return f.len == 10 && f.dec == 0;
    default: return false;
    }
}

bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 10) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c > ' '; });
}

}  // namespace

// Touched a small page at a time, fresh memory costs a fault each page, which
// on a virtual machine costs more than sorting what the page holds: large
// arrays are laid on huge-page boundaries, in whole huge pages.
void* orderMemory(std::size_t bytes)
{
    if (bytes < kBigMemory) return ::operator new(bytes);
    const std::size_t size = mappedSize(bytes);
    char* p = static_cast<char*>(::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > p) ::munmap(p, std::size_t(aligned - p));
    if (aligned < p + kHugePage) ::munmap(aligned + size, std::size_t(p + kHugePage - aligned));
    ::madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

namespace {
// Has the pages of a large array from orderMemory made at once.
void prefault(void* p, std::size_t bytes)
{
    if (bytes >= kBigMemory) ::madvise(p, mappedSize(bytes), MADV_POPULATE_WRITE);
}
}  // namespace

void freeOrderMemory(void* p, std::size_t bytes) noexcept
{
    if (!p) return;
    if (bytes < kBigMemory) ::operator delete(p);
    else ::munmap(p, mappedSize(bytes));
}

bool netErr() { return netErrFlag(); }
void setNetErr(bool on) { netErrFlag() = on; }

// ---- opening, creating, closing ----------------------------------------------------------

std::unique_ptr<DbfTable> DbfTable::open(const std::string& file, bool shared)
{
    setNetErr(false);
    std::unique_ptr<DbfTable> t(new DbfTable);
    t->file_ = file;
    t->host_ = hostPath(file);
    t->shared_ = shared;
    t->fd_ = openLocked(file, t->host_, O_RDWR, shared ? F_RDLCK : F_WRLCK, EG_OPEN, EDBF_OPEN_DBF, "Open error");
    if (!t->fd_.ok()) return nullptr;
    std::string why;
    if (!t->readHeader(why)) {
        dbError(EG_CORRUPTION, EDBF_CORRUPT, "Corruption detected", file);
        return nullptr;
    }
    if (!t->openMemo()) return nullptr;
    t->noteOwnWrite();
    t->goTop();
    return t;
}

bool DbfTable::readHeader(std::string& why)
{
    struct stat st;
    if (fstat(fd_.fd(), &st) != 0) return false;
    unsigned char h32[32];
    std::size_t got = 0;
    if (st.st_size < 32 || !preadAll(fd_.fd(), reinterpret_cast<char*>(h32), 32, 0, got) || got < 32) {
        why = "short header";
        return false;
    }
    version_ = h32[0];
    if (version_ != 0x03 && version_ != 0x83) {
        why = "not a dBASE III table";
        return false;
    }
    const unsigned long headerCount = le32(h32 + 4);
    headerLen_ = int(le16(h32 + 8));
    recLen_ = int(le16(h32 + 10));
    if (headerLen_ < 32 + 32 + 1 || off_t(headerLen_) > st.st_size) {
        why = "header length";
        return false;
    }
    std::string h(std::size_t(headerLen_), '\0');
    if (!preadAll(fd_.fd(), h.data(), h.size(), 0, got) || got < h.size()) return false;
    std::size_t p = 32;
    int offset = 1;
    while (p < h.size() && (unsigned char)h[p] != kFieldEnd) {
        if (p + 32 > h.size()) {
            why = "descriptor cut";
            return false;
        }
        const char* d = h.data() + p;
        DbField f;
        f.name = upper(std::string(d, strnlen(d, 11)));
        f.type = d[11];
        f.len = (unsigned char)d[16];
        f.dec = (unsigned char)d[17];
        if (f.type == 'C') f.dec = 0;   // the high byte of long texts, which this layer does not write
        if (!validName(f.name) || !validField(f)) {
            why = "field " + f.name;
            return false;
        }
        fields_.push_back(f);
        offsets_.push_back(offset);
        offset += f.len;
        p += 32;
    }
    if (p >= h.size() || fields_.empty()) {
        why = "no field terminator";
        return false;
    }
    if (recLen_ != offset) {
        why = "record length";
        return false;
    }
    count_ = std::min(long(headerCount), wholeRecordsOnDisk(st.st_size));
    flushed_ = count_;
    return true;
}

bool DbfTable::openMemo()
{
    if (std::none_of(fields_.begin(), fields_.end(), [](const DbField& f) { return f.type == 'M'; })) return true;
    memoFile_ = memoFileOf(file_);
    memoHost_ = hostPath(memoFile_);
    memoFd_ = openLocked(memoFile_, memoHost_, O_RDWR, F_UNLCK, EG_OPEN, EDBF_OPEN_MEMO, "Open error");
    return memoFd_.ok();
}

namespace {

// The header of a new table (the fields put into the layer's form: names in
// upper case, the fixed lengths of D, L and M), with the field terminator
// and the end byte. False, with EG_ARG raised, for a structure the layer refuses.
bool newTableHeader(const std::string& file, std::vector<DbField>& fields, std::string& h, bool& memo)
{
    bool ok = !fields.empty() && fields.size() <= (65535 - 33) / 32;
    long recLen = 1;
    for (auto& f : fields) {
        f.name = upper(f.name);
        if (f.type == 'D') f.len = 8;
        if (f.type == 'L') f.len = 1;
        if (f.type == 'M') f.len = 10;
        if (f.type != 'N') f.dec = 0;
        ok = ok && validName(f.name) && validField(f);
        recLen += f.len;
    }
    for (std::size_t i = 0; ok && i < fields.size(); ++i)
        for (std::size_t j = i + 1; j < fields.size(); ++j)
            if (fields[i].name == fields[j].name) ok = false;
    if (!ok || recLen > 65535) {
        raise(errorOf(EG_ARG, EDBF_CREATE, "DBFNTX", "Argument error", "DBCREATE", file));
        return false;
    }
    memo = std::any_of(fields.begin(), fields.end(), [](const DbField& f) { return f.type == 'M'; });

    h.assign(32 + 32 * fields.size() + 1, '\0');
    h[0] = char(memo ? 0x83 : 0x03);
    h.replace(1, 3, headerDate());
    putLe(h, 8, h.size(), 2);
    putLe(h, 10, (unsigned long)recLen, 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const DbField& f = fields[i];
        const std::size_t at = 32 + 32 * i;
        std::memcpy(h.data() + at, f.name.data(), f.name.size());
        h[at + 11] = f.type;
        h[at + 16] = char(f.len);
        h[at + 17] = char(f.dec);
    }
    h.back() = char(kFieldEnd);
    h += kEndByte;
    return true;
}

std::string emptyMemo()
{
    std::string dbt(kMemoBlock, '\0');
    putLe(dbt, 0, 1, 4);
    return dbt;
}

// Creates or empties a file under its table lock and writes the bytes.
bool writeLockedFile(const std::string& name, const std::string& bytes)
{
    const std::string host = hostPath(name);
    bool written = false;
    {
        const base::Fd fd = openLocked(name, host, O_RDWR | O_CREAT, F_WRLCK, EG_CREATE, EDBF_CREATE, "Create error");
        if (!fd.ok()) return false;
        written = ::ftruncate(fd.fd(), 0) == 0 && base::writeAllAt(fd.fd(), bytes, 0);
    }
    if (!written) dbError(EG_CREATE, EDBF_CREATE, "Create error", name, dosErrorCode(errno));
    return written;
}

}  // namespace

bool DbfTable::create(const std::string& file, const std::vector<DbField>& given)
{
    std::vector<DbField> fields = given;
    std::string h;
    bool memo = false;
    if (!newTableHeader(file, fields, h, memo)) return false;
    if (!writeLockedFile(file, h)) return false;
    return !memo || writeLockedFile(memoFileOf(file), emptyMemo());
}

int DbfTable::createNew(const std::string& file, const std::vector<DbField>& given)
{
    std::vector<DbField> fields = given;
    std::string h;
    bool memo = false;
    if (!newTableHeader(file, fields, h, memo)) return -1;
    const std::string host = hostPath(file);
    base::Fd fd(host, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (!fd.ok()) return dosErrorCode(errno);
    // Nobody opens it as a table before its header is whole.
    setLock(fd.fd(), kLockBase, F_WRLCK);
    bool ok = base::writeAllAt(fd.fd(), h, 0);
    int err = ok ? 0 : errno;
    if (!fd.close() && ok) {
        ok = false;
        err = errno;
    }
    if (ok && memo && !writeLockedFile(memoFileOf(file), emptyMemo())) {
        ok = false;
        err = EIO;
    }
    if (ok) return 0;
    ::unlink(host.c_str());
    return dosErrorCode(err ? err : EIO);
}

namespace {
// The last close of a file whose name went to another file (a table replaced
// by its restructured copy) gives its blocks back, which for a large file
// takes a while that nobody needs to wait for: that close runs on a thread
// of its own.
void closeFile(base::Fd fd)
{
    struct stat st;
    if (!fd.ok() || ::fstat(fd.fd(), &st) != 0 || st.st_nlink != 0 || st.st_size < off_t(kBigMemory)) return;
    try {
        std::thread([fd = std::move(fd)]() mutable { fd.reset(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: closed here, with the call that was to run on it.
    }
}
}  // namespace

DbfTable::~DbfTable()
{
    // Closing must not throw out of a destructor; a failure here was already reported by close().
    try {
        close();
    } catch (...) {
    }
    closeFile(std::move(fd_));
    closeFile(std::move(memoFd_));
}

void DbfTable::close()
{
    if (!fd_.ok() || closed_) return;
    closed_ = true;
    flushRecord();
    flushTail();
    if (!shared_ && headerDirty_) writeHeader(true);
    else if (dateDirty_) writeHeader(false);
}

void DbfTable::commit()
{
    flushRecord();
    flushTail();
    if (!shared_ && headerDirty_) writeHeader(true);
}

bool DbfTable::sync()
{
    commit();
    if (writeFailed_) return false;
    if (::fsync(fd_.fd()) != 0 || (memoFd_.ok() && ::fsync(memoFd_.fd()) != 0)) {
        writeFailed(file_);
        return false;
    }
    return true;
}

void DbfTable::writeFailed(const std::string& file)
{
    const int os = dosErrorCode(errno);
    writeFailed_ = true;
    dbError(EG_WRITE, EDBF_WRITE, "Write error", file, os);
}

void DbfTable::writeHeader(bool withCount)
{
    std::string bytes = headerDate();
    if (withCount) {
        bytes.resize(7);
        putLe(bytes, 3, (unsigned long)count_, 4);
    }
    if (!base::writeAllAt(fd_.fd(), bytes, 1)) {
        writeFailed(file_);
        return;
    }
    if (withCount) headerDirty_ = false;
    dateDirty_ = false;
    if (shared_) noteOwnWrite();
}

int DbfTable::fieldPos(const std::string& name) const
{
    const std::string n = upper(trim(name));
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == n) return int(i) + 1;
    return 0;
}

// ---- records -----------------------------------------------------------------------------

long DbfTable::wholeRecordsOnDisk(off_t size) const
{
    if (size <= off_t(headerLen_)) return 0;
    return long((size - off_t(headerLen_)) / recLen_);
}

long DbfTable::recCount()
{
    refresh();
    return count_;
}

const char* DbfTable::recordBytes(long recno)
{
    if (recno > flushed_) return tail_.data() + std::size_t(recno - flushed_ - 1) * std::size_t(recLen_);
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        return cache_.data() + std::size_t(recno - cacheFirst_) * std::size_t(recLen_);
    const long n = std::min<long>(flushed_ - recno + 1, std::max<long>(1, long(kReadAhead / std::size_t(recLen_))));
    cache_.resize(std::size_t(n) * std::size_t(recLen_));
    std::size_t got = 0;
    const bool ok = preadAll(fd_.fd(), cache_.data(), cache_.size(), recordOffset(recno), got);
    cacheFirst_ = recno;
    cacheCount_ = long(got / std::size_t(recLen_));
    if (!ok || cacheCount_ == 0) {
        cacheCount_ = 0;
        dbError(EG_READ, EDBF_READ, "Read error", file_, ok ? 0 : dosErrorCode(errno));
        return blank_.data();
    }
    return cache_.data();
}

void DbfTable::load(long recno)
{
    if (blank_.empty()) blank_.assign(std::size_t(recLen_), ' ');
    if (recno >= 1 && recno <= count_) {
        const char* bytes = recordBytes(recno);
        if (rec_.size() == std::size_t(recLen_)) std::memcpy(rec_.data(), bytes, rec_.size());
        else rec_.assign(bytes, std::size_t(recLen_));
        recno_ = recno;
    } else {
        rec_ = blank_;
        recno_ = count_ + 1;
    }
    dirty_ = false;
}

void DbfTable::flushRecord()
{
    if (!dirty_) return;
    dirty_ = false;
    if (recno_ >= 1 && recno_ <= count_) writeRecordBytes(recno_, rec_);
}

void DbfTable::writeRecordBytes(long recno, const std::string& bytes)
{
    dateDirty_ = true;
    if (recno > flushed_) {
        std::memcpy(tail_.data() + std::size_t(recno - flushed_ - 1) * std::size_t(recLen_), bytes.data(), bytes.size());
        return;
    }
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        std::memcpy(cache_.data() + std::size_t(recno - cacheFirst_) * std::size_t(recLen_), bytes.data(), bytes.size());
    if (shared_ && statChanged()) foreign_ = true;
    if (!base::writeAllAt(fd_.fd(), bytes, recordOffset(recno))) {
        writeFailed(file_);
        return;
    }
    if (shared_) noteOwnWrite();
}

void DbfTable::flushTail()
{
    if (tail_.empty()) return;
    const long first = flushed_ + 1;
    flushed_ = count_;
    // The records and the end byte in one write; the buffer keeps its room
    // for the records that follow.
    tail_ += kEndByte;
    const bool written = base::writeAllAt(fd_.fd(), tail_, recordOffset(first));
    if (written && writeBehind_) ::sync_file_range(fd_.fd(), recordOffset(first), off_t(tail_.size()), SYNC_FILE_RANGE_WRITE);
    tail_.clear();
    if (!written) writeFailed(file_);
}

bool DbfTable::isVisible(long recno)
{
    if (!runSettings().deletedHidden) return true;
    const char flag = recno == recno_ ? rec_[0] : recordBytes(recno)[0];
    return flag != '*';
}

// ---- other writers -----------------------------------------------------------------------

bool DbfTable::statChanged()
{
    struct stat st;
    if (fstat(fd_.fd(), &st) != 0) return true;
    return st.st_size != size_ || st.st_mtim.tv_sec != mtime_.tv_sec || st.st_mtim.tv_nsec != mtime_.tv_nsec;
}

void DbfTable::noteOwnWrite()
{
    struct stat st;
    if (fstat(fd_.fd(), &st) != 0) return;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
}

bool DbfTable::refresh()
{
    if (!shared_ || !(foreign_ || statChanged())) return false;
    flushRecord();
    reloadAfterForeignWrite();
    return true;
}

void DbfTable::reloadAfterForeignWrite()
{
    foreign_ = false;
    noteOwnWrite();
    unsigned char h[8];
    std::size_t got = 0;
    const bool read = preadAll(fd_.fd(), reinterpret_cast<char*>(h), sizeof h, 0, got) && got == sizeof h;
    count_ = std::min(read ? long(le32(h + 4)) : count_, wholeRecordsOnDisk(size_));
    flushed_ = count_;
    cacheCount_ = 0;
    buildOrders();
}

bool DbfTable::lockHeader()
{
    for (int i = 0; i < kHeaderTries; ++i) {
        if (setLock(fd_.fd(), kHeaderLockAt, F_WRLCK)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        ::usleep(100);
    }
    return false;
}

namespace {
// Holds the header lock for a scope, so that an error action that leaves
// the operation does not leave the lock behind.
struct HeaderHold {
    int fd;
    ~HeaderHold() { setLock(fd, kHeaderLockAt, F_UNLCK); }
};
}  // namespace

// ---- orders ------------------------------------------------------------------------------

bool DbfTable::addOrder(const std::string& indexFile, const std::string& keyField)
{
    struct stat st;
    if (::stat(hostPath(indexFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const int os = dosErrorCode(errno == 0 ? ENOENT : errno);
        dbError(EG_OPEN, EDBF_OPEN_INDEX, "Open error", indexFile, os ? os : 2, true);
        return false;
    }
    const int pos = fieldPos(keyField);
    if (pos == 0 || fields_[std::size_t(pos - 1)].type == 'M') {
        raise(errorOf(EG_ARG, EDBF_KEYFIELD, "DBFNTX", "Argument error", keyField, indexFile));
        return false;
    }
    flushRecord();
    Order o;
    o.file = indexFile;
    o.field = pos;
    o.keyLen = fields_[std::size_t(pos - 1)].len;
    buildOrder(o);
    orders_.push_back(std::move(o));
    current_ = int(orders_.size());
    goTop();
    return true;
}

void DbfTable::setOrder(int n)
{
    flushRecord();
    current_ = n >= 1 && n <= int(orders_.size()) ? n : 0;
}

void DbfTable::clearOrders()
{
    orders_.clear();
    current_ = 0;
}

void DbfTable::buildOrders()
{
    for (auto& o : orders_) buildOrder(o);
}

namespace {

// ---- building an order
//
// Each key becomes a number that sorts as the key does: every position where
// the keys differ is one digit of it, the rank of the position's byte among
// the bytes found there, the first position the most significant (a
// position that every key shares is left out). Digits are taken from the
// first position on while the number fits; when every differing position
// fits (`whole`), equal numbers are equal keys, otherwise the keys of equal
// numbers are compared on their bytes from the first position left out.
// The numbers, each with its record number, are spread into buckets by their
// leading bits, and each bucket is then sorted apart, in the cache, by a
// radix sort on the rest. A large table is read, and its keys numbered,
// spread and sorted, by a few threads at once, each on a part of its own.

constexpr std::size_t kMaxParts = 4;
constexpr std::size_t kPartBytes = 8 * 1024 * 1024;   // of records read, at least, for each part
constexpr std::size_t kPartKeys = 64 * 1024;          // of keys sorted, at least, for each part

std::size_t partsFor(std::size_t amount, std::size_t least)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(amount / least, 1, std::min(kMaxParts, cores));
}

// Item i of n in part `part` of `parts` lies in [partStart(part), partStart(part + 1)).
std::size_t partStart(std::size_t n, std::size_t parts, std::size_t part) { return n / parts * part + std::min(part, n % parts); }

// Runs part(0) .. part(parts - 1) at once, each but the first on a thread of
// its own, and waits for all. The parts throw nothing.
template <class F> void inParallel(std::size_t parts, const F& part)
{
    std::vector<std::thread> threads;
    threads.reserve(parts);
    for (std::size_t i = 1; i < parts; ++i) {
        try {
            threads.emplace_back([&part, i] { part(i); });
        } catch (const std::system_error&) {
            part(i);   // no thread to be had: in this one
        }
    }
    part(0);
    for (auto& t : threads) t.join();
}

// The bytes found at each position of the keys.
using SeenBytes = std::vector<std::array<bool, 256>>;

// Copies the keys of `count` records (the first key at `keys`, one every
// recLen bytes) one after the other into `to`, noting the bytes found at
// each position.
void takeKeys(const char* keys, std::size_t count, std::size_t recLen, std::size_t keyLen, char* to, std::array<bool, 256>* seen)
{
    for (std::size_t r = 0; r < count; ++r, keys += recLen, to += keyLen) {
        if (keyLen >= 8 && keyLen <= 16) {
            // Two words that may overlap, rather than a byte at a time.
            std::uint64_t head, tail;
            std::memcpy(&head, keys, 8);
            std::memcpy(&tail, keys + keyLen - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + keyLen - 8, &tail, 8);
        } else {
            std::memcpy(to, keys, keyLen);
        }
        for (std::size_t i = 0; i < keyLen; ++i) seen[i][static_cast<unsigned char>(keys[i])] = true;
    }
}

// A number of four bytes also tells a key with a byte not seen at its
// position: such a byte weighs kUnseen, which no number below 2^32 reaches.
constexpr std::uint64_t kUnseen = std::uint64_t(1) << 40;

}  // namespace

struct KeyDigits {
    struct Digit {
        std::size_t at;
        std::array<std::uint64_t, 256> weight;   // a byte's rank times the digits below it
        std::uint64_t below = 1;                 // the digits below it
        std::uint32_t radix = 1;
        std::array<unsigned char, 256> byte{};   // the byte of each rank
    };
    std::vector<Digit> digits;
    std::uint64_t range = 1;   // every number is below it
    bool whole = true;
    std::size_t rest = 0;      // where comparing on the bytes starts, when not whole

    // The product of the radices stays within limit. Checked (limit 2^32 at
    // most), every position is a digit, those every key shares of radix 1,
    // and the bytes not seen weigh kUnseen.
    KeyDigits(const SeenBytes& seen, std::uint64_t limit, bool checked = false)
    {
        std::vector<std::uint32_t> radices;
        for (std::size_t at = 0; at < seen.size(); ++at) {
            Digit d{at, {}};
            std::uint32_t radix = 0;
            for (std::size_t b = 0; b < 256; ++b) {
                d.weight[b] = seen[at][b] ? radix : kUnseen;
                if (seen[at][b]) d.byte[radix++] = static_cast<unsigned char>(b);
            }
            if (radix <= 1 && !checked) continue;
            if (range > limit / std::max(radix, 1u)) {
                whole = false;
                rest = at;
                break;
            }
            range *= std::max(radix, 1u);
            digits.push_back(d);
            radices.push_back(std::max(radix, 1u));
        }
        std::uint64_t below = 1;
        for (std::size_t i = digits.size(); i-- > 0;) {
            for (std::uint64_t& w : digits[i].weight)
                if (w != kUnseen) w *= below;
            digits[i].below = below;
            digits[i].radix = radices[i];
            below *= radices[i];
        }
    }
    std::uint64_t of(const unsigned char* key) const
    {
        std::uint64_t n = 0;
        for (const Digit& d : digits) n += d.weight[key[d.at]];
        return n;
    }
    // The bytes of a key's number, where every position is a digit (checked, whole).
    void bytesOf(std::uint64_t code, char* key) const
    {
        for (const Digit& d : digits) key[d.at] = char(d.byte[code / d.below % d.radix]);
    }
};

namespace {

#pragma pack(push, 4)
template <class Code> struct Keyed {   // eight or twelve bytes
    Code code;
    std::uint32_t rec;
};
#pragma pack(pop)
static_assert(sizeof(Keyed<std::uint32_t>) == 8 && sizeof(Keyed<std::uint64_t>) == 12);

// The bucket of a number: its bits from `low` up.
template <class Code> std::size_t bucketOf(Code code, int low)
{
    return low >= int(8 * sizeof(Code)) ? 0 : std::size_t(code >> low);
}

// Sorts a bucket on the low `bits` of its numbers, keeping the order of equal
// ones, a byte a pass through `spare` (a byte every entry shares costs none).
template <class Code> void sortBucket(Keyed<Code>* e, Keyed<Code>* spare, std::size_t m, int bits)
{
    if (m < 2 || bits <= 0) return;
    if (m <= 24) {
        for (std::size_t i = 1; i < m; ++i) {
            const Keyed<Code> x = e[i];
            std::size_t j = i;
            for (; j > 0 && e[j - 1].code > x.code; --j) e[j] = e[j - 1];
            e[j] = x;
        }
        return;
    }
    // Every byte's counts in one pass.
    constexpr int kMostBytes = int(sizeof(Code));
    const int passes = (bits + 7) / 8;
    std::uint32_t count[kMostBytes][256] = {};
    for (std::size_t i = 0; i < m; ++i)
        for (int d = 0; d < passes; ++d) ++count[d][(e[i].code >> (8 * d)) & 0xFF];
    Keyed<Code>* from = e;
    Keyed<Code>* to = spare;
    for (int d = 0; d < passes; ++d) {
        std::uint32_t* c = count[d];
        if (c[(e[0].code >> (8 * d)) & 0xFF] == m) continue;
        std::uint32_t at = 0;
        for (int b = 0; b < 256; ++b) {
            const std::uint32_t k = c[b];
            c[b] = at;
            at += k;
        }
        for (std::size_t i = 0; i < m; ++i) to[c[(from[i].code >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != e) std::memcpy(e, from, m * sizeof *e);
}

// Numbers the keys of `count` records (the first key at `keys`, one every
// recLen bytes) by a guess at their bytes (checked digits) into `codes`,
// counting each into its bucket. False at the first key with a byte the
// guess lacks.
bool takeCoded(const char* keys, std::size_t count, std::size_t recLen, const KeyDigits& guess, std::uint32_t* codes,
               int low, std::uint32_t* buckets)
{
    for (std::size_t r = 0; r < count; ++r, keys += recLen) {
        const std::uint64_t code = guess.of(reinterpret_cast<const unsigned char*>(keys));
        if (code >= kUnseen) return false;
        codes[r] = std::uint32_t(code);
        ++buckets[bucketOf(codes[r], low)];
    }
    return true;
}

// How the numbers are spread: into buckets by their bits from `low` up, a
// part of the records at a time; each part's count in each bucket, then
// where its share of the bucket starts.
struct Spread {
    int low = 0;
    std::size_t buckets = 1;
    std::vector<std::size_t> bounds;    // part p's records: [bounds[p], bounds[p + 1])
    std::vector<std::uint32_t> next;    // part p's for bucket b at p * buckets + b

    Spread(const KeyDigits& kd, std::vector<std::size_t> parts) : bounds(std::move(parts))
    {
        const std::size_t n = bounds.back();
        const int bits = int(std::bit_width(kd.range - 1));
        const int top = std::min(bits, std::clamp(int(std::bit_width(n)) - 9, 0, 12));
        low = bits - top;
        buckets = std::size_t(1) << top;
        next.assign((bounds.size() - 1) * buckets, 0);
    }
    std::size_t parts() const { return bounds.size() - 1; }
    std::uint32_t* of(std::size_t part) { return next.data() + part * buckets; }
};

// Numbers the keys (n of keyLen bytes, record r's at (r - 1) * keyLen) and counts them into their buckets.
template <class Code> void numberKeys(const KeyDigits& kd, const char* keys, std::size_t keyLen, Code* codes, Spread& spread)
{
    std::fill(spread.next.begin(), spread.next.end(), 0);
    inParallel(spread.parts(), [&](std::size_t part) {
        std::uint32_t* count = spread.of(part);
        for (std::size_t r = spread.bounds[part]; r < spread.bounds[part + 1]; ++r) {
            codes[r] = Code(kd.of(reinterpret_cast<const unsigned char*>(keys + r * keyLen)));
            ++count[bucketOf(codes[r], spread.low)];
        }
    });
}

// The record numbers of the numbered keys in key order, into `out` (room
// for every record number, apart from `codes`): spread into the buckets;
// each bucket then sorted through room of its own that stays in the cache,
// its numbers taken again from `codes`, and written back in its place.
// The keys' bytes are read only for numbers that are not whole.
template <class Code>
void sortNumbered(const KeyDigits& kd, const char* keys, std::size_t keyLen, const Code* codes, Spread& spread,
                  std::uint32_t* out)
{
    const std::size_t n = spread.bounds.back(), parts = spread.parts(), buckets = spread.buckets;
    const int low = spread.low;
    std::vector<std::uint32_t> start(buckets + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        start[b] = at;
        for (std::size_t part = 0; part < parts; ++part) {
            const std::uint32_t c = spread.of(part)[b];
            spread.of(part)[b] = at;
            at += c;
        }
    }
    start[buckets] = at;
    std::uint32_t* spreadTo = out;
    inParallel(parts, [&](std::size_t part) {
        std::uint32_t* to = spread.of(part);
        for (std::size_t r = spread.bounds[part]; r < spread.bounds[part + 1]; ++r)
            spreadTo[to[bucketOf(codes[r], low)]++] = std::uint32_t(r + 1);
    });

    // Each part takes the buckets that start in its share of the entries and
    // sorts each through room for its largest one: the numbers of a bucket's
    // records, asked for a few entries ahead, sorted with them.
    std::vector<std::size_t> first(parts + 1, buckets);
    for (std::size_t part = 0; part < parts; ++part)
        first[part] = std::size_t(std::lower_bound(start.begin(), start.end() - 1, partStart(n, parts, part)) - start.begin());
    constexpr std::size_t kAhead = 16;
    const std::size_t from = kd.rest;
    inParallel(parts, [&](std::size_t part) {
        std::size_t largest = 0;
        for (std::size_t b = first[part]; b < first[part + 1]; ++b) largest = std::max<std::size_t>(largest, start[b + 1] - start[b]);
        ScratchArray<Keyed<Code>> e(largest), spare(largest > 24 ? largest : 0);
        for (std::size_t b = first[part]; b < first[part + 1]; ++b) {
            const std::size_t m = start[b + 1] - start[b];
            std::uint32_t* bucket = spreadTo + start[b];
            for (std::size_t i = 0; i < m; ++i) {
                if (i + kAhead < m) __builtin_prefetch(codes + bucket[i + kAhead] - 1);
                e[i] = {codes[bucket[i] - 1], bucket[i]};
            }
            sortBucket(e.data(), spare.data(), m, low);
            // Equal numbers lie in one bucket.
            for (std::size_t i = 0; !kd.whole && i < m;) {
                std::size_t j = i + 1;
                while (j < m && e[j].code == e[i].code) ++j;
                if (j - i > 1)
                    std::sort(e.data() + i, e.data() + j, [&](const Keyed<Code>& x, const Keyed<Code>& y) {
                        const int c = std::memcmp(keys + (x.rec - 1) * keyLen + from, keys + (y.rec - 1) * keyLen + from,
                                                  keyLen - from);
                        return c != 0 ? c < 0 : x.rec < y.rec;
                    });
                i = j;
            }
            for (std::size_t i = 0; i < m; ++i) bucket[i] = e[i].rec;
        }
    });
}

}  // namespace

namespace {
// Reads records [0, onDisk) by parts (part p's are [bounds[p], bounds[p + 1])),
// each part's on a thread of its own in runs that stay in the cache (its
// room `perChunk` records at chunks + p * perChunk * recLen), handing each
// run to take(part, records, first, count), and to missed(part, first, end)
// the records of a part past the first it could not read. With several
// parts, `alongside` runs meanwhile on a thread of its own.
template <class Read, class Take, class Missed, class Alongside>
void readParts(const Read& readRun, std::size_t onDisk, const std::vector<std::size_t>& bounds, std::size_t perChunk,
               std::size_t recLen, char* chunks, const Take& take, const Missed& missed, const Alongside& alongside)
{
    const std::size_t parts = bounds.size() - 1;
    inParallel(parts > 1 ? parts + 1 : 1, [&](std::size_t part) {
        if (part == parts) {
            alongside();
            return;
        }
        char* chunk = chunks + part * perChunk * recLen;
        const std::size_t end = bounds[part + 1] < onDisk ? bounds[part + 1] : onDisk;
        std::size_t r = bounds[part];
        while (r < end) {
            const std::size_t whole = readRun(chunk, r, std::min(perChunk, end - r));
            if (whole == 0) break;
            take(part, chunk, r, whole);
            r += whole;
        }
        if (r < end) missed(part, r, end);
    });
}
}  // namespace

// What reading an order's keys needs, whichever way they are kept.
struct DbfTable::OrderBuild {
    std::size_t keyLen, at, n, recLen, onDisk, parts, perChunk;
    char* runs;                        // room for each part's run of records
    std::vector<std::size_t> bounds;   // part p's records are [bounds[p], bounds[p + 1])
};

// Records [first, first + count) read into `into`: how many whole records came.
std::size_t DbfTable::readRecordRun(char* into, std::size_t first, std::size_t count) const
{
    const std::size_t recLen = std::size_t(recLen_);
    std::size_t got = 0;
    const bool ok = preadAll(fd_.fd(), into, count * recLen, recordOffset(long(first) + 1), got);
    return ok ? std::min(count, got / recLen) : 0;
}

void DbfTable::buildOrder(Order& o)
{
    OrderBuild b{};
    b.keyLen = std::size_t(o.keyLen);
    b.at = std::size_t(fieldOffset(o.field));
    b.n = std::size_t(count_);
    b.recLen = std::size_t(recLen_);
    b.onDisk = std::min(b.n, std::size_t(std::max(flushed_, 0L)));
    b.parts = partsFor(b.onDisk * b.recLen, kPartBytes);
    b.perChunk = std::min(std::max<std::size_t>(1, kBuildChunk / b.recLen), b.onDisk);
    // The runs of records are read into the room of the order's record
    // numbers, which are written only once every key is read, when it holds
    // them: memory that would otherwise be made afresh for them.
    o.recs.resize(b.n);
    const std::size_t room = b.parts * b.perChunk * b.recLen;
    const bool inRecs = room <= b.n * sizeof(std::uint32_t);
    ScratchArray<char> chunks(inRecs ? 0 : room);
    b.runs = inRecs ? reinterpret_cast<char*>(o.recs.data()) : chunks.data();
    b.bounds.resize(b.parts + 1);
    for (std::size_t part = 0; part < b.parts; ++part) b.bounds[part] = partStart(b.onDisk, b.parts, part);
    b.bounds[b.parts] = b.n;   // the records held back go with the last part
    o.coded.reset();
    decltype(o.codes)().swap(o.codes);
    if (!buildNumberedOrder(o, b)) buildKeyedOrder(o, b);
}

// The bytes of the first run of records, a guess at those of all: where
// they make whole numbers of four bytes (every position a digit), the
// keys are numbered as they are read and counted into their buckets, and
// the order keeps the numbers, not the keys' bytes. Texts and numbers are
// padded with blanks, and a run of records shows the rare ones seldom:
// the guess also has a blank at every position and every digit where it
// saw one, as long as the numbers still fit. A key with a byte the guess
// lacks, or a record that cannot be read, leaves it to the keys' bytes
// (false).
bool DbfTable::buildNumberedOrder(Order& o, const OrderBuild& b)
{
    const std::size_t keyLen = b.keyLen, at = b.at, n = b.n, recLen = b.recLen, onDisk = b.onDisk, parts = b.parts;
    auto readRun = [this](char* into, std::size_t first, std::size_t count) { return readRecordRun(into, first, count); };
    SeenBytes sample(keyLen, std::array<bool, 256>{});
    const std::size_t looked = onDisk ? readRun(b.runs, 0, b.perChunk) : 0;
    for (std::size_t r = 0; r < looked; ++r)
        for (std::size_t i = 0; i < keyLen; ++i) sample[i][static_cast<unsigned char>(b.runs[r * recLen + at + i])] = true;
    SeenBytes wider = sample;
    for (auto& position : wider) {
        position[' '] = true;
        if (std::any_of(position.begin() + '0', position.begin() + '9' + 1, [](bool x) { return x; }))
            std::fill(position.begin() + '0', position.begin() + '9' + 1, true);
    }
    KeyDigits guess(wider, std::uint64_t(1) << 32, true);
    if (!guess.whole) guess = KeyDigits(sample, std::uint64_t(1) << 32, true);
    if (looked == 0 || !guess.whole) return false;
    Spread spread(guess, b.bounds);
    o.codes.resize(n);
    std::vector<char> lacked(parts, 0);
    readParts(
        readRun, onDisk, b.bounds, b.perChunk, recLen, b.runs,
        [&](std::size_t part, const char* records, std::size_t first, std::size_t count) {
            if (!lacked[part] && !takeCoded(records + at, count, recLen, guess, o.codes.data() + first, spread.low, spread.of(part)))
                lacked[part] = 1;
        },
        [&](std::size_t part, std::size_t, std::size_t) { lacked[part] = 1; },
        [&] { prefault(o.recs.data(), n * sizeof(std::uint32_t)); });
    bool all = std::find(lacked.begin(), lacked.end(), 1) == lacked.end();
    if (all && n > onDisk)
        all = takeCoded(tail_.data() + at, n - onDisk, recLen, guess, o.codes.data() + onDisk, spread.low, spread.of(parts - 1));
    if (!all) {
        decltype(o.codes)().swap(o.codes);
        return false;
    }
    sortNumbered<std::uint32_t>(guess, nullptr, keyLen, o.codes.data(), spread, o.recs.data());
    o.coded = std::make_shared<const KeyDigits>(std::move(guess));
    decltype(o.keys)().swap(o.keys);
    return true;
}

// Keys of the records on disk as bytes, each part's read in runs that
// stay in the cache, then of those held back. A record that cannot be
// read has a blank key. Meanwhile another thread has the memory of the
// sort made, which would otherwise cost its first touches later.
void DbfTable::buildKeyedOrder(Order& o, const OrderBuild& b)
{
    const std::size_t keyLen = b.keyLen, at = b.at, n = b.n, recLen = b.recLen, onDisk = b.onDisk, parts = b.parts;
    auto readRun = [this](char* into, std::size_t first, std::size_t count) { return readRecordRun(into, first, count); };
    o.keys.resize(n * keyLen);
    std::vector<std::uint32_t, OrderAllocator<std::uint32_t>> spreadRecs(n);
    std::vector<SeenBytes> seen(parts, SeenBytes(keyLen, std::array<bool, 256>{}));
    std::vector<char> unread(parts, 0);
    readParts(
        readRun, onDisk, b.bounds, b.perChunk, recLen, b.runs,
        [&](std::size_t part, const char* records, std::size_t first, std::size_t count) {
            takeKeys(records + at, count, recLen, keyLen, o.keys.data() + first * keyLen, seen[part].data());
        },
        [&](std::size_t part, std::size_t r, std::size_t end) {
            unread[part] = 1;
            std::memset(o.keys.data() + r * keyLen, ' ', (end - r) * keyLen);
            for (auto& position : seen[part]) position[' '] = true;
        },
        [&] {
            prefault(o.recs.data(), n * sizeof(std::uint32_t));
            prefault(spreadRecs.data(), n * sizeof(std::uint32_t));
        });
    if (n > onDisk) takeKeys(tail_.data() + at, n - onDisk, recLen, keyLen, o.keys.data() + onDisk * keyLen, seen[parts - 1].data());
    if (std::find(unread.begin(), unread.end(), 1) != unread.end()) dbError(EG_READ, EDBF_READ, "Read error", file_);

    // The bytes found at each position; numbers of four bytes where they
    // hold every key, else of eight.
    SeenBytes& all = seen[0];
    for (std::size_t part = 1; part < parts; ++part)
        for (std::size_t i = 0; i < keyLen; ++i)
            for (std::size_t x = 0; x < 256; ++x) all[i][x] = all[i][x] || seen[part][i][x];
    const KeyDigits narrow(all, std::uint64_t(1) << 32);
    if (narrow.whole) {
        Spread again(narrow, b.bounds);
        numberKeys<std::uint32_t>(narrow, o.keys.data(), keyLen, o.recs.data(), again);
        sortNumbered<std::uint32_t>(narrow, o.keys.data(), keyLen, o.recs.data(), again, spreadRecs.data());
        o.recs.swap(spreadRecs);
    } else {
        const KeyDigits wide(all, ~std::uint64_t(0));
        Spread again(wide, b.bounds);
        ScratchArray<std::uint64_t> codes(n);
        numberKeys<std::uint64_t>(wide, o.keys.data(), keyLen, codes.data(), again);
        sortNumbered<std::uint64_t>(wide, o.keys.data(), keyLen, codes.data(), again, o.recs.data());
    }
}

namespace {
// Key order: bytes (or the numbers that sort as they do), then the record number.
struct KeyLess {
    const char* keys;
    std::size_t keyLen;
    const std::uint32_t* codes;   // of a coded order, else null
    bool operator()(std::uint32_t a, std::uint32_t b) const
    {
        if (codes) {
            const std::uint32_t x = codes[a - 1], y = codes[b - 1];
            return x != y ? x < y : a < b;
        }
        const int c = std::memcmp(keys + (a - 1) * keyLen, keys + (b - 1) * keyLen, keyLen);
        return c != 0 ? c < 0 : a < b;
    }
};
}  // namespace

const char* DbfTable::keyBytes(const Order& o, std::uint32_t recno, char* buf)
{
    if (!o.coded) return o.keys.data() + std::size_t(recno - 1) * std::size_t(o.keyLen);
    o.coded->bytesOf(o.codes[recno - 1], buf);
    return buf;
}

void DbfTable::keysAsBytes(Order& o)
{
    if (!o.coded) return;
    const std::size_t keyLen = std::size_t(o.keyLen);
    o.keys.resize(o.codes.size() * keyLen);
    for (std::size_t r = 0; r < o.codes.size(); ++r) o.coded->bytesOf(o.codes[r], o.keys.data() + r * keyLen);
    o.coded.reset();
    decltype(o.codes)().swap(o.codes);
}

// A key with a byte that the numbers of a coded order do not hold has the
// order keep every key's bytes from then on.
void DbfTable::storeKey(Order& o, std::uint32_t recno, const char* key)
{
    if (o.coded) {
        const std::uint64_t code = o.coded->of(reinterpret_cast<const unsigned char*>(key));
        if (code < kUnseen) {
            o.codes[recno - 1] = std::uint32_t(code);
            return;
        }
        keysAsBytes(o);
    }
    std::memcpy(o.keys.data() + std::size_t(recno - 1) * std::size_t(o.keyLen), key, std::size_t(o.keyLen));
}

std::size_t DbfTable::slotOf(const Order& o, std::uint32_t recno) const
{
    const KeyLess less{o.keys.data(), std::size_t(o.keyLen), o.coded ? o.codes.data() : nullptr};
    return std::size_t(std::lower_bound(o.recs.begin(), o.recs.end(), recno, less) - o.recs.begin());
}

void DbfTable::orderInsert(Order& o, std::uint32_t recno)
{
    o.recs.insert(o.recs.begin() + std::ptrdiff_t(slotOf(o, recno)), recno);
}

void DbfTable::orderErase(Order& o, std::uint32_t recno)
{
    const std::size_t slot = slotOf(o, recno);
    if (slot < o.recs.size() && o.recs[slot] == recno) o.recs.erase(o.recs.begin() + std::ptrdiff_t(slot));
}

void DbfTable::keyChanged(int field, const std::string& now)
{
    for (auto& o : orders_) {
        if (o.field != field) continue;
        orderErase(o, std::uint32_t(recno_));
        storeKey(o, std::uint32_t(recno_), now.data());
        orderInsert(o, std::uint32_t(recno_));
    }
}

// ---- positioning -------------------------------------------------------------------------

long DbfTable::recAt(long pos) const
{
    if (current_ == 0) return pos;
    return long(orders_[std::size_t(current_ - 1)].recs[std::size_t(pos - 1)]);
}

long DbfTable::posOf(long recno) const
{
    if (current_ == 0) return recno;
    return long(slotOf(orders_[std::size_t(current_ - 1)], std::uint32_t(recno))) + 1;
}

bool DbfTable::stepFrom(long& pos, int dir)
{
    for (long p = pos + dir; p >= 1 && p <= count_; p += dir) {
        if (isVisible(recAt(p))) {
            pos = p;
            return true;
        }
    }
    return false;
}

bool DbfTable::anyVisible()
{
    long pos = 0;
    return stepFrom(pos, 1);
}

void DbfTable::atEnd(bool bofToo)
{
    load(count_ + 1);
    eof_ = true;
    bof_ = bofToo;
}

void DbfTable::goTop()
{
    flushRecord();
    refresh();
    found_ = bof_ = eof_ = false;
    long pos = 0;
    if (stepFrom(pos, 1)) load(recAt(pos));
    else atEnd(true);
}

void DbfTable::goBottom()
{
    flushRecord();
    refresh();
    found_ = bof_ = eof_ = false;
    long pos = count_ + 1;
    if (stepFrom(pos, -1)) load(recAt(pos));
    else atEnd(true);
}

void DbfTable::goTo(long recno)
{
    flushRecord();
    refresh();
    found_ = bof_ = eof_ = false;
    if (recno >= 1 && recno <= count_) load(recno);
    else atEnd(!anyVisible());
}

void DbfTable::skip(long n)
{
    // A walk reads the table as its read-ahead found it; another writer is
    // looked for when the walk reaches the end (and by every other movement).
    flushRecord();
    found_ = bof_ = eof_ = false;
    if (n == 0) {
        refresh();
        cacheCount_ = 0;
        load(recno_);
        eof_ = recno_ > count_;
        return;
    }
    long pos;
    if (recno_ > count_) {
        if (n > 0) {
            atEnd(!anyVisible());
            return;
        }
        pos = count_ + 1;
    } else {
        pos = posOf(recno_);
    }
    const int dir = n > 0 ? 1 : -1;
    bool lookedAgain = false;
    for (long steps = n > 0 ? n : -n; steps > 0; --steps) {
        if (stepFrom(pos, dir)) continue;
        if (dir > 0 && !lookedAgain) {
            lookedAgain = true;
            const long here = recAt(pos);
            if (refresh()) {
                pos = posOf(here);
                if (stepFrom(pos, dir)) continue;
            }
        }
        if (dir > 0) {
            atEnd(!anyVisible());
            return;
        }
        // Before the first record: on the first one, at the start.
        long top = 0;
        if (stepFrom(top, 1)) {
            load(recAt(top));
            bof_ = true;
        } else {
            atEnd(true);
        }
        return;
    }
    load(recAt(pos));
}

bool DbfTable::seek(const Value& key, bool soft)
{
    flushRecord();
    refresh();
    found_ = bof_ = eof_ = false;
    if (current_ == 0) {
        dbError(EG_NOORDER, EDBF_NOORDER, "No order", file_);
        return false;
    }
    const Order& o = orders_[std::size_t(current_ - 1)];
    const DbField& f = fields_[std::size_t(o.field - 1)];
    std::string k;
    switch (key.type()) {
    case Value::Type::Text: k = key.text(); break;
    case Value::Type::Number: k = str(key.number(), f.len, f.type == 'N' ? f.dec : 0); break;
    case Value::Type::Date: k = key.date() ? DTOS(key.date()) : space(8); break;
    case Value::Type::Logical: k = key.logical() ? "T" : "F"; break;
    default:
        dbError(EG_DATATYPE, EDBF_DATATYPE, "Data type error", file_);
        return false;
    }
    if (k.size() > std::size_t(o.keyLen)) k.resize(std::size_t(o.keyLen));
    std::string buf(std::size_t(o.keyLen), ' ');
    auto first = std::lower_bound(o.recs.begin(), o.recs.end(), k, [&](std::uint32_t r, const std::string& want) {
        return std::memcmp(keyBytes(o, r, buf.data()), want.data(), want.size()) < 0;
    });
    long pos = long(first - o.recs.begin());
    if (!stepFrom(pos, 1)) {
        atEnd(!anyVisible());
        return false;
    }
    const long rec = recAt(pos);
    const bool match = std::memcmp(keyBytes(o, std::uint32_t(rec), buf.data()), k.data(), k.size()) == 0;
    if (!match && !soft) {
        atEnd(!anyVisible());
        return false;
    }
    load(rec);
    found_ = match;
    return match;
}

long DbfTable::keyNo()
{
    if (recno_ > count_) return 0;
    return posOf(recno_);
}

// ---- fields ------------------------------------------------------------------------------

Value DbfTable::get(int pos)
{
    if (pos < 1 || pos > fieldCount()) return Value();
    const DbField& f = fields_[std::size_t(pos - 1)];
    const std::string bytes = rec_.substr(std::size_t(fieldOffset(pos)), std::size_t(f.len));
    switch (f.type) {
    case 'N': return Value::number(val(bytes), f.dec ? f.len - f.dec - 1 : f.len, f.dec);
    case 'D': {
        if (!std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) return Value::date(0);
        return Value::date(jdnFromYmd(std::stoi(bytes.substr(0, 4)), std::stoi(bytes.substr(4, 2)), std::stoi(bytes.substr(6, 2))));
    }
    case 'L': return Value(bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y');
    case 'M': return Value(readMemo(bytes));
    default: return Value(bytes);
    }
}

bool DbfTable::writable()
{
    if (recno_ < 1 || recno_ > count_) return false;
    if (shared_ && locked_ != recno_) {
        dbError(EG_UNLOCKED, EDBF_UNLOCKED, "Lock required", file_, 0, true);
        return false;
    }
    return true;
}

void DbfTable::put(int pos, const Value& v)
{
    if (pos < 1 || pos > fieldCount() || !writable()) return;
    const DbField& f = fields_[std::size_t(pos - 1)];
    const bool kindFits = (f.type == 'C' || f.type == 'M')   ? v.isText()
                          : f.type == 'N'                    ? v.isNumber()
                          : f.type == 'D'                    ? v.isDate()
                                                             : v.isLogical();
    if (!kindFits) {
        dbError(EG_DATATYPE, EDBF_DATATYPE, "Data type error", file_, 0, true);
        return;
    }
    std::string bytes;
    switch (f.type) {
    case 'N':
        bytes = str(v.number(), f.len, f.dec);
        if (bytes.find('*') != std::string::npos) {
            dbError(EG_DATAWIDTH, EDBF_DATAWIDTH, "Data width error", file_, 0, true);
            return;
        }
        break;
    case 'D': bytes = v.date() ? DTOS(v.date()) : space(8); break;
    case 'L': bytes = v.logical() ? "T" : "F"; break;
    case 'M':
        if (!writeMemo(v.text(), bytes)) return;
        break;
    default: bytes = padr(v.text(), std::size_t(f.len)); break;
    }
    bytes.resize(std::size_t(f.len), ' ');   // a date beyond year 9999 is not written past its field
    const std::size_t at = std::size_t(fieldOffset(pos));
    if (rec_.compare(at, bytes.size(), bytes) == 0) return;
    std::memcpy(rec_.data() + at, bytes.data(), bytes.size());
    dirty_ = true;
    keyChanged(pos, bytes);
}

bool DbfTable::deleted() const { return !rec_.empty() && rec_[0] == '*'; }

void DbfTable::setDeleted(bool on)
{
    if (!writable()) return;
    const char flag = on ? '*' : ' ';
    if (rec_[0] == flag) return;
    rec_[0] = flag;
    dirty_ = true;
}

std::string DbfTable::readMemo(const std::string& pointer)
{
    const std::string digits = alltrim(pointer);
    if (digits.empty()) return "";
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        dbError(EG_CORRUPTION, EDBF_CORRUPT, "Corruption detected", memoFile_);
        return "";
    }
    const unsigned long long block = std::stoull(digits);
    if (block == 0) return "";
    struct stat st;
    if (fstat(memoFd_.fd(), &st) != 0 || block >= (unsigned long long)st.st_size / kMemoBlock + 1 ||
        off_t(block * kMemoBlock) >= st.st_size) {
        dbError(EG_CORRUPTION, EDBF_CORRUPT, "Corruption detected", memoFile_);
        return "";
    }
    std::string text;
    char buf[kMemoBlock * 8];
    for (off_t at = off_t(block * kMemoBlock); at < st.st_size;) {
        std::size_t got = 0;
        const std::size_t want = std::min<std::size_t>(sizeof buf, std::size_t(st.st_size - at));
        if (!preadAll(memoFd_.fd(), buf, want, at, got) || got == 0) break;
        const char* end = static_cast<const char*>(std::memchr(buf, kEndByte, got));
        if (end) {
            text.append(buf, std::size_t(end - buf));
            return text;
        }
        text.append(buf, got);
        at += off_t(got);
    }
    dbError(EG_CORRUPTION, EDBF_CORRUPT, "Corruption detected", memoFile_);
    return "";
}

bool DbfTable::writeMemo(const std::string& text, std::string& pointer)
{
    if (text.empty()) {
        pointer = space(10);
        return true;
    }
    // New blocks at the end of the memo file (whatever its first block says); the
    // blocks of the text it replaces stay unused.
    std::unique_ptr<HeaderHold> hold;
    if (shared_) {
        if (!lockHeader()) {
            dbError(EG_APPENDLOCK, EDBF_APPENDLOCK, "Append lock failed", memoFile_, 0, true);
            return false;
        }
        hold.reset(new HeaderHold{fd_.fd()});
    }
    struct stat st;
    if (fstat(memoFd_.fd(), &st) != 0) {
        dbError(EG_READ, EDBF_READ, "Read error", memoFile_, dosErrorCode(errno));
        return false;
    }
    const unsigned long long inFile = ((unsigned long long)st.st_size + kMemoBlock - 1) / kMemoBlock;
    const unsigned long long block = std::max<unsigned long long>(inFile, 1);
    const std::string bytes = text + std::string(2, kEndByte);
    const unsigned long long next = block + (bytes.size() + kMemoBlock - 1) / kMemoBlock;
    std::string head(4, '\0');
    putLe(head, 0, (unsigned long)next, 4);
    if (next > 0xFFFFFFFFull || !base::writeAllAt(memoFd_.fd(), bytes, off_t(block * kMemoBlock)) ||
        !base::writeAllAt(memoFd_.fd(), head, 0)) {
        writeFailed(memoFile_);
        return false;
    }
    pointer = padl(std::to_string(block), 10);
    return true;
}

// ---- appending, emptying, locking --------------------------------------------------------

bool DbfTable::append()
{
    setNetErr(false);
    flushRecord();
    if (blank_.empty()) blank_.assign(std::size_t(recLen_), ' ');
    bool rebuilt = false;
    if (!shared_) {
        if (tail_.size() >= kTailMax) flushTail();
        if (tail_.capacity() < kTailMax + blank_.size() + 1) tail_.reserve(kTailMax + blank_.size() + 1);
        tail_.append(blank_.data(), blank_.size());
        ++count_;
        headerDirty_ = dateDirty_ = true;
    } else {
        refresh();
        if (!lockHeader()) {
            dbError(EG_APPENDLOCK, EDBF_APPENDLOCK, "Append lock failed", file_, 0, true);
            setNetErr(true);
            return false;
        }
        HeaderHold hold{fd_.fd()};
        // The count as it stands now, then the record and the end byte, then the count and the date.
        unsigned char h[8];
        std::size_t got = 0;
        struct stat st;
        if (!preadAll(fd_.fd(), reinterpret_cast<char*>(h), sizeof h, 0, got) || got < sizeof h || fstat(fd_.fd(), &st) != 0) {
            dbError(EG_READ, EDBF_READ, "Read error", file_, dosErrorCode(errno));
            return false;
        }
        const long before = std::min(long(le32(h + 4)), wholeRecordsOnDisk(st.st_size));
        const bool others = before != count_ || foreign_ || st.st_size != size_ ||
                            st.st_mtim.tv_sec != mtime_.tv_sec || st.st_mtim.tv_nsec != mtime_.tv_nsec;
        const std::string record = blank_ + kEndByte;
        std::string head = headerDate();
        head.resize(7);
        putLe(head, 3, (unsigned long)(before + 1), 4);
        if (!base::writeAllAt(fd_.fd(), record, recordOffset(before + 1)) ||
            !base::writeAllAt(fd_.fd(), head, 1)) {
            writeFailed(file_);
            return false;
        }
        noteOwnWrite();
        count_ = flushed_ = before + 1;
        if (others) {
            // Records of another writer came first: the orders are built again, the new record with them.
            foreign_ = false;
            cacheCount_ = 0;
            buildOrders();
            rebuilt = true;
        }
    }
    if (!rebuilt) {
        for (auto& o : orders_) {
            if (o.coded) o.codes.push_back(0);
            else o.keys.insert(o.keys.end(), std::size_t(o.keyLen), ' ');
            storeKey(o, std::uint32_t(count_), blank_.data());
            orderInsert(o, std::uint32_t(count_));
        }
    }
    load(count_);
    found_ = bof_ = eof_ = false;
    if (shared_) lockRecord();
    return true;
}

std::vector<DbfTable::ByteRun> DbfTable::runsFrom(const DbfTable& from, const std::vector<std::pair<int, int>>& fields) const
{
    std::vector<ByteRun> runs;
    for (const auto& [to, there] : fields) {
        if (to < 1 || to > fieldCount() || there < 1 || there > from.fieldCount()) continue;
        const std::size_t len = std::size_t(fields_[std::size_t(to - 1)].len);
        const std::size_t n = std::min(len, std::size_t(from.fields_[std::size_t(there - 1)].len));
        const ByteRun run{std::size_t(fieldOffset(to)), std::size_t(from.fieldOffset(there)), n, len - n};
        ByteRun* last = runs.empty() ? nullptr : &runs.back();
        if (last && last->fill == 0 && last->to + last->len == run.to && last->from + last->len == run.from) {
            last->len += run.len;
            last->fill = run.fill;
        } else {
            runs.push_back(run);
        }
    }
    return runs;
}

void DbfTable::copyRuns(char* to, const char* from, const std::vector<ByteRun>& runs, bool blank)
{
    for (const auto& r : runs) {
        std::memcpy(to + r.to, from + r.from, r.len);
        if (!blank) std::memset(to + r.to + r.len, ' ', r.fill);
    }
}

bool DbfTable::appendFrom(const DbfTable& from, const std::vector<std::pair<int, int>>& fields)
{
    if (!append()) return false;
    const std::vector<ByteRun> runs = from.rec_.empty() ? std::vector<ByteRun>() : runsFrom(from, fields);
    if (runs.empty()) return true;
    copyRuns(rec_.data(), from.rec_.data(), runs);
    dirty_ = true;
    for (const auto& [to, there] : fields)
        if (!orders_.empty() && to >= 1 && to <= fieldCount() && there >= 1 && there <= from.fieldCount())
            keyChanged(to, rec_.substr(std::size_t(fieldOffset(to)), std::size_t(fields_[std::size_t(to - 1)].len)));
    return true;
}

void DbfTable::appendRun(DbfTable& from, const char* bytes, long first, long got, const std::vector<ByteRun>& runs,
                         bool positioned, const std::function<void(long)>& each)
{
    const std::size_t inLen = std::size_t(from.recLen_);
    for (long i = 0; i < got; ++i) {
        const char* old = bytes + std::size_t(i) * inLen;
        if (old[0] == '*') continue;
        if (tail_.size() >= kTailMax) flushTail();
        tail_.append(blank_.data(), blank_.size());
        char* record = tail_.data() + tail_.size() - blank_.size();
        copyRuns(record, old, runs, true);
        ++count_;
        headerDirty_ = dateDirty_ = true;
        if (!each) continue;
        if (positioned) {
            from.rec_.assign(old, inLen);
            from.recno_ = first + i;
            rec_.assign(record, blank_.size());
            recno_ = count_;
            dirty_ = false;
        }
        each(first + i);
        flushRecord();
    }
}

bool DbfTable::appendRecords(DbfTable& from, const std::vector<std::pair<int, int>>& fields, bool positioned,
                             const std::function<void(long)>& each)
{
    if (shared_) {
        dbError(EG_SHARED, EDBF_SHARED, "Exclusive required", file_);
        return false;
    }
    setNetErr(false);
    flushRecord();
    from.flushRecord();
    if (blank_.empty()) blank_.assign(std::size_t(recLen_), ' ');
    const std::vector<ByteRun> runs = runsFrom(from, fields);
    // The orders are set aside while the records come (a put finds none)
    // and built again at the end, whatever way the run ends.
    struct Aside {
        DbfTable& t;
        std::vector<Order> orders;
        bool back = false;
        void restore()
        {
            back = true;
            t.writeBehind_ = false;
            t.orders_ = std::move(orders);
            t.buildOrders();
        }
        ~Aside()
        {
            if (back) return;
            try {
                restore();
            } catch (...) {
                // The failure was reported by the error action already.
            }
        }
    } aside{*this, std::move(orders_)};
    orders_.clear();
    writeBehind_ = true;
    if (tail_.capacity() < kTailMax + blank_.size() + 1) tail_.reserve(kTailMax + blank_.size() + 1);

    const std::size_t inLen = std::size_t(from.recLen_);
    const long perChunk = std::max<long>(1, long(kBuildChunk / inLen));
    ScratchArray<char> chunk(std::size_t(std::min(perChunk, std::max(from.flushed_, 1L))) * inLen);
    for (long first = 1; first <= from.count_;) {
        // A run of the old records: from the disk, or held back in memory.
        const char* bytes;
        long got;
        if (first > from.flushed_) {
            bytes = from.tail_.data() + std::size_t(first - from.flushed_ - 1) * inLen;
            got = from.count_ - first + 1;
        } else {
            std::size_t read = 0;
            const long want = std::min(perChunk, from.flushed_ - first + 1);
            if (!preadAll(from.fd_.fd(), chunk.data(), std::size_t(want) * inLen, from.recordOffset(first), read) || read < inLen) {
                dbError(EG_READ, EDBF_READ, "Read error", from.file_, dosErrorCode(errno));
                return false;
            }
            bytes = chunk.data();
            got = long(read / inLen);
        }
        appendRun(from, bytes, first, got, runs, positioned, each);
        first += got;
    }
    aside.restore();
    from.found_ = from.bof_ = false;
    from.atEnd(false);
    if (count_ > 0) load(count_);
    else atEnd(true);
    found_ = bof_ = eof_ = false;
    return true;
}

void DbfTable::zap()
{
    if (shared_) {
        dbError(EG_SHARED, EDBF_SHARED, "Exclusive required", file_);
        return;
    }
    tail_.clear();
    dirty_ = false;
    count_ = flushed_ = 0;
    cacheCount_ = 0;
    const char end = kEndByte;
    if (::ftruncate(fd_.fd(), headerLen_) != 0 || !base::writeAllAt(fd_.fd(), std::string_view(&end, 1), headerLen_)) {
        writeFailed(file_);
        return;
    }
    headerDirty_ = true;
    writeHeader(true);
    if (memoFd_.ok()) {
        std::string dbt(kMemoBlock, '\0');
        putLe(dbt, 0, 1, 4);
        if (::ftruncate(memoFd_.fd(), 0) != 0 || !base::writeAllAt(memoFd_.fd(), dbt, 0))
            writeFailed(memoFile_);
    }
    for (auto& o : orders_) {
        o.keys.clear();
        o.codes.clear();
        o.recs.clear();
    }
    atEnd(true);
}

bool DbfTable::lockRecord()
{
    if (!shared_) return true;
    if (recno_ < 1 || recno_ > count_) return false;
    if (locked_ == recno_) return true;
    if (!setLock(fd_.fd(), kLockBase + 1 + recno_, F_WRLCK)) return false;
    if (locked_) setLock(fd_.fd(), kLockBase + 1 + locked_, F_UNLCK);
    locked_ = recno_;
    // The record as the last writer left it.
    if (!dirty_) {
        const long rec = recno_;
        refresh();
        cacheCount_ = 0;
        load(rec);
    }
    return true;
}

void DbfTable::unlock()
{
    flushRecord();
    if (shared_ && locked_) setLock(fd_.fd(), kLockBase + 1 + locked_, F_UNLCK);
    locked_ = 0;
}

std::string memoFileName(const std::string& tableFile) { return memoFileOf(tableFile); }

}  // namespace rt
