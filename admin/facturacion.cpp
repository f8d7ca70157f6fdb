/*
 * Binds the exports of a library loaded at run time to the program's values and uses two of them
 * to check a company's certificate, key and password. Each binding pairs an export name with a
 * shape such as "NTTTT>N": every letter before ">" is one argument, N a 32-bit integer and T a
 * character pointer, and the letter after it is the result, where N is a number, T a text and "-"
 * nothing. On each call, bound looks up the export in the program's folder and then in
 * \TARVELON\Dll, converts the arguments, and runs the call inside a LibraryCall that sets the
 * drive variable and the working folder. family hands out the table of further operations that the
 * ROW macro builds, and EMP1_VERIFICAR_CSDKEYPWD reports the code that the key check returns.
 */
#include "admin/facturacion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "admin/captemp1.h"
#include "admin/empresa.h"
#include "launcher/helpers/utileria.h"
#include "platform/base/fd.h"
#include "platform/os/os.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// ---- calling the library --------------------------------------------------------

// The library reads program paths as this program does: it finds the drive
// root in the environment and resolves a bare name against the working
// folder, which is made the program's current folder while it runs and given
// back afterwards.
class LibraryCall {
public:
    // The drive variable is written only when it is missing or differs, and setenv's last argument
    // replaces an existing value. The current folder is opened as a descriptor before chdir,
    // because opening it afterwards would record the working folder instead of the one to go back
    // to.
    LibraryCall()
    {
        const std::string root = os::driveRoot();
        const char* had = std::getenv("TARVELON_DRIVE");
        if (!had || root != had) ::setenv("TARVELON_DRIVE", root.c_str(), 1);
        // A descriptor rather than a path lets the destructor return with fchdir even when the
        // path cannot be used again.
        saved_ = base::Fd(".", O_RDONLY | O_DIRECTORY);
        if (::chdir(os::currentFolder().c_str()) != 0) {
            // The current folder is gone: the library then sees the one we had.
        }
    }
    ~LibraryCall()
    {
        // When the descriptor could not be opened (saved_ not ok), nothing is restored and the
        // program stays in the working folder.
        if (saved_.ok() && ::fchdir(saved_.fd()) != 0) {
            // The folder we had is gone: the program stays where the library left it.
        }
    }
    // Copying is disabled so that exactly one object holds saved_ and the folder is restored only
    // once.
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

private:
    base::Fd saved_;   // the folder to go back to
};

// The export, loading the library on every call (it is never unloaded).
void* exported(const char* name)
{
    // A null result here is what bound takes as a missing library or export.
    return os::librarySymbol(os::loadLibrary(virtualxml::kFile, virtualxml::folders()), name);
}

// A number as the 32-bit integer the library takes: the whole part, kept to
// the low 32 bits as the conversion to the C type does.
std::int32_t int32Of(const rt::Value& v)
{
    // Worked values: 3.9 gives 3, -2.5 gives -2, and NaN or an infinity gives 0.
    const double d = v.number();
    if (!std::isfinite(d)) return 0;
    const double whole = std::trunc(d);
    // Out of range, the whole part is reduced modulo 2^32 and read as signed. For example,
    // 4294967297 gives 1, 2147483648 gives -2147483648 and -4294967297 gives -1, because fmod
    // keeps the sign and the int64-to-uint32 step wraps it.
    if (whole >= -2147483648.0 && whole <= 2147483647.0) return static_cast<std::int32_t>(whole);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(whole, 4294967296.0))));
}

// A shape as a template argument: "NTTTT>N".
template <std::size_t L> struct Shape {
    // L counts the terminating NUL. "NTTTT>N" has L = 8, so count is 5 and result() is s[6], 'N'.
    // "N>-" has L = 4, count 1 and result '-'.
    char s[L]{};
    constexpr Shape(const char (&text)[L])
    {
        for (std::size_t i = 0; i < L; ++i) s[i] = text[i];
    }
    static constexpr std::size_t count = L - 3;   // letters before ">" and the result
    constexpr char result() const { return s[L - 2]; }
};

// Any letter other than N becomes a character pointer.
template <char K> using ArgType = std::conditional_t<K == 'N', std::int32_t, char*>;

// Any result letter other than N or T, "-" included, gives a void function.
template <char R> struct ResultOf { using type = void; };
template <> struct ResultOf<'N'> { using type = std::int32_t; };
template <> struct ResultOf<'T'> { using type = const char*; };

