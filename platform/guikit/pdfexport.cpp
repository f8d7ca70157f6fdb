// The preview-to-PDF function. Page by page: the page file is played on a
// white picture of the PDF page's size at PDF_PICTURE_DPI, FreeImage encodes
// the picture as JPEG, and libharu keeps those bytes as the page's one
// image, drawn over the whole page. A few threads play and encode pages at
// once, each on a picture of its own; libharu takes the pages' JPEG bytes on
// the calling thread in the pages' order, so the document is the same
// whatever the number of threads. The JPEG streams stay with the document
// until it is written.
#include "platform/guikit/pdfexport.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"

#include "platform/guikit/guikit_p.h"
#include "platform/guikit/pagefile.h"
#include "platform/guikit/printing_p.h"

#include <FreeImage.h>
#include <hpdf.h>

#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/guikit/units.h"
#include "platform/os/os.h"

#ifndef TARVELON_LIBRARY_DIR
#define TARVELON_LIBRARY_DIR "/usr/lib"
#endif

namespace gui {

namespace {

constexpr const char* kFreeImageFile = "libfreeimage.so.3";

// The FreeImage calls the export makes, found in the library when it is loaded.
struct FreeImage {
    decltype(&::FreeImage_Initialise) Initialise = nullptr;
    decltype(&::FreeImage_Allocate) Allocate = nullptr;
    decltype(&::FreeImage_GetBits) GetBits = nullptr;
    decltype(&::FreeImage_GetPitch) GetPitch = nullptr;
    decltype(&::FreeImage_FlipVertical) FlipVertical = nullptr;
    decltype(&::FreeImage_OpenMemory) OpenMemory = nullptr;
    decltype(&::FreeImage_SaveToMemory) SaveToMemory = nullptr;
    decltype(&::FreeImage_AcquireMemory) AcquireMemory = nullptr;
    decltype(&::FreeImage_CloseMemory) CloseMemory = nullptr;
    decltype(&::FreeImage_Unload) Unload = nullptr;
};

// FreeImage from where freeImageFolders() says, at each need (a loaded
// library is found again at once); it is never unloaded.
std::optional<FreeImage> loadFreeImage()
{
    void* library = os::loadLibrary(kFreeImageFile, freeImageFolders());
    if (!library) return std::nullopt;
    FreeImage fi;
    bool all = true;
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(os::librarySymbol(library, name));
        all = all && fn;
    };
    bind(fi.Initialise, "FreeImage_Initialise");
    bind(fi.Allocate, "FreeImage_Allocate");
    bind(fi.GetBits, "FreeImage_GetBits");
    bind(fi.GetPitch, "FreeImage_GetPitch");
    bind(fi.FlipVertical, "FreeImage_FlipVertical");
    bind(fi.OpenMemory, "FreeImage_OpenMemory");
    bind(fi.SaveToMemory, "FreeImage_SaveToMemory");
    bind(fi.AcquireMemory, "FreeImage_AcquireMemory");
    bind(fi.CloseMemory, "FreeImage_CloseMemory");
    bind(fi.Unload, "FreeImage_Unload");
    if (!all) return std::nullopt;
    // Its plug-ins are set up once.
    static bool initialised = false;
    if (!initialised) fi.Initialise(FALSE);
    initialised = true;
    return fi;
}

// The one picture of the pages: a 24-bit FreeImage bitmap of the PDF page's
// size, painted by Qt through an image over the bitmap's own pixels (blue,
// green, red, as FreeImage keeps them), so that nothing is copied between
// the painting and the encoding.
class PagePicture {
public:
    PagePicture(const FreeImage& fi, int width, int height)
        : fi_(fi), dib_(fi.Allocate(width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK))
    {
        if (!dib_) return;
        view_ = QImage(fi.GetBits(dib_), width, height, qsizetype(fi.GetPitch(dib_)), QImage::Format_BGR888);
        const int dpm = int(std::lround(PDF_PICTURE_DPI / units::MM_PER_INCH * 1000));
        view_.setDotsPerMeterX(dpm);
        view_.setDotsPerMeterY(dpm);
    }
    ~PagePicture()
    {
        view_ = QImage();
        if (dib_) fi_.Unload(dib_);
    }
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;
    bool valid() const { return dib_ != nullptr; }

