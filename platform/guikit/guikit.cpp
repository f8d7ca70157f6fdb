// The application object, texts, colours, fonts, pictures, icons, the painter,
// the kit's loops and error passing, the test hook and keys.
#include "platform/guikit/guikit_p.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace gui {

namespace {

// argc/argv must outlive the application object.
int g_argc = 0;
// Owns the argument strings; g_argv points into them, so neither may change once the application
// object is made.
std::vector<std::string> g_args;
std::vector<char*> g_argv;
QApplication* g_app = nullptr;

// The handler installed before the kit's. quietMessages passes every message it keeps on to this
// one.
QtMessageHandler g_qtMessages = nullptr;

// The headless platform of the tests says so for every raise and size hint.
void quietMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // Only messages starting with this text are dropped; every other one goes on to the earlier
    // handler, when there was one.
    if (msg.startsWith(QLatin1String("This plugin does not support"))) return;
    if (g_qtMessages) g_qtMessages(type, ctx, msg);
}

// KitLoop's constructor pushes its loop here and its destructor removes it; guarded() quits the
// last one.
std::vector<QEventLoop*> g_loops;   // the kit's running loops, innermost last
// The first exception caught by guarded() and not yet rethrown. While it is set, later ones are
// dropped.
std::exception_ptr g_pending;
// Set by setShowHook. While it is empty, queueHook queues nothing.
ShowHook g_hook;

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones pass through as C1 codes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// ---- application -------------------------------------------------------------