// An index past the arguments given reads a default rt::Value. A T argument that is not text is
// passed as a null pointer.
template <char K> ArgType<K> argument(const rt::Args& args, std::vector<std::string>& texts, std::size_t i)
{
    const rt::Value none;
    const rt::Value& v = i < args.size() ? args[i] : none;
    if constexpr (K == 'N') {
        return int32Of(v);
    } else {
        // The library gets its own copy of the characters: what it does to
        // them never reaches the program's values.
        return v.isText() ? texts[i].data() : nullptr;
    }
}

template <Shape S, std::size_t... I> rt::Value invoke(void* fn, const rt::Args& args, std::index_sequence<I...>)
{
    using R = typename ResultOf<S.result()>::type;
    using F = R (*)(ArgType<S.s[I]>...);
    // One writable copy per argument position, kept in this frame so that the pointers handed out
    // by argument stay valid through the call. Only positions whose argument is text are filled.
    std::vector<std::string> texts(S.count);
    for (std::size_t i = 0; i < S.count && i < args.size(); ++i)
        if (args[i].isText()) texts[i] = args[i].text();
    // The export is called through a function pointer whose parameter list the shape alone
    // decides. A shape that does not match the export's real signature is not detected here.
    auto f = reinterpret_cast<F>(fn);
    // Built after the copies and before the call. The result is turned into an rt::Value before
    // `during` is destroyed at return, so the folder is restored only after the library's text has
    // been copied.
    LibraryCall during;
    if constexpr (std::is_void_v<R>) {
        f(argument<S.s[I]>(args, texts, I)...);
        return rt::Value();
    } else if constexpr (std::is_same_v<R, std::int32_t>) {
        const std::int32_t r = f(argument<S.s[I]>(args, texts, I)...);
        return rt::Value(static_cast<double>(r));
    } else {
        const char* r = f(argument<S.s[I]>(args, texts, I)...);
        // A null text result becomes an empty string.
        return rt::Value(r ? std::string(r) : std::string());
    }
}

// Calls the export when it is there; a missing library or export calls
// nothing and answers the reserved code, an empty text or nil.
template <Shape S> rt::Value bound(const char* name, const rt::Args& args)
{
    void* fn = exported(name);
    // The fallback depends only on the shape's result letter. "T>N" answers virtualxml::kNoLibrary
    // as a number, "N>T" an empty text and "N>-" nil.
    if (!fn) {
        if constexpr (S.result() == 'N') return rt::Value(static_cast<double>(virtualxml::kNoLibrary));
        else if constexpr (S.result() == 'T') return rt::Value(std::string());
        else return rt::Value();
    }
    // The index sequence 0..count-1 expands to one converted argument per letter of the shape.
    return invoke<S>(fn, args, std::make_index_sequence<S.count>{});
}

// sizeof(shape) - 3 drops ">", the result letter and the NUL. "NT>-" (sizeof 5) gives the argument
// letters "NT" and the result '-'. The shape appears twice, once as the template argument of bound
// and once as the binding's description.
#define ROW(name, shape)                                                                           \
    virtualxml::Binding{name, std::string(shape, sizeof(shape) - 3), shape[sizeof(shape) - 2],     \
                        [](const rt::Args& a) { return bound<shape>(name, a); }}

}  // namespace

// The search order is the folder of the running program, when its path is known, and then
// \TARVELON\Dll as resolved by os::resolve.
std::vector<std::string> virtualxml::folders()
{
    std::vector<std::string> folders;
    const std::string program = os::programFile();
    if (!program.empty()) folders.push_back(std::filesystem::path(program).parent_path().string());
    folders.push_back(os::resolve("\\TARVELON\\Dll"));
    return folders;
}

double VIRTUALXML_NEW(const std::string& version)
{
    ROUTINE(version);
    // Without the library this returns kNoLibrary, which CerKeyMatch then receives as its handle.
    return bound<"T>N">("VirtualXML_New", {rt::Value(version)}).number();
}

double VIRTUALXML_CERKEYMATCH(double handle, const std::string& rfc, const std::string& cerPath,
                              const std::string& keyPath, const std::string& password)
{
    ROUTINE(handle, rfc, cerPath, keyPath, password);
    // The handle passes through int32Of, so a non-integral or out-of-range handle is cut to 32
    // bits before it reaches the library.
    return bound<"NTTTT>N">("VirtualXML_CerKeyMatch", {rt::Value(handle), rt::Value(rfc), rt::Value(cerPath),
                                                       rt::Value(keyPath), rt::Value(password)})
        .number();
}

