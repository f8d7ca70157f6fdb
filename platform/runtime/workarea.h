// Work areas: numbered places, each holding one open DBF table under an
// alias, one of them current. The functions below act on the current area;
// in an area without a table the queries answer as at the end of an empty
// table (eof and bof true, record 0, no fields) and the movements do nothing,
// while reading or writing fields, appending, seeking and locking raise a
// run-time error (EG_NOTABLE).
#pragma once

#include <string>
#include <vector>

#include "dbf.h"
#include "value.h"

namespace rt {

// An index of a work area: its file (".IND" when it has no extension), which
// must exist, and the field whose values it orders.
struct DbIndex {
    std::string file;
    std::string keyField;
};

// ---- areas ---------------------------------------------------------------------------------
int dbSelect();                                  // the current area's number (1 at start)
int dbSelectArea(int area);                      // 0: the lowest free area; returns the one left
int dbSelectArea(const std::string& alias);      // no such alias: EG_NOALIAS; returns the one left
int dbAreaOf(const std::string& alias);          // 0 when no area has it
std::string dbAlias(int area = 0);               // "" for a free area; 0: the current one
bool dbUsed();
DbfTable* dbTable();                             // the current area's table, or null

// Opens a table (".DBF" when it has no extension) in the lowest free area
// (newArea) or in the current one, after closing what it held. The alias is
// the file's base name when none is given; an alias already in use raises
// EG_DUPALIAS. Each index becomes an order, the first one current. False,
// with the area left empty, when the table could not be opened (a table
// held by another user also sets netErr()).
bool dbUseArea(bool newArea, const std::string& file, const std::string& alias, bool shared,
               const std::vector<DbIndex>& indexes = {});
bool dbSetIndex(const DbIndex& index);           // one more order, made current
int dbSetOrder(int order);                       // 0: physical; returns the one before
int dbOrder();
void dbCloseArea();
void dbCloseAll();                               // every area, then area 1 current

// Creates a table (".DBF" when it has no extension) and, for memo fields, its ".DBT".
bool dbCreate(const std::string& file, const std::vector<DbField>& fields);
// The same for a table that must not exist yet (DbfTable::createNew): 0 when
// made, else the DOS error code of the failure (80: the name is taken).
int dbCreateNew(const std::string& file, const std::vector<DbField>& fields);
// Structures in the run-time layer's array form: one {name, type, length, decimals} per field.
Value dbStructArray(const std::vector<DbField>& fields);
std::vector<DbField> dbFieldsOf(const Value& structure);   // a malformed array: EG_ARG

// ---- records -------------------------------------------------------------------------------
void dbGoTop();
void dbGoBottom();
void dbGoto(long recno);
void dbSkip(long n = 1);
bool dbSeek(const Value& key);                  // soft as the setting says
bool dbSeek(const Value& key, bool soft);
bool setSoftSeek(bool on);                       // returns the setting before
bool softSeek();
bool dbBof();
bool dbEof();
bool dbFound();
long dbRecNo();
long dbLastRec();                                // the record count
long dbKeyNo();                                  // place in the current order; 0 at the end
bool dbDeleted();
void dbDelete();
void dbRecall();
bool dbAppend();                                 // false, netErr() set, when the header lock was refused
void dbZap();
bool dbRLock();                                  // false when another user holds the record
void dbUnlock();
void dbCommit();
// Commits, then waits until the table's files are on the disk; false when a
// write of the table failed or the disk refused them.
bool dbSync();

// ---- fields --------------------------------------------------------------------------------
int dbFCount();
std::vector<DbField> dbStruct();
int dbFieldPos(const std::string& name);         // 0 when there is none
std::string dbFieldName(int pos);                // "" out of range
char dbFieldType(int pos);                       // C N D L M; 'U' out of range
int dbFieldLen(int pos);
int dbFieldDec(int pos);
Value dbFieldGet(int pos);                       // nil out of range
void dbFieldPut(int pos, const Value& v);
// By name; a name the table lacks raises EG_NOVAR.
Value dbField(const std::string& name);
void dbReplace(const std::string& name, const Value& v);

}  // namespace rt
