// The database class kit: the embedded server, statements and result sets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace db {

class TDbQuery;

class TDbServer : public rt::Object {
public:
    // Starts the embedded server in the process (once per process) with the
    // argument list and option groups, and connects to the database. Program
    // paths in "--datadir=" and "--language=" are mapped to host paths. A
    // failure raises a run-time error (sub-system "MYSQL") and, when the
    // error action returns, gives nullptr.
    // Begins starting the embedded server (as Embedded does, once per process)
    // on the kit's server thread and returns at once, so that the caller can
    // go on while it starts; Embedded then waits for the start and reports
    // its failure. Statements and the connection run on that thread too.
    static void StartEmbedded(const std::vector<std::string>& args, const std::vector<std::string>& groups);
    static std::shared_ptr<TDbServer> Embedded(const std::string& database,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& groups);
    ~TDbServer() override;
    std::string className() const override { return "TDBSERVER"; }

    // A statement that returns rows; the result set is on its first row.
    // A refused statement raises an error object and gives nullptr when the
    // error action returns.
    std::shared_ptr<TDbQuery> Query(const std::string& sql);
    // A statement without rows; true on success.
    bool SqlQuery(const std::string& sql);
    bool Execute(const std::string& sql);
    bool TableExist(const std::string& table);
    bool BeginTransaction();
    bool CommitTransaction();

    struct Impl;
    explicit TDbServer(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

class TDbQuery : public rt::Object {
public:
    ~TDbQuery() override;
    std::string className() const override { return "TDBQUERY"; }

    long LastRec() const;                 // number of rows
    bool GetRow(long row);                // 1-based; false outside the rows
    long RecNo() const;
    // The value of a column (name without regard to case) in the current row:
    // texts padded with blanks to the column's width, tinyint(1) as logicals,
    // numbers as numbers, dates as dates, NULL as the empty value of the type.
    // An unknown column raises an error of the kit (sub-system "DBKIT").
    rt::Value FieldGet(const std::string& column) const;
    rt::Value FieldGet(int oneBasedColumn) const;
    // Whether FieldGet(oneBasedColumn) would give exactly this text, told
    // without making the value: for text columns only (false for any other
    // column, a released result or a column out of range).
    bool FieldIs(int oneBasedColumn, const rt::Value& value) const;
    int FCount() const;
    std::string FieldName(int oneBasedColumn) const;
    void End();

    struct Impl;
    explicit TDbQuery(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// The one way values are put into statements: a quoted string literal.
std::string quote(const std::string& text);

// Tests watch the statements sent to the server through this.
using StatementObserver = std::function<void(const std::string& sql)>;
void setStatementObserver(StatementObserver observer);

// The server arguments actually used for a program's argument list (mapped
// paths and the options the newer server needs); exposed for tests.
std::vector<std::string> serverArguments(const std::vector<std::string>& args);

}  // namespace db
