// The circular progress control: a ring filled clockwise from twelve o'clock,
// an inner disc and the percentage figure; a spinning mode for work without
// a measurable end. Shared by the launcher and the installer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/guikit/gdiplus.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/timer.h"
#include "platform/runtime/value.h"

// The wheel's companions: a texture brush from an image (a bitmap object or
// the picture a file names), and a region built from paths.
struct ImageBrush {
    static gui::GdipBrushP New(const rt::Value& image);
};

class MyRegion : public rt::Object {
public:
    static std::shared_ptr<MyRegion> NewFromPath(const gui::Path& path);
    std::string className() const override { return "MYREGION"; }
    void Exclude(const gui::Path& path);
    void Destroy();
    gui::RegionP hRegion;
};

class TProgressWheel : public gui::TControl {
public:
    // The 18 arguments, in order, with their defaults. parent holds a
    // gui::TWindow or a gui::TDialog object (nil: the kit's default window).
    // Colours: a number (RGB up to 16777215, else alpha-red-green-blue), a
    // picture file name, or an array holding a gradient pair.
    static std::shared_ptr<TProgressWheel> New(int top = 0, int left = 0, const rt::Value& parent = {},
                                               double position = 0, int width = 50, int height = 50,
                                               bool pixels = false, bool design = false, gui::FontP font = nullptr,
                                               const rt::Value& prompt = {}, bool hidePercentage = false,
                                               const rt::Value& colorInner = rt::Value(12632256),
                                               const rt::Value& colorRemain = rt::Value(255),
                                               const rt::Value& colorDoneMin = rt::Value(12632256),
                                               gui::RGB colorText = 16777215, double minimum = 0,
                                               double maximum = 100, double innerDia = 0.75);
    std::string className() const override { return "TPROGRESSWHEEL"; }

    // Exported data.
    rt::Value cPrompt;            // a text, or an action called with the fraction done
    gui::RGB nColorText = 16777215;
    gui::FontP oFont;
    bool lPercentage = true;
    double nMin = 0, nMax = 0, nPos = 0, nStep = 0, nTotal = 0;
    double nStartAngle = -90;

    void nColorInner(const rt::Value& colour = {});
    void nColorRemain(const rt::Value& colour = {});
    void nColorDoneMin(const rt::Value& colour = {});
    bool Indefinite(std::optional<bool> on = std::nullopt);
    void GradientDoneMin(gui::RGB c1, gui::RGB c2);
    void GradientRemain(gui::RGB c1, gui::RGB c2);
    void ImageRemain(const std::string& image);
    void ImageDoneMin(const std::string& image);
    void SetRange(double minimum, double maximum);   // no repaint
    int Paint();
    void Set(double position);                        // then Refresh
    void SetPos(double position);
    double GetPos() const;
    void SetInner(std::optional<double> innerDia = std::nullopt);
    void Default();
    void Tick();

    // The kit's part of the control: placement in the parent (pixels), styles,
    // identifier, design mode, and whether the parent shows through.
    int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
    long nStyle = 0;
    int nId = 0;
    bool lDrag = false, lCaptured = false, lTransparent = true;

    double nPosition() const { return GetPos(); }
    // A dialog that starts calls it: the control gets its window, then Default.
    void Initiate();
    // Each repaint: Paint on the painter of the control's off-screen buffer.
    int Display(gui::Painter& painter);

    // Read-only views of the hidden data, for the callers' checks and tests.
    struct Ellipse {
        double x = 0, y = 0, w = 0, h = 0;
    };
    bool hasWindow() const;
    double innerDia() const;                  // nInnerDia
    std::optional<double> innerSize() const;  // nInnerSize; empty until derived
    Ellipse ringOuter() const;                // the ring region: this ellipse ...
    Ellipse ringInner() const;                // ... less this one
    Ellipse innerDisc() const;                // where Paint draws the inner disc
    gui::RegionP clipArea() const;
    gui::GdipBrushP brushInner() const;
    gui::GdipBrushP brushRemain() const;
    gui::GdipBrushP brushDoneMin() const;
    rt::Value waiting(int element) const;     // aClrSrc element: 1 done, 2 remaining
    double angle1() const;                    // spinning mode
    double angle2() const;
    void SetAngles(double angle1, double angle2);
    gui::TimerP timer() const;                // nil when not spinning
    std::string drawnText() const;            // the figure and caption of the last paint
    int paints() const;                       // paints so far

    struct Data;
    std::shared_ptr<Data> d;      // the hidden data
};
using ProgressWheelP = std::shared_ptr<TProgressWheel>;
