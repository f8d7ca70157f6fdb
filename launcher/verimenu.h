// Declarations of the seven tables of the company database and the routine
// that brings a table in line with its declaration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dbkit/dbkit.h"

namespace verimenu {

struct TableColumn {
    std::string name;
    char type;        // C, N, D or L
    int length;
    int decimals;
};

struct TableIndex {
    std::string column;
    char kind;        // 'U' unique, 'I' plain
};

struct TableDeclaration {
    std::string name;
    std::string description;
    std::vector<TableColumn> columns;
    std::vector<TableIndex> indexes;
};

}  // namespace verimenu

void VERIMENU();
void VERIARCH(const std::vector<verimenu::TableColumn>& columns, const std::string& table,
              const std::vector<verimenu::TableIndex>& indexes, const std::string& description,
              const std::shared_ptr<db::TDbServer>& server);

namespace verimenu {

// The seven tables in declaration order.
const std::vector<TableDeclaration>& tableDeclarations();

// The column type as written in statements (" char(10) ") and as the server
// reports it, in upper case, for the comparison ("CHAR(10").
std::string columnType(const TableColumn& column);
std::string expectedType(const TableColumn& column);

}  // namespace verimenu
