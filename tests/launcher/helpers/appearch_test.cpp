// The restructure of an older table: the conversion of each field, the
// records it drops, the table held by another program, the progress dialog,
// and the table it leaves when cut at any step.
#include "launcher/helpers/appearch.h"

#include <algorithm>

#include "amounts.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/routines.h"
#include "tables.h"

using namespace tablestest;
using rt::DbField;
using rt::Value;
using rt::W;

namespace {

// Builds a date Value from the Julian day number of the given year, month and day, so cases can be
// written as calendar dates.
Value day(int y, int m, int d) { return Value::date(rt::jdnFromYmd(y, m, d)); }

// Tests share the Tables fixture; this one adds only the helper that runs the routine on a table
// of the current folder.
class Appearch : public Tables {
protected:
    // Restructures the table of the current folder into the fields.
    void restructure(const std::vector<DbField>& fields, const std::string& file = "CLIENTES.DBF")
    {
        // The caption passed here is the text the progress dialog shows, which the caption test
        // checks as "Actualizando clientes". The GUI kit then gets an idle pass before any check
        // runs.
        APPEARCH(rt::dbStructArray(fields), file, "Actualizando clientes");
        gui::idle();
    }
};

// A structure as the helper program takes it: "NAME:T:LEN:DEC,...".
std::string structureText(const std::vector<DbField>& fields)
{
    // Joins each field as NAME:T:LEN:DEC and puts a comma before every field but the first, chosen
    // by whether the text is still empty. For example, CLAVE C 6 0 and SALDO N 10 1 give
    // "CLAVE:C:6:0,SALDO:N:10:1".
    std::string out;
    for (const auto& f : fields)
        out += (out.empty() ? "" : ",") + f.name + ":" + f.type + ":" + std::to_string(f.len) + ":" + std::to_string(f.dec);
    return out;
}

}  // namespace

