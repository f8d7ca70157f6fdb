// TEMPORARY STAND-IN for the printer device's module (reports/printer.cpp),
// which is built elsewhere: a printer device without a context, so that the
// engine links and a report that asks for a printer is abandoned as with no
// printer installed. Deleted when the printer device's module is merged.
#include "reports/printer.h"

namespace {

class NoPrinter : public TPrinter {
public:
    explicit NoPrinter(std::string document) : document_(std::move(document)) {}
    bool hasDC() const override { return false; }
    bool hasDCOut() const override { return false; }
    bool lMeta() const override { return meta; }
    bool lPreview() const override { return preview; }
    std::string cDocument() const override { return document_; }
    std::string cFile() const override { return ""; }
    double nHorzRes() const override { return 0; }
    double nVertRes() const override { return 0; }
    double nLogPixelX() const override { return 0; }
    double nLogPixelY() const override { return 0; }
    double GetTextWidth(const std::string&, const gui::FontP&) override { return 0; }
    double GetTextHeight(const std::string&, const gui::FontP&) override { return 0; }
    void StartPage() override {}
    void EndPage() override {}
    void End() override {}
    void Say(double, double, const std::string&, const gui::FontP&, double, long long, int, int) override {}
    void Line(double, double, double, double, const gui::PenP&) override {}
    void Box(double, double, double, double, const gui::PenP&) override {}
    void FillRect(const gui::DeviceRect&, const gui::BrushP&) override {}
    void SayImage(double, double, const rt::Value&, double, double, long, bool, int, int) override {}
    std::pair<double, double> Cmtr2Pix(double& r, double& c) override { return {r = 0, c = 0}; }
    std::pair<double, double> Inch2Pix(double& r, double& c) override { return {r = 0, c = 0}; }
    void SetLandscape() override {}
    int GetOrientation() override { return 1; }
    bool meta = false, preview = false;

private:
    std::string document_;
};

}  // namespace

std::shared_ptr<TPrinter> TPrinter::New(const std::string& cDocument, bool, bool lPreview, const std::string&, bool,
                                        bool, const std::string&)
{
    auto p = std::make_shared<NoPrinter>(cDocument.empty() ? "Report" : cDocument);
    p->meta = p->preview = lPreview;
    return p;
}
