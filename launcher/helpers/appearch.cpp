#include "launcher/helpers/appearch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

using appearch::AppearchProbe;

namespace {

// The older programs call it by name.
const rt::RoutineRegistrar kAppearch("APPEARCH", [](rt::Args& a) {
    APPEARCH(rt::argAt(a, 0), rt::argAt(a, 1).text(), rt::argAt(a, 2).text());
    return rt::Value();
});

const char* const kWork = "TEMP.DBF";

AppearchProbe& probe()
{
    static AppearchProbe p;
    return p;
}

void reached(const std::string& step)
{
    if (probe()) probe()(step);
}

// A table's file name as the work areas open it: ".DBF" when it has no extension.
std::string withTableExtension(const std::string& file)
{
    const std::size_t dot = file.find_last_of('.'), slash = file.find_last_of("\\/");
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file : file + ".DBF";
}

rt::Value failed(int gencode, int subcode, const char* description, const std::string& file)
{
    return rt::raise(rt::errorOf(gencode, subcode, "DBFNTX", description, "APPEARCH", file));
}

// A number as a numeric field of the new structure holds it: written with
// its length and decimals and read back; one too wide for it becomes 0.
rt::Value fitted(double n, const rt::DbField& to)
{
    const std::string written = rt::str(n, to.len, to.dec);
    return rt::Value(written.find('*') != std::string::npos ? 0.0 : rt::val(written));
}

// What a field of the new structure takes from the old field's value (of
// type `from`); nil leaves the new field blank.
rt::Value converted(char from, const rt::Value& v, const rt::DbField& to)
{
    if (from == to.type && (from == 'L' || from == 'D' || from == 'C' || from == 'M')) return v;   // C cut by the put
    if (from == 'C' && to.type == 'N') return fitted(rt::val(v.text()), to);
    if (from == 'N' && to.type == 'C') return rt::Value(rt::str(v.number(), to.len, to.dec));
    if (from == 'N' && to.type == 'N') return fitted(v.number(), to);
    if (from == 'L' && to.type == 'N') return rt::Value(0);
    if (from == 'N' && to.type == 'L') return rt::Value(false);
    return rt::Value();
}

// A field of the new structure and the old field it takes its value from.
struct Move {
    int to;
    int from;
    char fromType;
    rt::DbField field;   // as the structure gives it
};

// Whether the stored bytes carry the value as they are: a text (cut or
// filled to the new length), a number of the same length and decimals, a
// date, a logical, a memo's block (the new memo file starts as a copy of the
// old one).
bool storedCarriesTheValue(const rt::DbField& from, const rt::DbField& to)
{
    if (from.type != to.type) return false;
    switch (to.type) {
    case 'C':
    case 'D':
    case 'L':
    case 'M': return true;
    case 'N': return from.len == to.len && from.dec == to.dec;
    default: return false;
    }
}

// The two work areas and the progress dialog, closed on every way out
// (an error action may leave the routine).
struct Restructure {
    gui::DialogP dialog;
    int arch = 0, temp = 0;
    ~Restructure()
    {
        try {
            for (int area : {temp, arch}) {
                if (area == 0) continue;
                rt::dbSelectArea(area);
                rt::dbCloseArea();
            }
        } catch (...) {
            // A failing close was reported already; the areas are free either way.
        }
        if (dialog) dialog->End();
    }
};

// 1. The progress dialog, shown before the work starts.
gui::MeterP progressDialog(Restructure& r, const std::string& caption)
{
    r.dialog = gui::TDialog::New(
        {.title = "Actualizando . . .", .pixels = false, .bottom = 8, .right = 40});
    gui::TSay::New(r.dialog, caption,
                   {.row = 5, .col = 5, .transparent = true, .font = gui::TFont::New("MS Sans Serif", 0, -10, true)});
    const gui::MeterP meter = gui::TMeter::New(r.dialog, {.row = 20, .col = 5, .w = 140, .h = 10});
    r.dialog->Activate(true, false);
    gui::processEvents();
    return meter;
}

// The fields whose stored bytes carry their value are copied as they are,
// the others converted one by one.
struct Plan {
    std::vector<std::pair<int, int>> asStored;
    std::vector<Move> moves;
};

Plan planOf(const std::vector<rt::DbField>& fields, const rt::DbfTable& from)
{
    Plan plan;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (const int pos = from.fieldPos(fields[i].name)) {
            const rt::DbField& old = from.fields()[std::size_t(pos - 1)];
            if (storedCarriesTheValue(old, fields[i])) plan.asStored.emplace_back(int(i + 1), pos);
            else plan.moves.push_back({int(i + 1), pos, old.type, fields[i]});
        }
    return plan;
}

// 5-7. Every record not deleted, in physical order, the fields that carry
// their value copied by the table layer in large runs; the meter follows the
// record number, repainted when its figure changes (at the record where it
// next does).
bool copyRecords(const Restructure& r, rt::DbfTable& from, rt::DbfTable& to, const Plan& plan,
                 const gui::MeterP& meter)
{
    rt::dbSelectArea(r.arch);
    from.goTop();
    const long total = from.recCount();
    meter->SetTotal(double(total));
    long repaintAt = 0;
    const auto each = [&](long recno) {
        for (const Move& m : plan.moves) {
            const rt::Value v = converted(m.fromType, from.get(m.from), m.field);
            if (!v.isNil()) to.put(m.to, v);
        }
        if (probe()) reached("registro " + std::to_string(recno));
        if (recno < repaintAt) return;
        const long figure = recno * 100 / total;
        meter->Set(double(recno));
        repaintAt = ((figure + 1) * total + 99) / 100;
    };
    if (!to.appendRecords(from, plan.asStored, !plan.moves.empty(), each)) return false;
    meter->Set(double(total));
    reached("registros copiados");
    return true;
}

// 8. The new table whole on the disk, then in the old one's place: its memo
// file first (the old table reads its texts in it as well), then the table
// in one rename. Both stay locked until they are closed.
void putInPlace(const Restructure& r, rt::DbfTable& from, rt::DbfTable& to, bool memo)
{
    rt::dbSelectArea(r.temp);
    if (!to.sync()) return;
    const std::int64_t size = std::int64_t(to.headerLen()) + std::int64_t(to.recCount()) * to.recordLen() + 1;
    if (os::fileSize(kWork) != size) {
        failed(rt::EG_WRITE, rt::EDBF_WRITE, "Write error", kWork);
        return;
    }
    reached("TEMP.DBF en disco");
    if (memo) {
        const std::string oldMemo = from.memoFile().empty() ? rt::memoFileName(from.fileName()) : from.memoFile();
        if (!os::replaceFile(rt::memoFileName(kWork), oldMemo)) {
            failed(rt::EG_WRITE, rt::EDBF_WRITE, "Write error", oldMemo);
            return;
        }
        reached("memo en su lugar");
    }
    if (!os::replaceFile(kWork, from.fileName())) {
        failed(rt::EG_WRITE, rt::EDBF_WRITE, "Write error", from.fileName());
        return;
    }
    reached("tabla en su lugar");
}

}  // namespace

