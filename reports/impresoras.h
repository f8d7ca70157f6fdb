// The dot-matrix printer catalog "IMPRESOR.REG" in the installation root: a
// dBASE III table without memo file, indexed on CLAVE by "IMPRESOR.IND".
// The control strings hold "\27"-style escapes for the printer's codes.
#pragma once

#include <vector>

#include "platform/runtime/dbf.h"

namespace reports {

// The catalog's fields in table order; records are 641 bytes (the deletion
// flag and the five fields).
inline std::vector<rt::DbField> impresorStruct()
{
    return {{"CLAVE", 'C', 10, 0},
            {"DESCRIPCIO", 'C', 30, 0},
            {"SALTHOJA", 'C', 200, 0},
            {"LETRNORM", 'C', 200, 0},
            {"LETRCHIC", 'C', 200, 0}};
}

}  // namespace reports