namespace {

// The further operations, in the library's order.
const virtualxml::Binding kFamily[] = {
    ROW("VirtualXML_ProcesaDocumento", "NTTTT>N"),
    ROW("VirtualXML_ProcesaDocumentoSSL", "NTTTT>N"),
    ROW("VirtualXML_GetValue", "NN>T"),
    ROW("VirtualXML_Free", "N>-"),
    ROW("VirtualXML_SetVirtualPACInfo", "NTT>-"),
    ROW("VirtualXML_SetTarveSATInfo", "NTT>-"),
    ROW("VirtualXML_AddDonatarias11", "NTTT>-"),
    ROW("VirtualXML_SetCompleteXML_cfdi33", "NT>-"),
    ROW("VirtualXML_SetDllPath", "NT>-"),
    ROW("VirtualXML_GetValueInFile", "NNT>-"),
    ROW("VirtualXML_ProcessFile", "T>-"),
    ROW("VirtualXML_CheckFile", "T>N"),
    ROW("VirtualXML_SetLogFile", "NT>-"),
    ROW("VirtualXML_ShowValue", "NNT>-"),
    ROW("VirtualXML_FirmaSellaDocto", "NTTTT>N"),
    ROW("VirtualXML_Save", "NT>-"),
    ROW("VirtualXML_Load", "T>N"),
    ROW("VirtualXML_GetTimeWithDelay", "NN>T"),
    ROW("VirtualXML_SetNomina12", "NTTTTTTTT>-"),
    ROW("VirtualXML_Nomina12AddIncapacidad", "NTTT>-"),
    ROW("VirtualXML_Nomina12AddOtroPago", "NTTTTTTTT>-"),
    ROW("VirtualXML_Nomina12AddDeduccion", "NTTTT>-"),
    ROW("VirtualXML_Nomina12SetDeducciones", "NTT>-"),
    ROW("VirtualXML_Nomina12SetSeparacionIndemnizacion", "NTTTTT>-"),
    ROW("VirtualXML_Nomina12SetJubilacionPensionRetiro", "NTTTTT>-"),
    ROW("VirtualXML_Nomina12AddPercepcion", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_Nomina12SetPercepciones", "NTTTTT>-"),
    ROW("VirtualXML_Nomina12AddSubContratacion", "NTT>-"),
    ROW("VirtualXML_Nomina12SetReceptor", "NTTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_Nomina12SetEmisor", "NTTTTT>-"),
    ROW("VirtualXML_GetValues", "NTN>-"),
    ROW("VirtualXML_CancelaUUID", "TTTTTTT>N"),
    ROW("VirtualXML_CancelaCFDI", "TTTTTTTTTT>N"),
    ROW("VirtualXML_GetStatusCFDI", "TTTTTTT>N"),
    ROW("VirtualXML_RecuperaAcuseCancelacion", "TTTTTTT>N"),
    ROW("VirtualXML_SetComprobanteInfo_cfdi33", "NTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_SetCfdiRelacionados_cfdi33", "NT>-"),
    ROW("VirtualXML_AddCfdiRelacionado_cfdi33", "NT>-"),
    ROW("VirtualXML_SetEmisorInfo_cfdi33", "NTTT>-"),
    ROW("VirtualXML_SetReceptorInfo_cfdi33", "NTTTTT>-"),
    ROW("VirtualXML_AddConcepto_cfdi33", "NTTTTTTTTT>-"),
    ROW("VirtualXML_AddConceptoTraslado_cfdi33", "NTTTTT>-"),
    ROW("VirtualXML_SetImpuestosInfo_cfdi33", "NTT>-"),
    ROW("VirtualXML_AddRetencion_cfdi33", "NTT>-"),
    ROW("VirtualXML_AddTraslado_cfdi33", "NTTTT>-"),
    ROW("VirtualXML_AddConceptoRetencion_cfdi33", "NTTTTT>-"),
    ROW("VirtualXML_SetPagos10", "N>-"),
    ROW("VirtualXML_Pagos10SetPago", "NTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_Pagos10AddPagoDoctoRelacionado", "NTTTTTTTTTT>-"),
    ROW("VirtualXML_AddConceptoComplementoIedu_cfdi33", "NTTTTT>-"),
    ROW("VirtualXML_AddConceptoInformacionAduanera_cfdi33", "NT>-"),
    ROW("VirtualXML_AddConceptoCuentaPredial_cfdi33", "NT>-"),
    ROW("VirtualXML_AddConceptoParte_cfdi33", "NTTTTTTTT>-"),
    ROW("VirtualXML_SetAddendaText_cfdi33", "NT>-"),
    ROW("VirtualXML_AddComplemento_cfdi33", "NT>-"),
    ROW("VirtualXML_SetAddenda_cfdi33", "NT>-"),
    ROW("VirtualXML_GeneraCBB", "TTNTNNN>N"),
    ROW("VirtualXML_ConsultaSaldos", "TTNT>N"),
    ROW("VirtualXML_ConsultaEstadoCFDI", "TTTTT>N"),
    ROW("VirtualXML_CerTo64", "T>T"),
    ROW("VirtualXML_FileTo64", "T>T"),
    ROW("VirtualXML_SetComercioExterior11", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_CCE11SetEmisor", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_CCE11SetReceptor", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_CCE11AddDestinatario", "NTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CCE11AddPropietario", "NTT>-"),
    ROW("VirtualXML_CCE11AddMercancia", "NTTTTTTTTTT>-"),
    ROW("VirtualXML_CCE11AddMercanciaDescripcionesEspecificas", "NTTTT>-"),
    ROW("VirtualXML_SetServicioParcial10", "NTTTTTTTTTT>-"),
    ROW("VirtualXML_SetINE11", "NTTTTTT>-"),
    ROW("VirtualXML_AddEntidad", "NTTT>-"),
    ROW("VirtualXML_AddEntidadContabilidad", "NT>-"),
    ROW("VirtualXML_SetImpuestosLocalesInfo", "NTT>-"),
    ROW("VirtualXML_AddImpuestoLocalRetenido", "NTTT>-"),
    ROW("VirtualXML_AddImpuestoLocalTrasladado", "NTTT>-"),
    ROW("VirtualXML_SetLeyendasFiscales10", "NTTT>-"),
    ROW("VirtualXML_SetLeyendasFiscales10Full", "NTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_MasivaDescarga", "TTTTTTTT>N"),
    ROW("VirtualXML_MasivaSolicitaEmitidoXML", "TTTTTTTTTT>N"),
    ROW("VirtualXML_MasivaSolicitaEmitidoMetadata", "TTTTTTTTTT>N"),
    ROW("VirtualXML_MasivaSolicitaRecibidoXML", "TTTTTTTTTT>N"),
    ROW("VirtualXML_MasivaSolicitaRecibidoMetadata", "TTTTTTTTTT>N"),
    ROW("VirtualXML_MasivaVerifica", "TTTTTTTT>N"),
    ROW("VirtualXML_SetCartaPorte20", "NTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddUbicacion", "NTTTTTTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20SetMercancias", "NTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercancia", "NTTTTTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciaPedimentos", "NT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciaGuiasIdentificacion", "NTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciaCantidadTransporta", "NTTTT>-"),
    ROW("VirtualXML_CartaPorte20SetMercanciasAutotransporte", "NTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20SetMercanciasTransporteMaritimo", "NTTTTTTTTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciasTransporteMaritimoContenedor", "NTTT>-"),
    ROW("VirtualXML_CartaPorte20SetMercanciasTransporteAereo", "NTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20SetMercanciasTransporteFerroviario", "NTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciasTransporteFerroviarioDerechosDePaso", "NTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciasTransporteFerroviarioCarro", "NTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddMercanciasTransporteFerroviarioCarroContenedor", "NTTT>-"),
    ROW("VirtualXML_CartaPorte20AddFiguraTransporteTiposFigura", "NTTTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_CartaPorte20AddFiguraTransporteTiposFiguraPartesTransporte", "NT>-"),
    ROW("VirtualXML_CancelaCFDI2022", "TTTTTTTTTTT>N"),
    ROW("VirtualXML_CancelaCFDI2022SSL", "TTTTTTTTTTT>N"),
    ROW("VirtualXML_Pagos20AddPago", "NTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_Pagos20AddPagoDoctoRelacionado", "NTTTTTTTTTT>-"),
    ROW("VirtualXML_Pagos20AddPagoDoctoRelacionadoRetencionDR", "NTTTTT>-"),
    ROW("VirtualXML_Pagos20AddPagoDoctoRelacionadoTrasladoDR", "NTTTTT>-"),
    ROW("VirtualXML_Pagos20AddPagoImpuestosPRetencionP", "NTT>-"),
    ROW("VirtualXML_Pagos20AddPagoImpuestosPTrasladoP", "NTTTTT>-"),
    ROW("VirtualXML_SetPagos20", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_AddCfdiRelacionado_cfdi40", "NT>-"),
    ROW("VirtualXML_AddCfdiRelacionados_cfdi40", "NTTTTTTTTTTT>-"),
    ROW("VirtualXML_AddComplemento_cfdi40", "NT>-"),
    ROW("VirtualXML_AddComplementoConcepto_cfdi40", "NT>-"),
    ROW("VirtualXML_AddConcepto_cfdi40", "NTTTTTTTTTT>-"),
    ROW("VirtualXML_AddConceptoCuentaPredial_cfdi40", "NT>-"),
    ROW("VirtualXML_AddConceptoInformacionAduanera_cfdi40", "NT>-"),
    ROW("VirtualXML_AddConceptoParte_cfdi40", "NTTTTTTTTTTTT>-"),
    ROW("VirtualXML_AddConceptoRetencion_cfdi40", "NTTTTT>-"),
    ROW("VirtualXML_AddConceptoTraslado_cfdi40", "NTTTTT>-"),
    ROW("VirtualXML_AddRetencion_cfdi40", "NTT>-"),
    ROW("VirtualXML_AddTraslado_cfdi40", "NTTTTT>-"),
    ROW("VirtualXML_SetAddenda_cfdi40", "NT>-"),
    ROW("VirtualXML_SetAddendaText_cfdi40", "NT>-"),
    ROW("VirtualXML_SetCompleteXML_cfdi40", "NT>-"),
    ROW("VirtualXML_SetComprobanteInfo_cfdi40", "NTTTTTTTTTTTTTTT>-"),
    ROW("VirtualXML_SetConceptoACuentaTerceros_cfdi40", "NTTTT>-"),
    ROW("VirtualXML_SetEmisorInfo_cfdi40", "NTTTT>-"),
    ROW("VirtualXML_SetInformacionGlobal_cfdi40", "NTTT>-"),
    ROW("VirtualXML_SetImpuestosInfo_cfdi40", "NTT>-"),
    ROW("VirtualXML_SetReceptorInfo_cfdi40", "NTTTTTTT>-"),
    ROW("Utils_SendEmail", "TNTTTTTTTTTTT>N"),
};

}  // namespace

const std::vector<virtualxml::Binding>& virtualxml::family()
{
    // Built once, on the first call, from kFamily's rows in their order; later calls return the
    // same vector.
    static const std::vector<virtualxml::Binding> family(std::begin(kFamily), std::end(kFamily));
    return family;
}

// ---- the check ------------------------------------------------------------------

void EMP1_VERIFICAR_CSDKEYPWD()
{
    ROUTINE();
    using namespace empresa;
    const rt::Value& v = EMP1_V.value();
    auto field = [&](int n) { return rt::alltrim(v.at(n).text()); };
    // The library is asked before any field is checked, so it runs even when one of the messages
    // below then returns early.
    const double handle = VIRTUALXML_NEW("4.0");
    const double code = VIRTUALXML_CERKEYMATCH(handle, field(Rfc), field(Cer), field(Llave), field(Clvemp));
    // The comparison is made on trimmed texts. Two blank entries are equal, so a blank password
    // passes this step.
    if (field(Clvemp) != field(ClvempConfirmacion)) {
        MSGINFOX(rt::W("La contraseña y la confirmación no son iguales"));
        return;
    }
    if (field(Cer).empty()) {
        MSGINFOX(rt::W("El archivo CER y su ubicación no se han indicado"));
        return;
    }
    if (field(Llave).empty()) {
        MSGINFOX(rt::W("El archivo KEY y su ubicación no se han indicado"));
        return;
    }
    // A code outside the cases below reaches default. For example, -5 shows "-5 Error no
    // identificado.".
    switch (static_cast<long>(code)) {
    case 0: MSGINFOX(rt::W("!! SON CORRECTOS ¡¡"), rt::W("Los archivos CER,KEY y la contraseña coinciden")); break;
    case -1: MSGINFOX("Cer y Key no son del mismo par."); break;
    case -2: MSGINFOX(rt::W("Contraseña Key no es correcta.")); break;
    case -3: MSGINFOX("Error en la apertura del archivo .CER,", "es posible que no exista, o que este corrupto."); break;
    case -4: MSGINFOX("El RFC proporcionado no corresponde con el RFC del certificado."); break;
    case -6: MSGINFOX("Error en la apertura del archivo .KEY,", "es posible que no exista, o que este corrupto."); break;
    case -7: MSGINFOX(rt::W("La contraseña del archivo .KEY es incorrecta.")); break;
    case -8:
        MSGINFOX("El certificado no corresponde a la llave privada",
                 "o viceversa el archivo KEY no corresponde al CER.");
        break;
    // This is the code that bound answers when neither search folder yields the library or its
    // export.
    case virtualxml::kNoLibrary:
        MSGINFOX("No se pudo cargar la biblioteca VirtualXML.dll", "(carpeta del programa o \\TARVELON\\Dll).");
        break;
    default: MSGINFOX(std::to_string(static_cast<long>(code)) + " Error no identificado."); break;
    }
}