// Each case is one conversion rule. All cases share one table, so a single restructure checks
// every rule together, and each field is then checked on its own by the case's rule name.
TEST_F(Appearch, ConvertsEachFieldByTheTypesOfItsOldAndNewDefinitions)
{
    struct Case {
        const char* rule;
        DbField from;   // name "" : a field only the new structure has
        Value value;
        DbField to;     // name "" : a field the new structure drops
        std::string shown;   // the new field as dbfread reads it
    };
    // Examples from the table: 1234.5678 into N 8,2 reads "1234.57". "123456" into N 3,0 does not
    // fit and reads "0". A logical moved to N reads "0". A number moved to L reads "F". A date
    // moved to C reads blank.
    const Case cases[] = {
        {"L to L", {"ACTIVO", 'L', 1, 0}, Value(true), {"ACTIVO", 'L', 1, 0}, "T"},
        {"D to D", {"ALTA", 'D', 8, 0}, day(2024, 3, 5), {"ALTA", 'D', 8, 0}, "2024-03-05"},
        {"C to C, cut", {"NOMBRE", 'C', 12, 0}, Value(W("Ñandú y Cía.")), {"NOMBRE", 'C', 5, 0}, "Ñandú"},
        {"C to C, wider", {"CIUDAD", 'C', 5, 0}, Value(W("León")), {"CIUDAD", 'C', 10, 0}, "León"},
        {"C to N", {"CODIGO", 'C', 6, 0}, Value(" 42.7 "), {"CODIGO", 'N', 5, 1}, "42.7"},
        {"C to N, too wide", {"FOLIO", 'C', 8, 0}, Value("123456"), {"FOLIO", 'N', 3, 0}, "0"},
        {"N to C", {"SALDO", 'N', 8, 2}, Value(12.34), {"SALDO", 'C', 6, 0}, "    12"},
        {"N to C, its decimals", {"PRECIO", 'N', 8, 2}, Value(7.5), {"PRECIO", 'C', 8, 2}, "    7.50"},
        {"N to N, rounded", {"IMPORTE", 'N', 10, 3}, Value(1234.5678), {"IMPORTE", 'N', 8, 2}, "1234.57"},
        {"N to N, too wide", {"TOTAL", 'N', 10, 2}, Value(123456.78), {"TOTAL", 'N', 5, 0}, "0"},
        {"L to N", {"BANDERA", 'L', 1, 0}, Value(true), {"BANDERA", 'N', 3, 0}, "0"},
        {"N to L", {"NIVEL", 'N', 2, 0}, Value(7), {"NIVEL", 'L', 1, 0}, "F"},
        {"another pair", {"CORTE", 'D', 8, 0}, day(2024, 1, 31), {"CORTE", 'C', 8, 0}, ""},
        {"M to M", {"NOTAS", 'M', 10, 0}, Value(W("Cliente desde 1998, buen pagador")), {"NOTAS", 'M', 10, 0},
         "Cliente desde 1998, buen pagador"},
        {"a new field", {"", 'C', 1, 0}, Value(), {"NUEVO", 'C', 4, 0}, ""},
        {"a field dropped", {"BORRAR", 'C', 3, 0}, Value("xyz"), {"", 'C', 1, 0}, ""},
    };
    // The old and new structures are built from the cases. live holds the one record kept, dropped
    // holds the deleted one, and expected is the kept record's row joined by "|".
    std::vector<DbField> before, after;
    std::vector<Value> live, dropped;
    std::string expected;
    for (const Case& c : cases) {
        if (!c.from.name.empty()) {
            before.push_back(c.from);
            live.push_back(c.value);
            // A deleted record differs from the live one only in its logical fields, which it
            // holds false. If a deleted record reached the new table, ACTIVO would show "F" where
            // "T" is expected.
            dropped.push_back(c.from.type == 'L' ? Value(false) : c.value);
        }
        if (!c.to.name.empty()) {
            after.push_back(c.to);
            expected += (expected.empty() ? "" : "|") + c.shown;
        }
    }
    // The live record sits between two deleted ones, so records dropped both before and after it
    // are covered; true marks a record deleted.
    makeTable("CLIENTES.DBF", before, {{dropped, true}, {live}, {dropped, true}});

    restructure(after);

    // read gives tagged lines: "H " for the header, "F " for each field, "R " for each live record
    // and "X " for each deleted record.
    const auto lines = read("CLIENTES.DBF");
    // The record length is 1 byte for the deletion flag plus each field's width, with D counted as
    // 8 and M as 10 whatever length is declared. For the 15 new fields here it is 86, and the
    // header is 32 * 15 + 33 = 513 bytes, so the expected line is "131 1 513 86".
    int recLen = 1;
    for (const auto& f : after) recLen += f.type == 'D' ? 8 : f.type == 'M' ? 10 : f.len;
    EXPECT_EQ(linesOf(lines, "H "),
              std::vector<std::string>{"131 1 " + std::to_string(32 * after.size() + 33) + " " + std::to_string(recLen)});
    std::vector<std::string> fields;
    // Decimals are listed only for N fields, so PRECIO, declared C 8,2, is expected as "PRECIO C 8
    // 0".
    for (const auto& f : after)
        fields.push_back(f.name + " " + f.type + " " + std::to_string(f.type == 'D' ? 8 : f.type == 'M' ? 10 : f.len) +
                         " " + std::to_string(f.type == 'N' ? f.dec : 0));
    EXPECT_EQ(linesOf(lines, "F "), fields);
    EXPECT_EQ(linesOf(lines, "R "), std::vector<std::string>{expected});
    EXPECT_EQ(linesOf(lines, "X "), std::vector<std::string>{}) << "deleted records are dropped";
    // Field by field, for the rule each case stands for.
    std::vector<std::string> values;
    // The one row is split on "|". Each piece up to a bar is pushed and then erased together with
    // its bar, and the remainder is the last value. With no row, values holds a single empty
    // string.
    std::string row = linesOf(lines, "R ").empty() ? "" : linesOf(lines, "R ")[0];
    for (std::size_t bar; (bar = row.find('|')) != std::string::npos; row.erase(0, bar + 1)) values.push_back(row.substr(0, bar));
    values.push_back(row);
    std::size_t at = 0;
    for (const Case& c : cases) {
        if (c.to.name.empty()) continue;
        // A row with fewer values than fields yields "(none)", so the failure names the rule
        // instead of reading past the end.
        EXPECT_EQ(at < values.size() ? values[at] : "(none)", c.shown) << c.rule;
        ++at;
    }
    // After a run that succeeded, neither work file remains, no message box was shown, and neither
    // alias is left open.
    EXPECT_FALSE(std::filesystem::exists(path("TEMP.DBF")));
    EXPECT_FALSE(std::filesystem::exists(path("TEMP.DBT")));
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_EQ(rt::dbAreaOf("ARCH") + rt::dbAreaOf("TEMP"), 0) << "both tables closed";
}

