// The GUI kit's colours, fonts, pictures, icons, mouse cursors and the
// drawing surface handed to paint actions. Nothing of Qt shows through the
// kit's headers. Texts are Windows-1252 bytes; colours are Windows RGB numbers
// (red in the lowest byte).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/guikit/units.h"
#include "platform/runtime/value.h"

namespace gui {

namespace detail {
struct Kit;   // the kit's own code: reaches the objects' insides
}

using RGB = std::uint32_t;
inline constexpr RGB rgb(int r, int g, int b) { return RGB(r) | (RGB(g) << 8) | (RGB(b) << 16); }

// Pixels per text row and column of the kit's character grid, and screen
// pixels per control unit in a dialog (converted in platform/guikit/units.h).
inline constexpr double ROW_PIXELS = units::ROW_PIXELS;
inline constexpr double COL_PIXELS = units::COL_PIXELS;
inline constexpr int CONTROL_UNIT = units::CONTROL_UNIT;

// Counts the kit's drawing objects alive (fonts, pens, brushes, pictures):
// what a Windows program holds as GDI objects.
class DrawingObject {
public:
    static long alive() { return count_; }

protected:
    DrawingObject() { ++count_; }
    DrawingObject(const DrawingObject&) { ++count_; }
    DrawingObject& operator=(const DrawingObject&) = default;
    ~DrawingObject() { --count_; }

private:
    inline static std::atomic<long> count_{0};
};

class TFont : public rt::Object, private DrawingObject {
public:
    // height < 0: the character height in pixels (the kit's "-8"); > 0: pixels too.
    static std::shared_ptr<TFont> New(const std::string& face, int width, int height, bool bold = false,
                                      bool italic = false, bool underline = false);
    std::string className() const override { return "TFONT"; }
    std::string face;
    int width = 0;
    int height = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    // The rest of the font's description, as the kit keeps it.
    int escapement = 0, orientation = 0;
    int weight = 400;                   // 700 when bold
    int charSet = 0, outPrecision = 0, clipPrecision = 0, quality = 0, pitchFamily = 0;
    bool ended = false;
    void End() { ended = true; }
};
using FontP = std::shared_ptr<TFont>;

class TPicture : public rt::Object, private DrawingObject {
public:
    // A BMP (or any format Qt reads) from a host path; valid() false when missing.
    static std::shared_ptr<TPicture> Load(const std::string& hostPath);
    // A picture from the bytes of a picture file held in memory.
    static std::shared_ptr<TPicture> FromBytes(const std::string& bytes);
    // Begins reading a picture file on a thread of its own and returns at
    // once: a later Load of the same host path takes the picture read (waiting
    // for the reading if need be) as long as the file has not changed since.
    // For a picture the program will load anyway, while it waits for
    // something else.
    static void ReadAhead(const std::string& hostPath);
    std::string className() const override { return "TBITMAP"; }
    bool valid() const;
    int width() const;
    int height() const;
    bool hasAlpha() const;               // the picture has an alpha channel
    void End();

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using PictureP = std::shared_ptr<TPicture>;

class TIcon : public rt::Object {
public:
    // An icon from a .ICO file (host path); valid() false when missing or unreadable.
    static std::shared_ptr<TIcon> Load(const std::string& hostPath);
    // One of the kit's own icons by name ("Print"), without regard to case.
    static std::shared_ptr<TIcon> Resource(const std::string& name);
    std::string className() const override { return "TICON"; }
    bool valid() const;
    std::string file;

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using IconP = std::shared_ptr<TIcon>;

// Drawing surface handed to paint actions.
class Painter {
public:
    virtual ~Painter() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void drawPicture(const TPicture& picture, int x, int y, int w, int h) = 0;
    virtual void fillRect(int x, int y, int w, int h, RGB colour) = 0;
    // Shapes and text for controls drawn by their own code (angles in degrees,
    // counter-clockwise from three o'clock). A surface that cannot draw them ignores them.
    virtual void fillEllipse(int x, int y, int w, int h, RGB colour) {}
    virtual void fillPie(int x, int y, int w, int h, double startDegrees, double spanDegrees, RGB colour) {}
    virtual void drawLine(int x1, int y1, int x2, int y2, RGB colour, int penWidth = 1) {}
    virtual void drawText(int x, int y, int w, int h, const std::string& text, RGB colour, bool centred = true,
                          const std::shared_ptr<TFont>& font = nullptr) {}
};

// A mouse cursor: the kit's own by name ("ARROW", "HAND", "SEARCH" the
// magnifier, "WAIT"); an unknown name gives the arrow.
class TCursor : public rt::Object {
public:
    static std::shared_ptr<TCursor> New(const std::string& name);
    std::string className() const override { return "TCURSOR"; }
    std::string name;
    bool ended = false;
    void End() { ended = true; }
};
using CursorP = std::shared_ptr<TCursor>;

}  // namespace gui
