// Work areas over DBF tables (dbf.h).
#include "platform/runtime/workarea.h"

#include <map>
#include <memory>

#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {

struct Area {
    std::unique_ptr<DbfTable> table;
    std::string alias;
};

struct Areas {
    std::map<int, Area> open;   // only areas holding a table
    int current = 1;
    bool softSeek = false;
    bool closesAtQuit = false;
};

Areas& areas()
{
    static Areas a;
    return a;
}

void baseError(int gen, int sub, const char* description, const std::string& operation)
{
    raise(errorOf(gen, sub, "BASE", description, operation));
}

// The current table, or a run-time error for the operation when the area is free.
DbfTable* needTable(const char* operation)
{
    if (DbfTable* t = dbTable()) return t;
    baseError(EG_NOTABLE, 1001, "Workarea not in use", operation);
    return nullptr;
}

bool hasExtension(const std::string& file)
{
    const std::size_t slash = file.find_last_of("\\/");
    const std::size_t dot = file.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string withDefaultExtension(const std::string& file, const char* ext)
{
    return hasExtension(file) ? file : file + ext;
}

std::string baseName(const std::string& file)
{
    const std::size_t slash = file.find_last_of("\\/");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int lowestFree()
{
    int n = 1;
    for (const auto& [number, area] : areas().open) {
        if (number != n) break;
        ++n;
    }
    return n;
}

}  // namespace

// ---- areas ---------------------------------------------------------------------------------

int dbSelect() { return areas().current; }

int dbSelectArea(int area)
{
    const int before = areas().current;
    // Any area number of 0 or below stands for the lowest free area, so a negative argument never
    // becomes the current number; the number given back is the area selected before the change.
    areas().current = area <= 0 ? lowestFree() : area;
    return before;
}

int dbSelectArea(const std::string& alias)
{
    const int before = areas().current;
    const int n = dbAreaOf(alias);
    // When no open area carries the alias, the current area stays as it was; the area left is
    // returned in both cases.
    if (n == 0) baseError(EG_NOALIAS, 1002, "Alias does not exist", upper(alltrim(alias)));
    else areas().current = n;
    return before;
}

int dbAreaOf(const std::string& alias)
{
    // Aliases are stored trimmed and upper-cased by dbUseArea, so trimming and upper-casing the
    // query makes the lookup ignore case and surrounding blanks.
    const std::string a = upper(alltrim(alias));
    for (const auto& [number, area] : areas().open)
        if (area.alias == a) return number;
    return 0;
}

std::string dbAlias(int area)
{
    // Area 0 stands for the current area; any number without a table, in use or not, yields an
    // empty alias.
    auto it = areas().open.find(area == 0 ? areas().current : area);
    return it == areas().open.end() ? std::string() : it->second.alias;
}

bool dbUsed() { return dbTable() != nullptr; }

DbfTable* dbTable()
{
    auto it = areas().open.find(areas().current);
    return it == areas().open.end() ? nullptr : it->second.table.get();
}

bool dbUseArea(bool newArea, const std::string& file, const std::string& alias, bool shared,
               const std::vector<DbIndex>& indexes)
{
    // With newArea the lowest free area becomes current and stays current even if the open below
    // fails; otherwise the current area's table is closed first, so its old alias no longer blocks
    // the duplicate check.
    if (newArea) dbSelectArea(0);
    else dbCloseArea();
    // The quit hook is registered once per process; clearing the map destroys every Area and, with
    // it, the unique_ptr that owns each table.
    if (!areas().closesAtQuit) {
        areas().closesAtQuit = true;
        atQuit([] { areas().open.clear(); });
    }
    const std::string name = withDefaultExtension(file, ".DBF");
    // Without an alias the base name of the completed file name is used, e.g. "data/sales" becomes
    // "data/sales.DBF", then "sales", then the alias "SALES".
    const std::string a = upper(alltrim(alias.empty() ? baseName(name) : alias));
    if (dbAreaOf(a) != 0) {
        baseError(EG_DUPALIAS, 1011, "Alias already in use", a);
        return false;
    }
    std::unique_ptr<DbfTable> table = DbfTable::open(name, shared);
    // Any failure here, in opening or in adding an index, returns before the map is touched, so
    // the table is destroyed and the area stays empty.
    if (!table) return false;
    for (const auto& ix : indexes)
        if (!table->addOrder(withDefaultExtension(ix.file, ".IND"), ix.keyField)) return false;
    // Order 1 is the first index given; 0 keeps physical record order when no index was passed.
    table->setOrder(indexes.empty() ? 0 : 1);
    table->goTop();
    areas().open[areas().current] = Area{std::move(table), a};
    return true;
}

bool dbSetIndex(const DbIndex& index)
{
    DbfTable* t = needTable("DBSETINDEX");
    return t && t->addOrder(withDefaultExtension(index.file, ".IND"), index.keyField);
}

int dbSetOrder(int order)
{
    DbfTable* t = dbTable();
    if (!t) return 0;
    // The previous order is returned; without a table nothing changes and 0 is returned.
    const int before = t->order();
    t->setOrder(order);
    return before;
}

int dbOrder()
{
    DbfTable* t = dbTable();
    return t ? t->order() : 0;
}

void dbCloseArea()
{
    auto it = areas().open.find(areas().current);
    if (it == areas().open.end()) return;
    // Taken out of the area first: a failing close leaves the area free.
    std::unique_ptr<DbfTable> table = std::move(it->second.table);
    areas().open.erase(it);
    table->close();
}

void dbCloseAll()
{
    // Each pass makes the lowest-numbered open area current and closes it, so the loop ends when
    // the map is empty; if one close raises, the areas closed before it stay closed.
    while (!areas().open.empty()) {
        areas().current = areas().open.begin()->first;
        dbCloseArea();
    }
    areas().current = 1;
}

bool dbCreate(const std::string& file, const std::vector<DbField>& fields)
{
    return DbfTable::create(withDefaultExtension(file, ".DBF"), fields);
}

int dbCreateNew(const std::string& file, const std::vector<DbField>& fields)
{
    return DbfTable::createNew(withDefaultExtension(file, ".DBF"), fields);
}

// Each field becomes a four-element row, its type a one-character string, e.g. {"NAME", "C", 10,
// 0}.
Value dbStructArray(const std::vector<DbField>& fields)
{
    Array rows;
    for (const auto& f : fields)
        rows.push_back(Value::array(Array{Value(f.name), Value(std::string(1, f.type)), Value(f.len), Value(f.dec)}));
    return Value::array(std::move(rows));
}

std::vector<DbField> dbFieldsOf(const Value& structure)
{
    std::vector<DbField> fields;
    bool ok = structure.isArray();
    // The structure is indexed from 1; the loop stops at the first malformed row, so an empty
    // array yields no fields and no error.
    for (std::size_t i = 1; ok && i <= structure.len(); ++i) {
        const Value& row = structure.at(i);
        // A row needs at least four elements, and elements past the fourth are ignored; the type
        // text must hold at least one character, of which only the first is kept, upper-cased.
        ok = row.isArray() && row.len() >= 4 && row.at(1).isText() && row.at(2).isText() && row.at(2).len() >= 1 &&
             row.at(3).isNumber() && row.at(4).isNumber();
        if (ok)
            fields.push_back({row.at(1).text(), char(upper(row.at(2).text())[0]), int(row.at(3).number()),
                              int(row.at(4).number())});
    }
    if (!ok) {
        ErrorObject e = errorOf(EG_ARG, 1068, "BASE", "Argument error", "DBCREATE");
        // The whole structure is attached as the error's argument, not just the row that failed.
        e.ARGS = {structure};
        raise(std::move(e));
        return {};
    }
    return fields;
}

// ---- records -------------------------------------------------------------------------------

void dbGoTop()
{
    if (DbfTable* t = dbTable()) t->goTop();
}

void dbGoBottom()
{
    if (DbfTable* t = dbTable()) t->goBottom();
}

void dbGoto(long recno)
{
    if (DbfTable* t = dbTable()) t->goTo(recno);
}

void dbSkip(long n)
{
    if (DbfTable* t = dbTable()) t->skip(n);
}

// The soft setting is read at each call, so setSoftSeek affects seeks made afterwards.
bool dbSeek(const Value& key) { return dbSeek(key, areas().softSeek); }

bool dbSeek(const Value& key, bool soft)
{
    DbfTable* t = needTable("DBSEEK");
    return t && t->seek(key, soft);
}

bool setSoftSeek(bool on)
{
    const bool before = areas().softSeek;
    areas().softSeek = on;
    return before;
}

bool softSeek() { return areas().softSeek; }

bool dbBof()
{
    DbfTable* t = dbTable();
    // With no table both bof and eof answer true, matching an empty table.
    return !t || t->bof();
}

bool dbEof()
{
    DbfTable* t = dbTable();
    return !t || t->eof();
}

bool dbFound()
{
    DbfTable* t = dbTable();
    return t && t->found();
}

long dbRecNo()
{
    DbfTable* t = dbTable();
    return t ? t->recNo() : 0;
}

long dbLastRec()
{
    DbfTable* t = dbTable();
    return t ? t->recCount() : 0;
}

long dbKeyNo()
{
    DbfTable* t = dbTable();
    return t ? t->keyNo() : 0;
}

bool dbDeleted()
{
    DbfTable* t = dbTable();
    return t && t->deleted();
}

void dbDelete()
{
    if (DbfTable* t = needTable("DBDELETE")) t->setDeleted(true);
}

void dbRecall()
{
    if (DbfTable* t = needTable("DBRECALL")) t->setDeleted(false);
}

bool dbAppend()
{
    DbfTable* t = needTable("DBAPPEND");
    return t && t->append();
}

void dbZap()
{
    if (DbfTable* t = needTable("__DBZAP")) t->zap();
}

bool dbRLock()
{
    DbfTable* t = needTable("DBRLOCK");
    return t && t->lockRecord();
}

void dbUnlock()
{
    if (DbfTable* t = dbTable()) t->unlock();
}

void dbCommit()
{
    if (DbfTable* t = dbTable()) t->commit();
}

bool dbSync()
{
    // An error raised here reports the operation as "DBCOMMIT".
    DbfTable* t = needTable("DBCOMMIT");
    return t && t->sync();
}

// ---- fields --------------------------------------------------------------------------------

int dbFCount()
{
    DbfTable* t = dbTable();
    return t ? t->fieldCount() : 0;
}

std::vector<DbField> dbStruct()
{
    DbfTable* t = dbTable();
    return t ? t->fields() : std::vector<DbField>{};
}

int dbFieldPos(const std::string& name)
{
    DbfTable* t = dbTable();
    return t ? t->fieldPos(name) : 0;
}

namespace {
// Positions are 1-based: position 1 maps to fields()[0], and anything outside 1..fieldCount, or no
// table at all, yields null.
const DbField* fieldAt(int pos)
{
    DbfTable* t = dbTable();
    if (!t || pos < 1 || pos > t->fieldCount()) return nullptr;
    return &t->fields()[std::size_t(pos - 1)];
}

// A missing table raises EG_NOTABLE for "FIELD"; a missing field raises EG_NOVAR naming the
// trimmed, upper-cased name; 0 comes back in either case.
int namedField(const std::string& name)
{
    DbfTable* t = needTable("FIELD");
    if (!t) return 0;
    const int pos = t->fieldPos(name);
    if (pos == 0) baseError(EG_NOVAR, 1003, "Variable does not exist", upper(alltrim(name)));
    return pos;
}
}  // namespace

std::string dbFieldName(int pos)
{
    const DbField* f = fieldAt(pos);
    return f ? f->name : std::string();
}

char dbFieldType(int pos)
{
    const DbField* f = fieldAt(pos);
    return f ? f->type : 'U';
}

int dbFieldLen(int pos)
{
    const DbField* f = fieldAt(pos);
    return f ? f->len : 0;
}

int dbFieldDec(int pos)
{
    const DbField* f = fieldAt(pos);
    return f ? f->dec : 0;
}

Value dbFieldGet(int pos)
{
    DbfTable* t = needTable("FIELDGET");
    return t ? t->get(pos) : Value();
}

void dbFieldPut(int pos, const Value& v)
{
    if (DbfTable* t = needTable("FIELDPUT")) t->put(pos, v);
}

Value dbField(const std::string& name)
{
    const int pos = namedField(name);
    // A nonzero position comes only from a table that namedField found, so dbTable is not null
    // here.
    return pos ? dbTable()->get(pos) : Value();
}

void dbReplace(const std::string& name, const Value& v)
{
    // A zero position, after either error, skips the write.
    if (const int pos = namedField(name)) dbTable()->put(pos, v);
}

}  // namespace rt