// Amounts of every magnitude moved into fields of other decimals: each
// holds its decimal text rounded half away from zero (dbfread reads the
// stored text, Python rounds the decimal text).
TEST_F(Appearch, AmountsMovedToOtherDecimalsRoundHalfAwayFromZeroAtEveryMagnitude)
{
    // The three pairs widen decimals from 2 to 3, narrow them from 4 to 2, and add one to a whole
    // number.
    struct Case { DbField from, to; };
    for (const Case& c : {Case{{"IMPORTE", 'N', 10, 2}, {"IMPORTE", 'N', 12, 3}},
                          Case{{"TASA", 'N', 14, 4}, {"TASA", 'N', 12, 2}},
                          Case{{"ENTERO", 'N', 12, 0}, {"ENTERO", 'N', 14, 1}}}) {
        // The old field holds each amount that it can hold exactly.
        std::vector<Record> records;
        for (const auto& t : testing_amounts::amountTexts()) {
            const std::size_t point = t.find('.');
            // Decimals are counted from the point to the end: "12.345" has 3, so it is kept for
            // TASA (4 decimals) but not for IMPORTE (2).
            const int decimals = point == std::string::npos ? 0 : int(t.size() - point - 1);
            // An amount is kept only if the old field holds it exactly and both fields are wide
            // enough for it, so any difference comes from the move alone.
            if (decimals <= c.from.dec && testing_amounts::fitsField(t, c.from.len, c.from.dec) &&
                testing_amounts::fitsField(t, c.to.len, c.to.dec))
                records.push_back(Record{{Value(t), Value(testing_amounts::amountOf(t))}});
        }
        // Guards that the filter still leaves a spread of amounts; fewer than 51 would make the
        // check weak.
        ASSERT_GT(records.size(), 50u);
        makeTable("CLIENTES.DBF", {{"TEXTO", 'C', 30, 0}, c.from}, records);
        restructure({{"TEXTO", 'C', 30, 0}, c.to});
        // -W ignore keeps Python warnings out of the output, so stdout holds only the script's
        // result line. The path is quoted because it may hold blanks.
        const std::string command = "/usr/bin/python3 -W ignore " + std::string(AMOUNTS_PY) + " '" +
                                    path("CLIENTES.DBF").string() + "'";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            // Reads the script's stdout until EOF. If popen fails, out stays empty and the
            // expectation below fails.
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        // The script prints one line with the count of records it checked, and that count must
        // match the records written.
        EXPECT_EQ(out, "CHECKED " + std::to_string(records.size()) + "\n") << c.from.name;
    }
}

