// The GUI kit's image functions, read back from the files they save.
#include "platform/guikit/application.h"
#include "platform/guikit/images.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "bmp_file.h"
#include "qr_modules.h"

namespace fs = std::filesystem;
using testbmp::Bmp;

namespace {

// Each test runs with the GUI kit initialised and gets its own directory for saved pictures, which
// Bmp then reads back; the directory and everything in it is removed afterwards.
class Images : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::init();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("images_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(Images, AQrCodeHoldsTheTextInItsModulesAcrossThePicture)
{
    const std::string text = "https://www.tarvelon.com.mx/listaalumnosvorq.php?cuenta=1101&reporte=LISTA%20DE%20EMPRESAS";
    auto code = gui::BarcodeBmp("QR-CODE", text, 700, 700);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->width(), 700);
    EXPECT_EQ(code->height(), 700);
    EXPECT_EQ(gui::PictureDepth(*code), 24);
    ASSERT_TRUE(gui::SaveImage(*code, (dir / "qr.bmp").string()));
    const Bmp bmp((dir / "qr.bmp").string());
    EXPECT_EQ(bmp.width(), 700);

    // The saved picture is sampled at the centre of each module and compared with the modules
    // expected for the same text, so zero means every module matches.
    EXPECT_EQ(testqr::mismatches(bmp, text), 0) << "the modules of the same text, sampled at their centres";

    // Only the QR-CODE kind is expected to give a picture, and a zero width gives none.
    EXPECT_FALSE(gui::BarcodeBmp("CODE-128", text, 700, 700));
    EXPECT_FALSE(gui::BarcodeBmp("QR-CODE", text, 0, 700));
}

TEST_F(Images, APictureWithAlphaKeepsItsPixelsInThirtyTwoBits)
{
    // The size is not square, so a swapped width and height would show up in the checks below.
    auto code = gui::BarcodeBmp("QR-CODE", "0001", 50, 40);
    ASSERT_TRUE(code);
    auto alpha = gui::PictureWithAlpha(*code);
    ASSERT_TRUE(alpha && alpha->valid());
    EXPECT_EQ(gui::PictureDepth(*alpha), 32);
    EXPECT_EQ(gui::PictureDepth(*code), 24) << "the source stays as it was";
    ASSERT_TRUE(gui::SaveImage(*code, (dir / "a.bmp").string()));
    ASSERT_TRUE(gui::SaveImage(*alpha, (dir / "b.bmp").string()));
    const Bmp a((dir / "a.bmp").string()), b((dir / "b.bmp").string());
    EXPECT_EQ(b.bpp(), 32);
    ASSERT_EQ(b.width(), 50);
    // A BMP may store a negative height for rows kept top-down, so only its size is compared.
    ASSERT_EQ(std::abs(b.height()), 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(a.rgb(x, y), b.rgb(x, y)) << x << "," << y;

    // Saving into a directory that does not exist must fail rather than create it.
    EXPECT_FALSE(gui::SaveImage(*alpha, (dir / "no" / "c.bmp").string()));
    gui::TPicture empty;
    EXPECT_EQ(gui::PictureDepth(empty), 0);
    // Even for an empty picture PictureWithAlpha returns an object, which is dereferenced here,
    // but that object is not valid.
    EXPECT_FALSE(gui::PictureWithAlpha(empty)->valid());
}
