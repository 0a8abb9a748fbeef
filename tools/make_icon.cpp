// Draws the program's icon, a headset with a microphone boom and a green tick badge, once as
// scalable SVG and once per bitmap size of the hicolor theme, into the theme's own layout:
//   <out>/hicolor/scalable/apps/headset-check.svg
//   <out>/hicolor/<n>x<n>/apps/headset-check.png      n = 16 22 24 32 48 64 128 256
// Every size is the same drawing on a 256-unit canvas, scaled; the shapes are thick enough to
// stay readable at 16 pixels.
//
// Usage: make_icon <output directory>
#include <cairo-svg.h>
#include <cairo.h>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double kCanvas = 256.0;
constexpr int kBitmapSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr double kPi = std::numbers::pi;

struct Colour {
    double r, g, b;
};

constexpr Colour rgb(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The blues and the teal of the headphone-test pictures, so the icon sits with the window.
constexpr Colour kBand = rgb(0x2B3440);
constexpr Colour kBandLight = rgb(0x5A6676);
constexpr Colour kCupTop = rgb(0x4B93DD);
constexpr Colour kCupBottom = rgb(0x2E6DBF);
constexpr Colour kCupEdge = rgb(0x1E2633);
constexpr Colour kCushion = rgb(0x1D5E63);
constexpr Colour kMic = rgb(0xE0323A);
constexpr Colour kBadge = rgb(0x2EA043);
constexpr Colour kBadgeEdge = rgb(0xFFFFFF);

struct Free {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

void use(cairo_t* c, Colour colour) {
    cairo_set_source_rgb(c, colour.r, colour.g, colour.b);
}

// An ear cup: a capsule with a vertical gradient and a dark rim, the cushion on the head side.
void drawCup(cairo_t* c, double x, double cushionX) {
    constexpr double kTop = 108, kWidth = 50, kHeight = 92, kRadius = 22;
    cairo_new_sub_path(c);
    cairo_arc(c, x + kWidth - kRadius, kTop + kRadius, kRadius, -kPi / 2, 0);
    cairo_arc(c, x + kWidth - kRadius, kTop + kHeight - kRadius, kRadius, 0, kPi / 2);
    cairo_arc(c, x + kRadius, kTop + kHeight - kRadius, kRadius, kPi / 2, kPi);
    cairo_arc(c, x + kRadius, kTop + kRadius, kRadius, kPi, 3 * kPi / 2);
    cairo_close_path(c);
    const std::unique_ptr<cairo_pattern_t, Free> fill(
        cairo_pattern_create_linear(0, kTop, 0, kTop + kHeight));
    cairo_pattern_add_color_stop_rgb(fill.get(), 0, kCupTop.r, kCupTop.g, kCupTop.b);
    cairo_pattern_add_color_stop_rgb(fill.get(), 1, kCupBottom.r, kCupBottom.g, kCupBottom.b);
    cairo_set_source(c, fill.get());
    cairo_fill_preserve(c);
    use(c, kCupEdge);
    cairo_set_line_width(c, 7);
    cairo_stroke(c);

    use(c, kCushion);
    cairo_set_line_width(c, 12);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(c, cushionX, kTop + 22);
    cairo_line_to(c, cushionX, kTop + kHeight - 22);
    cairo_stroke(c);
}

void drawIcon(cairo_t* c) {
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);

    // Headband over the top, with a lighter inner line so it reads as a band, not a wire.
    use(c, kBand);
    cairo_set_line_width(c, 20);
    cairo_arc(c, 128, 132, 88, kPi, 2 * kPi);
    cairo_stroke(c);
    use(c, kBandLight);
    cairo_set_line_width(c, 5);
    cairo_arc(c, 128, 132, 82, 1.08 * kPi, 1.92 * kPi);
    cairo_stroke(c);

    drawCup(c, 20, 76);
    drawCup(c, 186, 180);

    // Microphone boom from the left cup, ending in the capsule in front of the mouth.
    use(c, kBand);
    cairo_set_line_width(c, 9);
    cairo_move_to(c, 46, 198);
    cairo_curve_to(c, 46, 228, 70, 232, 104, 230);
    cairo_stroke(c);
    use(c, kMic);
    cairo_save(c);
    cairo_translate(c, 118, 230);
    cairo_scale(c, 18, 12);
    cairo_arc(c, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(c);
    cairo_fill(c);

    // The "check": a green disc with a white tick over the right cup's lower corner.
    cairo_arc(c, 194, 196, 46, 0, 2 * kPi);
    use(c, kBadge);
    cairo_fill_preserve(c);
    use(c, kBadgeEdge);
    cairo_set_line_width(c, 7);
    cairo_stroke(c);
    cairo_set_line_width(c, 14);
    cairo_move_to(c, 171, 197);
    cairo_line_to(c, 188, 214);
    cairo_line_to(c, 218, 180);
    cairo_stroke(c);
}

bool check(cairo_status_t status, const std::filesystem::path& file) {
    if (status != CAIRO_STATUS_SUCCESS) {
        std::cerr << "make_icon: " << file << ": " << cairo_status_to_string(status) << '\n';
        return false;
    }
    return true;
}

bool writeSvg(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::unique_ptr<cairo_surface_t, Free> surface(
        cairo_svg_surface_create(file.c_str(), kCanvas, kCanvas));
    cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    {
        const std::unique_ptr<cairo_t, Free> c(cairo_create(surface.get()));
        drawIcon(c.get());
        if (!check(cairo_status(c.get()), file)) {
            return false;
        }
    }
    cairo_surface_finish(surface.get());
    return check(cairo_surface_status(surface.get()), file);
}

bool writePng(const std::filesystem::path& file, int size) {
    std::filesystem::create_directories(file.parent_path());
    const std::unique_ptr<cairo_surface_t, Free> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    {
        const std::unique_ptr<cairo_t, Free> c(cairo_create(surface.get()));
        cairo_scale(c.get(), size / kCanvas, size / kCanvas);
        drawIcon(c.get());
        if (!check(cairo_status(c.get()), file)) {
            return false;
        }
    }
    return check(cairo_surface_write_to_png(surface.get(), file.c_str()), file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_icon <output directory>\n";
        return 2;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    bool ok = writeSvg(theme / "scalable" / "apps" / "headset-check.svg");
    for (const int size : kBitmapSizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        ok = writePng(theme / dir / "apps" / "headset-check.png", size) && ok;
    }
    return ok ? 0 : 1;
}