void init(int argc, char** argv)
{
    // A second call, or one after ensureApp made the application, changes nothing, the arguments
    // included.
    if (QCoreApplication::instance()) return;
    g_args.clear();
    // A null argv gives no arguments and a null entry gives an empty one. The strings are copied
    // so that g_argv can point into storage that lives as long as the program.
    for (int i = 0; i < argc && argv; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
    // QApplication needs at least a program name, so a default one is put in when there are no
    // arguments.
    if (g_args.empty()) g_args.emplace_back("tarvelon");
    for (auto& a : g_args) g_argv.push_back(a.data());
    // argv ends with a null pointer, which argc does not count.
    g_argv.push_back(nullptr);
    g_argc = int(g_args.size());
    // Never destroyed: windows held in program-wide variables outlive main().
    g_qtMessages = qInstallMessageHandler(quietMessages);
    g_app = new QApplication(g_argc, g_argv.data());
    // Closing the last window does not quit the application; the kit's own loops and RunUntil
    // decide when waiting stops.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit's own texts (file dialogs, the menu of a text field) in
    // Spanish, from Debian's Qt translations; without them they stay English.
    auto* spanish = new QTranslator(g_app);
    // The translator belongs to the application object, but it is installed only when the Mexican
    // Spanish catalogue loads from Qt's translations directory.
    if (spanish->load(QLocale(QLocale::Spanish, QLocale::Mexico), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(spanish);
    // The faces the system asks for are Windows fonts; metric-compatible
    // Liberation faces stand in for them where fontconfig would pick anything.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial Black", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Tahoma", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Segoe UI", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Verdana", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Lucida Console", {"Liberation Mono", "DejaVu Sans Mono"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
    QFont::insertSubstitutions("Courier", {"Liberation Mono", "DejaVu Sans Mono"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif"});
}

// True once init(), or any call through ensureApp, has made the application object.
bool initialised() { return QCoreApplication::instance() != nullptr; }

bool interactive()
{
    // The platform plugin's name decides this: the offscreen and minimal plugins draw nothing a
    // user can see, so they count as not interactive.
    detail::ensureApp();
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

void processEvents()
{
    detail::ensureApp();
    // Handles the events waiting now without blocking, then rethrows any exception a guarded
    // handler kept meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    detail::rethrowPending();
}

void RunUntil(const std::function<bool()>& done)
{
    detail::ensureApp();
    // Objects released meanwhile are destroyed by the loop that runs below this one.
    while (!detail::pending() && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    detail::rethrowPending();
}

void idle()
{
    processEvents();
    // Delivers the deferred deletions queued so far, so objects released with deleteLater are
    // destroyed now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
// Counts each beep() call, so that tests can read the count through beeps().
int g_beeps = 0;
}  // namespace

void beep()
{
    detail::ensureApp();
    ++g_beeps;
    QApplication::beep();
}

int beeps() { return g_beeps; }

void CursorWait()
{
    detail::ensureApp();
    // Each call pushes one more wait cursor onto Qt's override stack.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CursorArrow()
{
    // The whole override stack is popped, so one call undoes any number of CursorWait() calls.
    detail::ensureApp();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// ---- fonts, pictures, icons ------------------------------------------------------

std::shared_ptr<TFont> TFont::New(const std::string& face, int width, int height, bool bold, bool italic,
                                  bool underline)
{
    auto f = std::make_shared<TFont>();
    f->face = face;
    f->width = width;
    f->height = height;
    f->bold = bold;
    // The weight follows the bold flag: 700 for bold, 400 otherwise.
    f->weight = bold ? 700 : 400;
    f->italic = italic;
    f->underline = underline;
    return f;
}

std::shared_ptr<TPicture> TPicture::Load(const std::string& hostPath)
{
    detail::ensureApp();
    auto p = std::make_shared<TPicture>();
    Kit::impl(*p) = std::make_shared<Impl>();
    // A picture read ahead for the same file is taken first; only without one is the file read
    // now. valid() reports false while the image is null.
    if (!detail::takeReadAhead(hostPath, Kit::impl(*p)->image)) Kit::impl(*p)->image = detail::readPicture(hostPath);
    return p;
}

std::shared_ptr<TPicture> TPicture::FromBytes(const std::string& bytes)
{
    detail::ensureApp();
    auto p = std::make_shared<TPicture>();
    Kit::impl(*p) = std::make_shared<Impl>();
    // The bytes tell the format. Data Qt cannot read leaves the image null, so the picture is
    // invalid.
    Kit::impl(*p)->image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()));
    return p;
}

bool TPicture::hasAlpha() const { return valid() && impl->image.hasAlphaChannel(); }
bool TPicture::valid() const { return impl && !impl->image.isNull(); }
// An invalid picture measures 0 by 0.
int TPicture::width() const { return valid() ? impl->image.width() : 0; }
int TPicture::height() const { return valid() ? impl->image.height() : 0; }
void TPicture::End()
{
    // Drops only the image, not impl. Afterwards valid() is false and width and height are 0.
    if (impl) impl->image = QImage();
}

std::shared_ptr<TIcon> TIcon::Load(const std::string& hostPath)
{
    detail::ensureApp();
    auto icon = std::make_shared<TIcon>();
    icon->file = hostPath;
    Kit::impl(*icon) = std::make_shared<Impl>();
    const QString path = detail::pathQ(hostPath);
    QImageReader reader(path);
    // The format comes from the file's contents, not from its extension.
    reader.setDecideFormatFromContent(true);
    Kit::impl(*icon)->image = reader.read();
    // The QIcon is built from the path only after the reader has decoded the file. When that gives
    // a null icon, the decoded image is used instead.
    if (!Kit::impl(*icon)->image.isNull()) Kit::impl(*icon)->icon = QIcon(path);
    if (Kit::impl(*icon)->icon.isNull() && !Kit::impl(*icon)->image.isNull())
        Kit::impl(*icon)->icon = QIcon(QPixmap::fromImage(Kit::impl(*icon)->image));
    return icon;
}

// An icon's validity goes by its decoded image, whichever way its QIcon was built.
bool TIcon::valid() const { return impl && !impl->image.isNull(); }

namespace detail {

void ensureApp()
{
    // This lets any kit call come first; the application is then made with no arguments.
    if (!QCoreApplication::instance()) init();
}

// ---- texts --------------------------------------------------------------------

QString toQ(const std::string& s)
{
    QString out;
    out.reserve(qsizetype(s.size()));
    // Each byte becomes one UTF-16 unit. Bytes 0x80..0x9F go through kHigh, and every other byte
    // becomes the code point of the same number, so the length is kept.
    for (unsigned char c : s) out.append(QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c)));
    return out;
}

std::string fromQ(const QString& s)
{
    std::string out;
    out.reserve(std::size_t(s.size()));
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        // ASCII and 0xA0..0xFF map back to the byte of the same value, undoing toQ.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        const auto* hit = std::find(std::begin(kHigh), std::end(kHigh), u);
        // A character found at index i of kHigh becomes byte 0x80 + i. Anything else, such as a
        // character above 0xFF that kHigh lacks, becomes '?'.
        out += hit != std::end(kHigh) ? char(0x80 + (hit - std::begin(kHigh))) : '?';
    }
    return out;
}

// Decoded the way Qt decodes local file names, not through toQ, because host paths are UTF-8.
QString pathQ(const std::string& hostPath) { return QFile::decodeName(QByteArray::fromStdString(hostPath)); }

std::string stripAmp(const std::string& caption)
{
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Traced: "&Salir" skips the "&" and keeps "S", giving "Salir"; "A&&B" gives "A&B"; a lone
        // trailing "&" is dropped by the next branch.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;   // "&&" stands for one "&"
        else if (caption[i] == '&') continue;
        out += caption[i];
    }
    return out;
}

bool captionMatches(const std::string& shown, const std::string& asked)
{
    // An exact match is tried first. Otherwise both sides lose their ampersands, so asking for
    // "&Salir" matches a shown "Salir", and the reverse.
    return shown == asked || stripAmp(shown) == stripAmp(asked);
}

char accelerator(const std::string& caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // A doubled ampersand is a literal one, never an accelerator, so both characters are
        // skipped.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        // ASCII letters are lowered, so "&Si" and "&SI" both give 's', while bytes from 0x80 up
        // come back unchanged. A trailing "&" finds nothing, because the loop stops one character
        // short of the end.
        return c < 0x80 ? char(std::tolower(c)) : char(c);
    }
    return 0;
}

// ---- colours and fonts ------------------------------------------------------------

QColor qcolor(RGB c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Alpha is dropped; rgb() packs the three channels in the layout qcolor reads back.
RGB fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

QFont qfont(const TFont& f)
{
    QFont q(toQ(f.face));
    // A negative height is the character height in pixels, as Windows takes it.
    int pixels = f.height < 0 ? -f.height : f.height;
    // "MS Sans Serif" is a raster font on Windows: its smallest size there has
    // a character height of 11 pixels, which smaller requests get.
    if (pixels > 0 && pixels < 11 && f.face.size() == 13 &&
        QString::compare(toQ(f.face), "MS Sans Serif", Qt::CaseInsensitive) == 0)
        pixels = 11;
    // The length test of 13 above is the length of "MS Sans Serif" and spares the comparison for
    // other faces. For example, height -8 on that face becomes 8 pixels, then 11. Zero keeps Qt's
    // default size.
    if (pixels != 0) q.setPixelSize(pixels);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    return q;
}

// ---- loops and errors --------------------------------------------------------------

void guarded(const std::function<void()>& f)
{
    // Everything is caught, so no exception unwinds through Qt's event dispatch. With no kit loop
    // running nothing is quit, and the next processEvents or RunUntil rethrows the exception.
    try {
        f();
    } catch (...) {
        if (!g_pending) g_pending = std::current_exception();
        if (!g_loops.empty()) g_loops.back()->quit();
    }
}

bool pending() { return bool(g_pending); }

void rethrowPending()
{
    if (!g_pending) return;
    std::exception_ptr e = g_pending;
    // Cleared before rethrowing, so each exception surfaces once and guarded() can keep a new one.
    g_pending = nullptr;
    std::rethrow_exception(e);
}

// guarded() can reach the loop from the moment the object is made, before exec() runs.
KitLoop::KitLoop() { g_loops.push_back(&loop_); }

KitLoop::~KitLoop()
{
    // Removed by address rather than popped, so loops that end out of order leave the others
    // listed.
    auto it = std::find(g_loops.begin(), g_loops.end(), &loop_);
    if (it != g_loops.end()) g_loops.erase(it);
}

void KitLoop::exec()
{
    // Skipped while an exception is pending, so the caller can rethrow it at once instead of first
    // running a fresh loop.
    if (!g_pending) loop_.exec();
}

void KitLoop::quit() { loop_.quit(); }

// ---- hook --------------------------------------------------------------------------

ShowHook currentHook() { return g_hook; }

namespace {

// Whether a window hangs, through its transients, from another.
bool hangsFrom(QWidget* window, QWidget* other)
{
    // Walks the chain of transient parents up from window's native window and is true when it
    // meets other's. A side without a native window gives false.
    QWindow* target = other->window()->windowHandle();
    for (QWindow* w = window->window()->windowHandle(); w && target; w = w->transientParent())
        if (w == target) return true;
    return false;
}

}  // namespace

QWidget* topWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible()) modal = nullptr;
    QWidget* active = QApplication::activeWindow();
    if (active && !active->isVisible()) active = nullptr;
    // The active window when it takes input (no modal screen, or one it
    // stands over, as a preview opened from it), else the modal screen.
    if (active && (!modal || hangsFrom(active, modal))) return active;
    // When the active window does not hang from the modal one, the modal screen is the front. The
    // result is null when neither is visible.
    return modal;
}

void standOverTopWindow(QWidget* window)
{
    // Only a top-level window without a parent widget that is not yet shown is handled; a visible
    // window keeps its transient parent.
    if (!window || !window->isWindow() || window->parentWidget() || window->isVisible()) return;
    QWidget* top = topWindow();
    if (!top || top == window) return;
    window->winId();   // its native window, to hang from the other
    QWindow* own = window->windowHandle();
    QWindow* over = top->window()->windowHandle();
    if (!own || !over || own == over) return;
    for (QWindow* w = over; w; w = w->transientParent())
        if (w == own) return;   // never a loop of transients
    own->setTransientParent(over);
}

void queueHook(QObject* ctx, std::function<Shown()> make)
{
    // With no hook set nothing is queued. The hook is checked again when the timer fires, because
    // it may have been cleared meanwhile.
    if (!g_hook) return;
    // A zero-delay single shot runs after the current event, and Qt drops it if ctx is destroyed
    // first.
    QTimer::singleShot(0, ctx, [make = std::move(make)] {
        if (!g_hook) return;
        ShowHook hook = g_hook;   // the hook may replace itself while it runs
        guarded([&] {
            // The description is made only now, so it shows the state after the current event. An
            // exception from make or from hook is kept by guarded() instead of escaping the timer.
            Shown s = make();
            hook(s);
        });
    });
}

// ---- keys ----------------------------------------------------------------------------

namespace {

// One row per key the kit names: its kit code, the Qt key, and the text a press carries, empty for
// keys that type nothing.
struct KeyMap {
    int kit;
    int qt;
    const char* text;
};
constexpr KeyMap kKeys[] = {
    {K_ENTER, Qt::Key_Return, "\r"}, {K_ESC, Qt::Key_Escape, "\x1b"}, {K_F2, Qt::Key_F2, ""},
    {K_UP, Qt::Key_Up, ""},          {K_DOWN, Qt::Key_Down, ""},      {K_LEFT, Qt::Key_Left, ""},
    {K_RIGHT, Qt::Key_Right, ""},    {K_HOME, Qt::Key_Home, ""},      {K_END, Qt::Key_End, ""},
    {9, Qt::Key_Tab, "\t"},          {8, Qt::Key_Backspace, "\b"},    {7, Qt::Key_Delete, ""},
    {22, Qt::Key_Insert, ""},        {18, Qt::Key_PageUp, ""},        {3, Qt::Key_PageDown, ""},
    {28, Qt::Key_F1, ""},            {-2, Qt::Key_F3, ""},            {-3, Qt::Key_F4, ""},
    {-4, Qt::Key_F5, ""},            {-5, Qt::Key_F6, ""},            {-6, Qt::Key_F7, ""},
    {-7, Qt::Key_F8, ""},            {-8, Qt::Key_F9, ""},            {-9, Qt::Key_F10, ""},
};

}  // namespace

int kitKeyOf(const QKeyEvent& e)
{
    // Alt with a letter gives K_ALT plus the uppercase letter, whatever Shift says: Alt+s gives
    // K_ALT | 'S'.
    if ((e.modifiers() & Qt::AltModifier) && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
        return K_ALT | ('A' + (e.key() - Qt::Key_A));
    // The keypad's Enter is reported the same as Return.
    if (e.key() == Qt::Key_Enter) return K_ENTER;
    for (const auto& k : kKeys)
        if (k.qt == e.key()) return k.kit;
    const QString text = e.text();
    // Keys with no text, or whose text is a control character, are not reported and give 0.
    if (text.isEmpty() || text.at(0).unicode() < 0x20) return 0;
    const std::string b = fromQ(text.left(1));
    // The first character is returned as a Windows-1252 byte; a character fromQ cannot map arrives
    // as '?'.
    return b.empty() ? 0 : int(static_cast<unsigned char>(b[0]));
}

void sendKey(QWidget* top, int key)
{
    if (!top) return;
    // Function keys are negative: only a positive code carries the Alt flag.
    const bool alt = key > 0 && (key & K_ALT);
    const Qt::KeyboardModifiers mods = alt ? Qt::AltModifier : Qt::NoModifier;
    // The flag is taken off first, so the rest is looked up as a plain key.
    if (alt) key &= ~K_ALT;
    int qk = 0;
    QString text;
    for (const auto& k : kKeys)
        if (k.kit == key) {
            qk = k.qt;
            text = QString::fromLatin1(k.text);
        }
    // Any other code is a Windows-1252 byte: the text is its character and the Qt key is its
    // uppercase, as Qt numbers letter keys. So 'a' is sent as key 'A' with the text "a".
    if (!qk) {
        text = toQ(std::string(1, char(key)));
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        qk = c.toUpper().unicode();
    }
    // Through the top-level window, as the window system delivers keys: to the
    // focused widget, past the window's filters (the dialogs' key handler).
    QPointer<QWidget> w = top;
    QPointer<QWindow> win = top->windowHandle();
    QObject* target = win ? static_cast<QObject*>(win.data()) : static_cast<QObject*>(top);
    QKeyEvent press(QEvent::KeyPress, qk, mods, text);
    QCoreApplication::sendEvent(target, &press);
    // The release goes only while the widget still exists: to the native window when there is one,
    // else to the widget.
    if (!w || (win.isNull() && target != w.data())) return;
    QKeyEvent release(QEvent::KeyRelease, qk, mods, text);
    QCoreApplication::sendEvent(win ? static_cast<QObject*>(win.data()) : static_cast<QObject*>(w.data()), &release);
}

// ---- painting -----------------------------------------------------------------------

void QtPainter::drawPicture(const TPicture& picture, int x, int y, int w, int h)
{
    // The picture is stretched to the rectangle; an invalid picture draws nothing.
    if (picture.valid()) p_.drawImage(QRect(x, y, w, h), Kit::impl(picture)->image);
}

void QtPainter::fillRect(int x, int y, int w, int h, RGB colour) { p_.fillRect(QRect(x, y, w, h), qcolor(colour)); }

void QtPainter::fillEllipse(int x, int y, int w, int h, RGB colour)
{
    // The painter state is saved and restored around each shape, so pen, brush and hints never
    // carry over to the next call.
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(Qt::NoPen);
    p_.setBrush(qcolor(colour));
    p_.drawEllipse(QRect(x, y, w, h));
    p_.restore();
}

void QtPainter::fillPie(int x, int y, int w, int h, double startDegrees, double spanDegrees, RGB colour)
{
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(Qt::NoPen);
    p_.setBrush(qcolor(colour));
    // Qt takes angles in sixteenths of a degree, rounded here: 90.4 degrees becomes 1446.
    p_.drawPie(QRect(x, y, w, h), int(std::lround(startDegrees * 16)), int(std::lround(spanDegrees * 16)));
    p_.restore();
}

void QtPainter::drawLine(int x1, int y1, int x2, int y2, RGB colour, int penWidth)
{
    p_.save();
    // A width of 0 gives Qt's cosmetic one-pixel pen.
    p_.setPen(QPen(qcolor(colour), penWidth));
    p_.drawLine(x1, y1, x2, y2);
    p_.restore();
}

void QtPainter::drawText(int x, int y, int w, int h, const std::string& text, RGB colour, bool centred,
                         const FontP& font)
{
    p_.save();
    if (font) p_.setFont(qfont(*font));
    p_.setPen(qcolor(colour));
    // The text is centred both ways, or left-aligned and centred vertically, and is converted from
    // Windows-1252 first.
    p_.drawText(QRect(x, y, w, h), (centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), toQ(text));
    p_.restore();
}

QImage grabWidget(QWidget* w)
{
    if (!w) return QImage();
    // grab() renders the widget together with its children.
    return w->grab().toImage();
}

}  // namespace detail

ShowHook setShowHook(ShowHook hook)
{
    // The previous hook is returned so a caller can put it back. A call already queued by
    // queueHook runs whichever hook is set when it fires.
    ShowHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

// ---- test helpers -------------------------------------------------------------------

namespace {

RGB pixelOf(const QImage& img, int x, int y)
{
    // Outside the image, or on a null image, the answer is 0, the same value as a black pixel.
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
    return detail::fromQColor(img.pixelColor(x, y));
}

bool save(const QImage& img, const std::string& path)
{
    // False for a null image, or when Qt cannot write the file.
    return !img.isNull() && img.save(detail::pathQ(path), "PNG");
}

}  // namespace

bool renderToImage(TWindow& window, const std::string& pngPath)
{
    return save(detail::grabWidget(detail::windowWidget(window)), pngPath);
}

RGB pixelAt(TWindow& window, int x, int y) { return pixelOf(detail::grabWidget(detail::windowWidget(window)), x, y); }

// Coordinates are the control's own, counted from its top-left corner.
RGB pixelAt(TControl& control, int x, int y) { return pixelOf(detail::grabWidget(detail::widgetOf(control)), x, y); }

void mouseEnter(TControl& control)
{
    QWidget* w = detail::widgetOf(control);
    if (!w) return;
    // The event is placed at the widget's centre, given in widget, window and global coordinates.
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(p, w->mapTo(w->window(), p), w->mapToGlobal(p));
    QCoreApplication::sendEvent(w, &e);
}

void mouseLeave(TControl& control)
{
    QWidget* w = detail::widgetOf(control);
    if (!w) return;
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

void mouseClick(TControl& control)
{
    // A QPointer, because the press handler may destroy the widget; the release is then not sent.
    QPointer<QWidget> w = detail::widgetOf(control);
    if (!w) return;
    // A disabled widget gets no mouse events, as on the screen.
    if (!w->isEnabled()) return;
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (!w) return;
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    // An exception that a guarded handler kept during the click is rethrown to the test here.
    detail::rethrowPending();
}

std::vector<std::string> shownTitles()
{
    std::vector<std::string> out;
    if (!QCoreApplication::instance()) return out;
    // Titles of every visible top-level widget, converted to Windows-1252, in the order Qt lists
    // them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.push_back(detail::fromQ(w->windowTitle()));
    return out;
}

}  // namespace gui

namespace gui::detail {

QPoint centredOnScreen(const QRect& area, const QSize& size)
{
    // Worked example: an area centred at (500, 400) with a 200 by 100 box gives (400, 350) before
    // clamping.
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // The screen under the area's centre is used, else the primary screen; with no screen at all
    // the unclamped point is returned.
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return at;
    const QRect s = screen->availableGeometry();
    // right()+1 is the exclusive right edge, so on a screen 0..1919 wide an x of 1800 for a width
    // of 200 is pulled back to 1720. max is applied last, so a box wider than the screen starts at
    // the left edge.
    at.setX(std::max(s.left(), std::min(at.x(), s.right() + 1 - size.width())));
    at.setY(std::max(s.top(), std::min(at.y(), s.bottom() + 1 - size.height())));
    return at;
}

}  // namespace gui::detail