TEST_F(Appearch, ATableOfDeletedRecordsOnlyOrOfNoneGetsTheNewStructureEmpty)
{
    const std::vector<DbField> before = {{"CLAVE", 'C', 4, 0}, {"SALDO", 'N', 8, 2}};
    const std::vector<DbField> after = {{"CLAVE", 'C', 6, 0}, {"SALDO", 'C', 6, 0}, {"ACTIVO", 'L', 1, 0}};
    struct Case { const char* what; std::vector<Record> records; };
    const Case cases[] = {
        {"only deleted", {{{Value("A1"), Value(1.5)}, true}, {{Value("B2"), Value(2.0)}, true}}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        makeTable("CLIENTES.DBF", before, c.records);
        restructure(after);
        const auto lines = read("CLIENTES.DBF");
        EXPECT_EQ(linesOf(lines, "H "), std::vector<std::string>{"3 0 129 14"}) << c.what;
        EXPECT_EQ(linesOf(lines, "F "), (std::vector<std::string>{"CLAVE C 6 0", "SALDO C 6 0", "ACTIVO L 1 0"}))
            << c.what;
        EXPECT_EQ(linesOf(lines, "R ").size() + linesOf(lines, "X ").size(), 0u) << c.what;
        // 130 bytes is the 129-byte header plus the one end byte, with no record between them.
        EXPECT_EQ(std::filesystem::file_size(path("CLIENTES.DBF")), 130u) << c.what << ": the header and the end byte";
        EXPECT_FALSE(std::filesystem::exists(path("TEMP.DBF"))) << c.what;
    }
}

TEST_F(Appearch, ATableAnotherProgramHoldsIsLeftAsItWas)
{
    const std::vector<DbField> before = {{"CLAVE", 'C', 4, 0}, {"NOTAS", 'M', 10, 0}};
    makeTable("CLIENTES.DBF", before, {{{Value("A1"), Value("primera nota")}}, {{Value("B2"), Value("segunda")}}});
    const std::string table = bytesOf(path("CLIENTES.DBF")), memo = bytesOf(path("CLIENTES.DBT"));
    // The table is held by another program in two ways, shared and alone. Either way the
    // restructure must report access denied and leave both files byte for byte.
    for (const std::string how : {"shared", "alone"}) {
        shown.clear();
        Peer holder(how == "shared" ? std::vector<std::string>{"hold", "CLIENTES.DBF", "shared"}
                                    : std::vector<std::string>{"hold", "CLIENTES.DBF"});
        // Waits for the holder to answer "y", so the hold is in place before the restructure
        // starts.
        ASSERT_EQ(holder.line(), "y") << how;
        restructure({{"CLAVE", 'C', 8, 0}, {"NOTAS", 'M', 10, 0}});
        EXPECT_EQ(boxes(), std::vector<std::string>{"Error|Acceso negado al archivo CLIENTES.DBF . . ."}) << how;
        EXPECT_EQ(bytesOf(path("CLIENTES.DBF")), table) << how;
        EXPECT_EQ(bytesOf(path("CLIENTES.DBT")), memo) << how;
        // Only TEMP.DBF stays behind when the old table cannot be opened, while both aliases are
        // still closed.
        EXPECT_TRUE(std::filesystem::exists(path("TEMP.DBF"))) << how << ": the work table stays behind";
        EXPECT_EQ(rt::dbAreaOf("ARCH") + rt::dbAreaOf("TEMP"), 0) << how;
        gui::idle();
        // The dialog check comes after an idle pass, so the progress dialog is checked once the
        // GUI has caught up.
        EXPECT_FALSE(isShown("Actualizando . . .")) << how << ": the progress dialog closed";
    }
}

TEST_F(Appearch, ShowsItsCaptionAndAMeterRepaintedOnlyWhenItsFigureChanges)
{
    std::vector<Record> records;
    // Keys are four wide, and every seventh record is deleted: 100 of 700, which leaves 600 live.
    for (int i = 1; i <= 700; ++i) records.push_back({{Value(rt::str(i, 4, 0))}, i % 7 == 0});
    makeTable("CLIENTES.DBF", {{"CLAVE", 'C', 4, 0}}, records);
    gui::MeterP meter;
    std::vector<std::string> says;
    double total = 0, last = 0;
    int repaints = 0;
    // When the progress dialog shows, it is kept, along with each say's text and font, and its
    // first meter is held for the probe.
    answers["Actualizando . . ."] = [&](gui::Shown& s) {
        progress = s;
        for (const auto& say : controlsOf<gui::TSay>(s.dialog)) {
            says.push_back(say->text());
            if (auto font = say->font()) says.push_back(font->face + " " + std::to_string(font->height) + (font->bold ? " bold" : ""));
        }
        auto meters = controlsOf<gui::TMeter>(s.dialog);
        if (!meters.empty()) meter = meters[0];
    };
    // The probe is called at each named step. At "tabla en su lugar" it samples the meter's total,
    // position and repaint count. The previous probe is put back afterwards, so other tests see no
    // hook.
    const appearch::AppearchProbe before = appearch::setAppearchProbe([&](const std::string& step) {
        if (step != "tabla en su lugar" || !meter) return;
        total = meter->total();
        last = meter->position();
        repaints = meter->repaints();
    });
    restructure({{"CLAVE", 'N', 4, 0}});
    appearch::setAppearchProbe(before);

    EXPECT_EQ(progress.title, "Actualizando . . .");
    EXPECT_EQ(progress.width, 316) << "40 columns";
    EXPECT_EQ(progress.height, 120) << "8 rows";
    EXPECT_EQ(says, (std::vector<std::string>{"Actualizando clientes", "MS Sans Serif -10 bold"}));
    ASSERT_TRUE(meter);
    // The meter counts all 700 records, deleted ones included, and ends at its total.
    EXPECT_EQ(total, 700);
    EXPECT_EQ(last, 700);
    EXPECT_GT(repaints, 10);
    EXPECT_LE(repaints, 101) << "once for each percentage at most, not for each of 600 records";
    // 600 live records, a 32 + 33 = 65 byte header and a 1 + 4 = 5 byte record.
    EXPECT_EQ(linesOf(read("CLIENTES.DBF"), "H "), std::vector<std::string>{"3 600 65 5"});
}

TEST_F(Appearch, CutAtAnyStepItLeavesTheOldTableOrTheNewOneWithAllItsRecords)
{
    const std::vector<DbField> before = {{"CLAVE", 'C', 4, 0}, {"SALDO", 'N', 8, 2}, {"NOTAS", 'M', 10, 0}};
    const std::vector<DbField> after = {{"CLAVE", 'C', 6, 0}, {"SALDO", 'N', 10, 1}, {"NOTAS", 'M', 10, 0},
                                        {"ACTIVO", 'L', 1, 0}};
    std::vector<Record> records;
    for (int i = 1; i <= 6; ++i)
        records.push_back({{Value("K" + std::to_string(i)), Value(i * 10.5), Value("nota " + std::to_string(i))}, i == 4});
    makeTable("CLIENTES.DBF", before, records);
    const std::string table = bytesOf(path("CLIENTES.DBF")), memo = bytesOf(path("CLIENTES.DBT"));
    const auto oldReading = read("CLIENTES.DBF");
    ASSERT_EQ(linesOf(oldReading, "R ").size(), 5u);
    // The new table as a run left alone makes it.
    {
        // Argument "0" asks for a run with no cut. Its lines are drained and its table is taken as
        // the one every completed run must match.
        Peer whole({"appearch", "CLIENTES.DBF", structureText(after), "0"});
        std::string l;
        while (!(l = whole.line()).empty()) {
        }
        ASSERT_EQ(whole.finish(), 0);
    }
    const auto newReading = read("CLIENTES.DBF");
    // 5 live records, a 32 * 4 + 33 = 161 byte header and a 1 + 6 + 10 + 10 + 1 = 28 byte record;
    // version 131 because a memo field remains.
    ASSERT_EQ(linesOf(newReading, "H "), std::vector<std::string>{"131 5 161 28"});
    ASSERT_EQ(linesOf(newReading, "R ")[0], "K1|10.5|nota 1|-") << "a new logical field is blank";

    std::vector<std::string> outcome;
    // Each run restores the old table's bytes first and passes the cut count. The last line the
    // run printed names the step it reached. A nonzero status means the run was killed, and status
    // 0 ends the loop.
    for (int cut = 1; cut < 100; ++cut) {
        // The temporary stream writes the bytes and is closed at the end of the statement, before
        // the run starts.
        std::ofstream(path("CLIENTES.DBF"), std::ios::binary | std::ios::trunc) << table;
        std::ofstream(path("CLIENTES.DBT"), std::ios::binary | std::ios::trunc) << memo;
        Peer run({"appearch", "CLIENTES.DBF", structureText(after), std::to_string(cut)});
        std::string step, l;
        while (!(l = run.line()).empty()) step = l;
        const int status = run.finish();
        const auto reading = read("CLIENTES.DBF");
        const bool isOld = reading == oldReading, isNew = reading == newReading;
        EXPECT_TRUE(isOld || isNew) << "cut after \"" << step << "\"";
        outcome.push_back(step + (isOld ? ": old" : isNew ? ": new" : ": broken"));
        if (status == 0) {
            EXPECT_EQ(step, "hecho");
            break;
        }
        EXPECT_EQ(run.signal(), SIGKILL) << step;
    }
    // There is no "registro 4" step because that record is deleted. The table switches from old to
    // new at "tabla en su lugar" and at no earlier step.
    const std::vector<std::string> expected = {
        "TEMP.DBF creado: old", "ARCH abierto: old",  "TEMP abierto: old",      "registro 1: old",
        "registro 2: old",      "registro 3: old",    "registro 5: old",        "registro 6: old",
        "registros copiados: old", "TEMP.DBF en disco: old", "memo en su lugar: old", "tabla en su lugar: new",
        "hecho: new"};
    EXPECT_EQ(outcome, expected);
}

TEST_F(Appearch, MemoFilesFollowTheNewStructure)
{
    struct Case {
        bool oldMemo, newMemo;
        std::string version;
        std::string row;      // the new table's record as dbfread reads it
    };
    const Case cases[] = {
        {false, true, "131", "A1|-"},
        {true, false, "3", "A1"},
        {true, true, "131", "A1|texto largo"},
    };
    for (const Case& c : cases) {
        // The memo file of a previous case is removed, so a case with no old memo starts without
        // one.
        std::filesystem::remove(path("CLIENTES.DBT"));
        std::vector<DbField> before = {{"CLAVE", 'C', 4, 0}}, after = {{"CLAVE", 'C', 4, 0}};
        std::vector<Value> values = {Value("A1")};
        if (c.oldMemo) {
            before.push_back({"NOTAS", 'M', 10, 0});
            values.push_back(Value("texto largo"));
        }
        if (c.newMemo) after.push_back({"NOTAS", 'M', 10, 0});
        makeTable("CLIENTES.DBF", before, {{values}});
        restructure(after);
        const auto lines = read("CLIENTES.DBF");
        // Only the version prefix is compared. A missing or repeated header line gives "" and
        // fails.
        EXPECT_EQ(linesOf(lines, "H ").size() == 1 ? linesOf(lines, "H ")[0].substr(0, c.version.size()) : "", c.version);
        EXPECT_EQ(linesOf(lines, "R "), std::vector<std::string>{c.row}) << c.oldMemo << c.newMemo;
        EXPECT_FALSE(std::filesystem::exists(path("TEMP.DBT")));
    }
}

TEST_F(Appearch, RefusesToRestructureItsOwnWorkTable)
{
    makeTable("TEMP.DBF", {{"CLAVE", 'C', 4, 0}}, {{{Value("A1")}}});
    const std::string bytes = bytesOf(path("TEMP.DBF"));
    // This run is meant to raise an error: exactly one argument error, with TEMP.DBF's bytes
    // unchanged even though the name is given in lower case.
    expectErrors = true;
    restructure({{"CLAVE", 'C', 8, 0}}, "temp.dbf");
    EXPECT_EQ(gencodes(rt::EG_ARG), 1);
    EXPECT_EQ(bytesOf(path("TEMP.DBF")), bytes);
}

TEST_F(Appearch, IsFoundByName)
{
    makeTable("CLIENTES.DBF", {{"CLAVE", 'C', 4, 0}}, {{{Value("A1")}}});
    // The call goes through the routine table. "A1" fits the narrower two-character CLAVE, so the
    // row reads the same.
    rt::callRoutine("APPEARCH", {rt::dbStructArray({{"CLAVE", 'C', 2, 0}}), Value("CLIENTES.DBF"), Value("Texto")});
    EXPECT_EQ(linesOf(read("CLIENTES.DBF"), "R "), std::vector<std::string>{"A1"});
}