appearch::AppearchProbe appearch::setAppearchProbe(AppearchProbe p)
{
    AppearchProbe before = std::move(probe());
    probe() = std::move(p);
    return before;
}

void APPEARCH(const rt::Value& structure, const std::string& file, const std::string& caption)
{
    ROUTINE(structure, file, caption);
    Restructure r;
    const gui::MeterP meter = progressDialog(r, caption);

    const std::vector<rt::DbField> fields = rt::dbFieldsOf(structure);
    if (fields.empty()) return;
    const bool memo = std::any_of(fields.begin(), fields.end(), [](const rt::DbField& f) { return f.type == 'M'; });
    const std::string table = withTableExtension(file);
    // The work table is made afresh below: it must not be the table itself.
    if (os::resolve(table) == os::resolve(kWork)) {
        failed(rt::EG_ARG, rt::EDBF_CREATE, "Argument error", file);
        return;
    }

    // 2. The work table, made (or emptied) under its own lock: one that another
    // restructure holds is not taken from it.
    if (!rt::dbCreate(kWork, fields)) return;
    reached("TEMP.DBF creado");

    // 3. The table, for this program alone while its records are copied.
    if (!rt::dbUseArea(true, table, "ARCH", false)) {
        if (rt::netErr()) gui::MsgInfo("Acceso negado al archivo " + file + " . . .", "Error");
        rt::dbCloseArea();
        return;
    }
    r.arch = rt::dbSelect();
    rt::DbfTable* from = rt::dbTable();
    reached("ARCH abierto");
    // The new memo file starts as a copy of the old one: until the new table
    // has taken the old one's place, the old table finds its texts in either.
    if (memo && !from->memoFile().empty() && !os::copyFile(from->memoFile(), rt::memoFileName(kWork))) {
        failed(rt::EG_CREATE, rt::EDBF_CREATE, "Create error", rt::memoFileName(kWork));
        return;
    }

    // 4. The work table, exclusive; it is empty (made just now).
    if (!rt::dbUseArea(true, kWork, "TEMP", false)) return;
    r.temp = rt::dbSelect();
    rt::DbfTable* to = rt::dbTable();
    reached("TEMP abierto");

    if (!copyRecords(r, *from, *to, planOf(fields, *from), meter)) return;
    putInPlace(r, *from, *to, memo);
    // Both tables closed, then the dialog (on the way out).
}
