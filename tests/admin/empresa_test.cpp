// The company as every user of its field table writes it: the table's
// declaration as the server is asked to create it, and the statements the
// company form's save sends, column by column in the table's order.
#include <gtest/gtest.h>

#include "companies.h"

using namespace admintest;

namespace {

const std::string kCreate =
    "CREATE TABLE empresas ( NUMERO char(4) ,NOMBRE char(200) ,ACTIVIDAD char(33) ,RFC char(13) ,IMSS char(15) "
    ",CURP char(18) ,CIUDAD char(15) ,ESTADO char(15) ,TELEFONOS char(30) ,CALLE char(40) ,EXTERIOR char(5) "
    ",INTERIOR char(5) ,CP char(5) ,REFE1 char(33) ,MUNICIPIO char(24) ,COLONIA char(25) ,LOGO char(250) "
    ",REGIMEN double(3,0) ,ESTRUCTURA char(5) ,REPLEG char(130) ,CTASCTRL char(100) ,RIESGO double(1,0) "
    ",CLVEMP char(40) ,CUENTA char(40) ,IDPTIM char(20) ,CER char(250) ,LLAVE char(250) ,CIEC char(200) "
    ",EMAIL_CUENTA char(200) ,EMAIL_PWD char(200) ,EMAIL_PROVEEDOR double(1,0) ,REGIMEN17 double(3,0) "
    ",PAC double(3,0)  ) ";

// A new company with a name, an RFC and every other field as the form offers it.
const std::string kAssignments =
    "NUMERO = '0001', NOMBRE = 'NUEVA', ACTIVIDAD = '', RFC = 'AAA010101AAA', IMSS = '', CURP = '', CIUDAD = '', "
    "ESTADO = '', TELEFONOS = '', CALLE = '', EXTERIOR = '', INTERIOR = '', CP = '', REFE1 = '', MUNICIPIO = '', "
    "COLONIA = '', LOGO = '', ESTRUCTURA = '4444', REPLEG = '', RIESGO = 1, CLVEMP = '', CUENTA = '', CER = '', "
    "LLAVE = '', CIEC = '', EMAIL_CUENTA = '', EMAIL_PWD = '', EMAIL_PROVEEDOR = 1, REGIMEN17 = 1, PAC = 1";

class CompanyTable : public Companies {
protected:
    // The statements on empresas that create it or write a row, as sent.
    void watch()
    {
        db::setStatementObserver([this](const std::string& sql) {
            for (const char* head : {"CREATE TABLE empresas ", "INSERT INTO empresas", "UPDATE empresas"})
                if (sql.rfind(head, 0) == 0) statements.push_back(sql);
        });
    }
    void TearDown() override
    {
        db::setStatementObserver(nullptr);
        Companies::TearDown();
    }
    std::vector<std::string> statements;
};

}  // namespace

TEST_F(CompanyTable, IsCreatedAndWrittenColumnByColumnInItsDeclaredOrder)
{
    watch();
    onTheDesktop([&](gui::Shown&) {
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements[0], kCreate);
        statements.clear();
        fromTheMenu("&Agregar", 1, [](gui::Shown& s) {
            formGet(2)->SetText("NUEVA");
            formGet(4)->SetText("AAA010101AAA");
            s.press("&Guardar");
        });
        fromTheMenu("&Modificar", 2, [](gui::Shown& s) { s.press("&Guardar"); });
    });
    EXPECT_EQ(statements, (std::vector<std::string>{"INSERT INTO empresas SET " + kAssignments,
                                                    "UPDATE empresas SET " + kAssignments + " WHERE NUMERO = '0001'"}));
}