    // The page file (a host path) played over the white picture (a page
    // file that cannot be read leaves it white), then encoded as JPEG into
    // a FreeImage memory the caller closes; none when the encoding fails.
    FIMEMORY* page(const std::string& pageHostPath)
    {
        view_.fill(Qt::white);
        if (auto page = readPageFile(pageHostPath)) {
            QPainter painter(&view_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            detail::playPage(painter, QRectF(0, 0, view_.width(), view_.height()), *page);
        }
        // Qt's rows go down from the top, FreeImage's up from the bottom.
        fi_.FlipVertical(dib_);
        FIMEMORY* memory = fi_.OpenMemory(nullptr, 0);
        if (memory && !fi_.SaveToMemory(FIF_JPEG, dib_, memory, PDF_JPEG_QUALITY)) {
            fi_.CloseMemory(memory);
            memory = nullptr;
        }
        return memory;
    }

private:
    const FreeImage& fi_;
    FIBITMAP* dib_;
    QImage view_;
};

// The pages' JPEG encodings made by up to four threads, a picture each,
// ahead of the caller by at most a few pages (so that memory holds only
// those besides the document); take() hands them over in the pages' order.
class PageEncoder {
public:
    PageEncoder(const FreeImage& fi, std::vector<std::string> pageHostPaths, int width, int height)
        : fi_(fi), paths_(std::move(pageHostPaths)), slots_(paths_.size())
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t threads = std::min<std::size_t>({4, cores, std::max<std::size_t>(1, paths_.size())});
        window_ = 2 * threads;
        for (std::size_t t = 0; t < threads; ++t)
            threads_.emplace_back([this, width, height] { work(width, height); });
    }
    ~PageEncoder()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
        for (Slot& slot : slots_)
            if (slot.memory) fi_.CloseMemory(slot.memory);
    }
    PageEncoder(const PageEncoder&) = delete;
    PageEncoder& operator=(const PageEncoder&) = delete;

    // Page i's bytes handed to use() (pages taken in order, from 0); false
    // when the page could not be encoded or use() refused it.
    bool take(std::size_t i, const std::function<bool(BYTE*, DWORD)>& use)
    {
        FIMEMORY* memory;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            taken_ = i;
            changed_.notify_all();
            changed_.wait(lock, [&] { return slots_[i].done; });
            memory = slots_[i].memory;
            slots_[i].memory = nullptr;
        }
        BYTE* bytes = nullptr;
        DWORD size = 0;
        const bool ok = memory && fi_.AcquireMemory(memory, &bytes, &size) && size > 0 && use(bytes, size);
        if (memory) fi_.CloseMemory(memory);
        return ok;
    }

private:
    struct Slot {
        FIMEMORY* memory = nullptr;
        bool done = false;
    };

    void work(int width, int height)
    {
        PagePicture picture(fi_, width, height);
        for (;;) {
            const std::size_t i = next_++;
            if (i >= paths_.size()) return;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || i < taken_ + window_; });
                if (stop_) return;
            }
            FIMEMORY* memory = picture.valid() ? picture.page(paths_[i]) : nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[i].memory = memory;
                slots_[i].done = true;
            }
            changed_.notify_all();
        }
    }

    const FreeImage& fi_;
    const std::vector<std::string> paths_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::size_t taken_ = 0, window_ = 1;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
};

// A libharu document; its calls report failures to the handler, which keeps the first.
class HaruDoc {
public:
    HaruDoc() : doc_(HPDF_New(&HaruDoc::onError, this)) {}
    ~HaruDoc()
    {
        if (doc_) HPDF_Free(doc_);
    }
    HaruDoc(const HaruDoc&) = delete;
    HaruDoc& operator=(const HaruDoc&) = delete;
    HPDF_Doc get() const { return doc_; }
    bool ok() const { return doc_ && error_ == HPDF_OK; }

private:
    static void onError(HPDF_STATUS error, HPDF_STATUS, void* self)
    {
        auto* d = static_cast<HaruDoc*>(self);
        if (d->error_ == HPDF_OK) d->error_ = error;
    }
    HPDF_Doc doc_;
    HPDF_STATUS error_ = HPDF_OK;
};

// The file's name with ".pdf" in place of its extension (after the last
// point of its last component), or added when it has none.
std::string withPdfExtension(const std::string& name)
{
    const std::size_t separator = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        return name.substr(0, dot) + ".pdf";
    return name + ".pdf";
}

