// The GUI kit's GDI+ drawing objects: graphics on a painter, paths, brushes
// (solid, texture, path gradient) and regions, for controls that draw
// themselves; and the placing of such a control, double-buffered, on a window
// or in a dialog. Nothing of Qt shows through this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/controls.h"
#include "platform/guikit/dialog.h"
#include "platform/guikit/window.h"

namespace gui {

// Colours of the drawing objects: alpha in the highest byte, then red, green, blue.
using ARGB = std::uint32_t;
inline constexpr ARGB argb(int a, int r, int g, int b)
{
    return (ARGB(a & 0xFF) << 24) | (ARGB(r & 0xFF) << 16) | (ARGB(g & 0xFF) << 8) | ARGB(b & 0xFF);
}
// The system's colour numbers: up to 16777215 a Windows RGB value (red in the
// lowest byte) drawn opaque; a larger number is alpha, red, green and blue
// from the highest byte down.
ARGB argbOf(double colour);

// A bitmap loaded from an image file (host path).
class GDIBmp : public rt::Object {
public:
    static std::shared_ptr<GDIBmp> New(const std::string& hostPath);
    std::string className() const override { return "GDIBMP"; }
    bool valid() const;
    int width() const;
    int height() const;

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using GDIBmpP = std::shared_ptr<GDIBmp>;

// A figure made of ellipses. Ellipses take whole pixels, as the integer form
// of the GDI+ call does: callers pass their fractions dropped.
class Path : public rt::Object {
public:
    static std::shared_ptr<Path> New();
    std::string className() const override { return "PATH"; }
    void AddEllipse(int x, int y, int w, int h);

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using PathP = std::shared_ptr<Path>;

class Brush : public rt::Object {
public:
    Brush();
    ~Brush() override;
    std::string className() const override { return "BRUSH"; }

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;

protected:
    Impl* inner() const { return impl.get(); }   // for the classes made on this one
};
using GdipBrushP = std::shared_ptr<Brush>;

class SolidBrush : public Brush {
public:
    static std::shared_ptr<SolidBrush> New(ARGB colour);
    std::string className() const override { return "SOLIDBRUSH"; }
    ARGB Color() const;
};

// A bitmap repeated over the drawing surface from its top left corner.
class TextureBrush : public Brush {
public:
    static std::shared_ptr<TextureBrush> New(const GDIBmp& bitmap);
    std::string className() const override { return "TEXTUREBRUSH"; }
    bool valid() const;   // the bitmap had pixels
};

// A path gradient over an ellipse path: the centre colour at the ellipse's
// centre, the surround colour at its edge. The blend's positions run from the
// edge (0) to the centre (1); a factor is the share of the centre colour.
class PathGradientBrush : public Brush {
public:
    static std::shared_ptr<PathGradientBrush> New(const Path& path);
    std::string className() const override { return "PATHGRADIENTBRUSH"; }
    ARGB CenterColor() const;
    void SetCenterColor(ARGB colour);
    std::vector<ARGB> SurroundColors() const;
    // An ellipse has one surround colour all round: the first one counts.
    void SetSurroundColors(const std::vector<ARGB>& colours);
    // Factors and positions of the same length; unequal lengths are ignored.
    void SetBlend(const std::vector<double>& factors, const std::vector<double>& positions);
    std::vector<double> BlendFactors() const;
    std::vector<double> BlendPositions() const;
};

// The interior of a path, less what is excluded from it.
class Region : public rt::Object {
public:
    static std::shared_ptr<Region> NewFromPath(const Path& path);
    std::string className() const override { return "REGION"; }
    void Exclude(const Path& path);
    bool IsVisible(double x, double y) const;   // the point is inside the region

private:
    friend struct detail::Kit;
    struct Impl;
    std::shared_ptr<Impl> impl;
};
using RegionP = std::shared_ptr<Region>;

// GDI+ graphics on a painter of a drawn control: page unit pixel, high
// quality smoothing. Angles are GDI+'s: degrees clockwise from three o'clock,
// a positive sweep runs clockwise. On a painter that is not a drawn
// control's, the object draws nothing.
class Graphics {
public:
    explicit Graphics(Painter& painter);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    bool valid() const;
    void SetClip(const Region& region);   // replaces the clip
    void ResetClip();
    void FillPie(const Brush& brush, double x, double y, double w, double h, double startAngle, double sweepAngle);
    void FillEllipse(const Brush& brush, double x, double y, double w, double h);
    // The control's text routine: text centred both ways in the rectangle, one
    // line per line break (CR LF or LF), no background.
    void SayText(const std::string& text, int x, int y, int w, int h, const FontP& font, RGB colour);

private:
    friend struct detail::Kit;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Places self as a control drawn by its own code, in pixels inside a window's
// client area or a dialog. paint draws each repaint into an off-screen buffer
// of the control's size, which is then copied to the screen in one step; the
// buffer starts transparent, so the parent's background continues under
// whatever paint leaves undrawn. Refresh asks for a repaint.
void MakeDrawn(const ControlP& self, const WindowP& window, int x, int y, int w, int h,
               std::function<void(Painter&)> paint);
void MakeDrawn(const ControlP& self, const DialogP& dialog, int x, int y, int w, int h,
               std::function<void(Painter&)> paint);

}  // namespace gui