// A file libharu has written is whole when its last bytes hold the end marker.
bool endsWithEofMarker(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 16) return false;
    char tail[32] = {};
    const off_t from = st.st_size > off_t(sizeof tail) ? st.st_size - off_t(sizeof tail) : 0;
    const ssize_t n = ::pread(fd, tail, sizeof tail, from);
    return n > 0 && std::string(tail, std::size_t(n)).find("%%EOF") != std::string::npos;
}

// The document is written as a file without a name in target's folder,
// which takes the target's name only when whole and on the disk: a save cut
// short, even by a kill, leaves the folder as it was.
bool writeDocument(HaruDoc& doc, const std::string& target)
{
    rt::NewFile file(target);
    if (!file.ok() || !doc.ok()) return false;
    const bool written = HPDF_SaveToFile(doc.get(), file.openPath().c_str()) == HPDF_OK && doc.ok();
    return written && endsWithEofMarker(file.fd()) && file.commit(true, true, rt::NewFile::plainMode());
}

}  // namespace

bool LoadFreeImage() { return loadFreeImage().has_value(); }

int pdfPicturePixels(int points) { return int(std::lround(points * double(PDF_PICTURE_DPI) / 72.0)); }

std::vector<std::string> freeImageFolders()
{
    const std::string own = os::setting("FREEIMAGE_DIR", "");
    if (!own.empty()) return {own};
    std::vector<std::string> folders;
    const std::string program = os::programFile();
    if (!program.empty()) folders.push_back(std::filesystem::path(program).parent_path().string());
    for (const char* f : {TARVELON_LIBRARY_DIR, "/usr/lib", "/usr/local/lib"}) folders.push_back(f);
    return folders;
}

rt::Value SavePreviewToPdf(const PdfPages& pages, const std::string& file, const rt::Value& view)
{
    detail::ensureApp();
    const std::optional<FreeImage> fi = loadFreeImage();
    if (!fi) {
        MsgAlert(rt::W("No se pudo cargar la biblioteca de imágenes FreeImage: no se escribió el archivo PDF."), "Alerta");
        return {};
    }
    std::string name = file;
    if (name.empty()) name = cGetFile("PDF (*.pdf)|*.pdf|", "Save as PDF", os::currentFolder(), true, "");
    if (name.empty()) return {};
    name = withPdfExtension(name);

    const bool landscape = pages.printableWidth > pages.printableHeight;
    const int pointsWide = landscape ? PDF_PAGE_HEIGHT : PDF_PAGE_WIDTH;
    const int pointsHigh = landscape ? PDF_PAGE_WIDTH : PDF_PAGE_HEIGHT;
    const int pixelsWide = pdfPicturePixels(pointsWide), pixelsHigh = pdfPicturePixels(pointsHigh);
    HaruDoc doc;
    if (!doc.ok()) return {};
    std::vector<std::string> hostPaths;
    hostPaths.reserve(pages.files.size());
    for (const std::string& f : pages.files) hostPaths.push_back(os::resolve(f));
    PageEncoder encoder(*fi, std::move(hostPaths), pixelsWide, pixelsHigh);
    // The pictures are JPEG already: nothing more to compress.
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_NONE);
    bool ok = true;
    for (std::size_t i = 0; ok && i < pages.files.size(); ++i) {
        ok = encoder.take(i, [&](BYTE* bytes, DWORD size) {
            HPDF_Image image = HPDF_LoadJpegImageFromMem(doc.get(), bytes, size);
            HPDF_Page page = image ? HPDF_AddPage(doc.get()) : nullptr;
            if (!page) return false;
            HPDF_Page_SetWidth(page, HPDF_REAL(pointsWide));
            HPDF_Page_SetHeight(page, HPDF_REAL(pointsHigh));
            HPDF_Page_DrawImage(page, image, 0, 0, HPDF_REAL(pointsWide), HPDF_REAL(pointsHigh));
            return doc.ok();
        });
    }
    if (!ok || !writeDocument(doc, os::resolve(name))) return {};

    const bool open = view.isNil() ? MsgYesNo(rt::W("¿ Desea abrir el archivo PDF ") + name + " ?") : view.logical();
    if (open) os::openWithDesktop(name);
    return rt::Value(name);
}

}  // namespace gui
