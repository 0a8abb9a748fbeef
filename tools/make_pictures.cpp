// Draws the four pictures of the headphone test and writes them as JPEG files: a listener seen
// from behind, at a desk with a monitor and a speaker at each end, on a blue grid inside a
// rounded frame. idle.jpg is the bare scene; left.jpg, right.jpg and both.jpg add yellow sound
// waves at the named speaker(s) and are otherwise drawn identically, so once encoded they differ
// from idle.jpg only in the 8 x 8 blocks around the waves.
//
// The speakers and the monitor's screen sit under fixed click areas of the window, and the waves
// must stay inside fixed regions; the coordinates below are chosen for those and are checked by
// the media tests.
//
// Encoding: baseline JFIF 1.01, 72 dpi, three YCbCr components, every sampling factor 1x1 (the
// thin lines and small shapes would smear under chroma subsampling), no marker beyond those the
// decoder needs.
//
// Usage: make_pictures <output directory>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <jpeglib.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 191;
constexpr int kJpegQuality = 90;
constexpr double kDegree = std::numbers::pi / 180.0;

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// Palette of the flat illustration.
constexpr Rgb kPaper = hex(0xEEF3F6);        // outside the rounded frame
constexpr Rgb kFrameEdge = hex(0x1D5E63);    // dark teal
constexpr Rgb kSkyTop = hex(0x4B93DD);       // background, top
constexpr Rgb kSkyBottom = hex(0x2E6DBF);    // background, bottom
constexpr Rgb kBezel = hex(0x1E2633);        // monitor casing
constexpr Rgb kScreenTop = hex(0x123A82);    // monitor screen
constexpr Rgb kScreenBottom = hex(0x0A2259); //
constexpr Rgb kStand = hex(0x8E99A8);        // monitor stand
constexpr Rgb kStandShade = hex(0x6E7A8A);   //
constexpr Rgb kCameraBody = hex(0x3A4350);   //
constexpr Rgb kCameraTop = hex(0xE0323A);    // red
constexpr Rgb kDeskTop = hex(0xB9E0F4);      // light blue
constexpr Rgb kDeskFront = hex(0x8EC5E3);    //
constexpr Rgb kDeskEdge = hex(0x6FAED3);     //
constexpr Rgb kSpeaker = hex(0xE9ECF0);      // grey-white
constexpr Rgb kSpeakerSide = hex(0xC4CBD4);  //
constexpr Rgb kSpeakerEdge = hex(0x8C97A5);  //
constexpr Rgb kCone = hex(0x6F7B8A);         //
constexpr Rgb kConeCentre = hex(0xA9B3BF);   //
constexpr Rgb kDevice = hex(0x2C3442);       //
constexpr Rgb kDeviceLed = hex(0x55D27A);    //
constexpr Rgb kCable = hex(0x2A303A);        //
constexpr Rgb kWhite = hex(0xFFFFFF);        //
constexpr Rgb kListener = hex(0x8B929B);     // grey figure
constexpr Rgb kListenerShade = hex(0x737A84);
constexpr Rgb kListenerHair = hex(0x5D636C);
constexpr Rgb kWave = hex(0xFFD60A); // yellow

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Context = std::unique_ptr<cairo_t, CairoDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    const Pattern p(cairo_pattern_create_linear(0, y0, 0, y1));
    cairo_pattern_add_color_stop_rgb(p.get(), 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p.get(), 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p.get());
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -90 * kDegree, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, 90 * kDegree);
    cairo_arc(cr, x + radius, y + h - radius, radius, 90 * kDegree, 180 * kDegree);
    cairo_arc(cr, x + radius, y + radius, radius, 180 * kDegree, 270 * kDegree);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}

void fillEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c,
                 double alpha = 1.0) {
    ellipse(cr, cx, cy, rx, ry);
    setColour(cr, c, alpha);
    cairo_fill(cr);
}

struct Point {
    double x, y;
};

void polygon(cairo_t* cr, std::initializer_list<Point> points) {
    cairo_new_sub_path(cr);
    for (const Point p : points) {
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

// The frame's inner area, used both to fill the background and to clip everything inside.
void framePath(cairo_t* cr) {
    roundedRect(cr, 2.5, 2.5, kWidth - 5.0, kHeight - 5.0, 12);
}

void drawBackground(cairo_t* cr) {
    setColour(cr, kPaper);
    cairo_paint(cr);
    framePath(cr);
    verticalGradient(cr, 0, kHeight, kSkyTop, kSkyBottom);
    cairo_fill(cr);

    cairo_save(cr);
    framePath(cr);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, kWhite, 0.16);
    // Lines on pixel centres stay one pixel wide and crisp.
    for (int x = 8; x < kWidth; x += 16) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, kHeight);
    }
    for (int y = 6; y < kHeight; y += 16) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, kWidth, y + 0.5);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawFrameEdge(cairo_t* cr) {
    framePath(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, kFrameEdge);
    cairo_stroke(cr);
}

// Screen about x 70..175, y 35..69, so that the click area (77,25)-(170,72) lies over it.
void drawMonitor(cairo_t* cr) {
    // Stand: neck and foot, drawn first so the casing overlaps the neck.
    polygon(cr, {{116, 72}, {129, 72}, {131, 85}, {114, 85}});
    verticalGradient(cr, 72, 85, kStandShade, kStand);
    cairo_fill(cr);
    fillEllipse(cr, 122.5, 86, 19, 3.2, kStand);
    fillEllipse(cr, 122.5, 85.2, 15, 1.6, kWhite, 0.25);

    roundedRect(cr, 66, 31, 114, 43, 3);
    setColour(cr, kBezel);
    cairo_fill(cr);

    cairo_rectangle(cr, 70, 35, 106, 35);
    verticalGradient(cr, 35, 70, kScreenTop, kScreenBottom);
    cairo_fill(cr);
    // A soft diagonal glare keeps the screen from reading as a flat hole.
    polygon(cr, {{118, 35}, {146, 35}, {122, 70}, {94, 70}});
    setColour(cr, kWhite, 0.07);
    cairo_fill(cr);

    // Camera clipped onto the upper edge of the casing, red on top.
    roundedRect(cr, 118, 26.5, 9, 6, 2);
    setColour(cr, kCameraBody);
    cairo_fill(cr);
    cairo_rectangle(cr, 118.5, 26, 8, 2.2);
    setColour(cr, kCameraTop);
    cairo_fill(cr);
    fillEllipse(cr, 122.5, 30.3, 1.4, 1.4, hex(0x9FB4CC));
}

void drawDesk(cairo_t* cr) {
    // Top surface seen slightly from above, then the front edge.
    polygon(cr, {{12, 84}, {244, 84}, {252, 105}, {4, 105}});
    setColour(cr, kDeskTop);
    cairo_fill(cr);
    cairo_rectangle(cr, 4, 105, 248, 8);
    setColour(cr, kDeskFront);
    cairo_fill(cr);
    cairo_move_to(cr, 4, 105.5);
    cairo_line_to(cr, 252, 105.5);
    cairo_set_line_width(cr, 1);
    setColour(cr, kDeskEdge);
    cairo_stroke(cr);
    // Legs below the front edge, in the desk's shade.
    for (const double x : {14.0, 236.0}) {
        cairo_rectangle(cr, x, 113, 6, 14);
        setColour(cr, kDeskEdge);
        cairo_fill(cr);
    }
}

// One speaker, body spanning x left..left+34, y 59..86, its drivers facing the viewer.
void drawSpeaker(cairo_t* cr, double left) {
    const double top = 59;
    const double width = 34;
    const double height = 27;
    // Shadow on the desk first, then the cabinet with a darker lower band for weight.
    fillEllipse(cr, left + width / 2, top + height, width / 2 + 2, 2.2, kDeskEdge, 0.6);
    roundedRect(cr, left + 0.5, top + 0.5, width, height, 3);
    verticalGradient(cr, top, top + height, kSpeaker, kSpeakerSide);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, kSpeakerEdge);
    cairo_stroke(cr);

    const double cx = left + 0.5 + width / 2;
    // Tweeter.
    fillEllipse(cr, cx, top + 7, 3, 3, kCone);
    fillEllipse(cr, cx, top + 7, 1.2, 1.2, kConeCentre);
    // Woofer.
    fillEllipse(cr, cx, top + 18, 7.5, 7.5, kCone);
    fillEllipse(cr, cx, top + 18, 5, 5, hex(0x5E6977));
    fillEllipse(cr, cx, top + 18, 2.2, 2.2, kConeCentre);
}

// A small puck on a base in front of the monitor's foot, wired to the stand.
void drawDevice(cairo_t* cr) {
    cairo_move_to(cr, 126, 93);
    cairo_curve_to(cr, 134, 92, 135, 84, 129.5, 79);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, kCable);
    cairo_stroke(cr);

    fillEllipse(cr, 122.5, 101.5, 8, 2.4, kStandShade);
    roundedRect(cr, 118, 91, 9, 10, 3);
    setColour(cr, kDevice);
    cairo_fill(cr);
    fillEllipse(cr, 122.5, 94, 1.1, 1.1, kDeviceLed);
}

void drawArrow(cairo_t* cr, double fromX, double toX, double y) {
    const double direction = toX > fromX ? 1 : -1;
    const double headLength = 6;
    cairo_move_to(cr, fromX, y);
    cairo_line_to(cr, toX - direction * headLength, y);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, kWhite);
    cairo_stroke(cr);
    polygon(cr, {{toX, y},
                 {toX - direction * headLength, y - 3.5},
                 {toX - direction * headLength, y + 3.5}});
    cairo_fill(cr);
}

// Head and shoulders, seen from behind, in front of the desk.
void drawListener(cairo_t* cr) {
    cairo_save(cr);
    framePath(cr);
    cairo_clip(cr);
    // Shoulders and back.
    cairo_move_to(cr, 78, 192);
    cairo_curve_to(cr, 80, 168, 92, 158, 112, 155);
    cairo_line_to(cr, 144, 155);
    cairo_curve_to(cr, 164, 158, 176, 168, 178, 192);
    cairo_close_path(cr);
    verticalGradient(cr, 155, 191, kListener, kListenerShade);
    cairo_fill(cr);
    // Neck.
    cairo_rectangle(cr, 119, 145, 18, 13);
    setColour(cr, kListenerShade);
    cairo_fill(cr);
    // Head, with the hair as a darker cap.
    fillEllipse(cr, 128, 133, 17, 19, kListener);
    cairo_save(cr);
    ellipse(cr, 128, 133, 17, 19);
    cairo_clip(cr);
    fillEllipse(cr, 128, 124, 19, 17, kListenerHair);
    cairo_restore(cr);
    // Ears.
    for (const double x : {110.5, 145.5}) {
        fillEllipse(cr, x, 136, 2.6, 4.5, kListenerShade);
    }
    cairo_restore(cr);
}

// A white disc with round cut-outs, like a film reel, lower right.
void drawDiscIcon(cairo_t* cr) {
    const double cx = 231;
    const double cy = 166;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    ellipse(cr, cx, cy, 12, 12);
    ellipse(cr, cx, cy, 2.2, 2.2);
    for (int i = 0; i < 5; ++i) {
        const double a = (-90 + 72 * i) * kDegree;
        ellipse(cr, cx + 6.8 * std::cos(a), cy + 6.8 * std::sin(a), 2.8, 2.8);
    }
    setColour(cr, kWhite, 0.95);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Four concentric arcs below and beside a speaker whose body is centred at centreX. They fan
// downwards from just under the speaker's bottom edge and stay inside a 58 x 38 region
// (x centreX-27..centreX+31 at most, y 80..117) around it.
void drawWaves(cairo_t* cr, double centreX) {
    const double cy = 83;
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, kWave);
    for (int i = 0; i < 4; ++i) {
        const double radius = 10 + 5.6 * i;
        // Outer arcs open a little wider, so the rings read as spreading out.
        const double spread = 50 + 4 * i;
        cairo_new_sub_path(cr);
        cairo_arc(cr, centreX, cy, radius, (90 - spread) * kDegree, (90 + spread) * kDegree);
    }
    cairo_stroke(cr);
}

enum class Waves { None, Left, Right, Both };

constexpr double kLeftSpeakerX = 19;
constexpr double kRightSpeakerX = 205;
constexpr double kSpeakerWidth = 34;

Surface drawPicture(Waves waves) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    const Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();

    drawBackground(cr);
    drawMonitor(cr);
    drawDesk(cr);
    drawSpeaker(cr, kLeftSpeakerX);
    drawSpeaker(cr, kRightSpeakerX);
    drawDevice(cr);
    drawArrow(cr, 66, 108, 97);
    drawArrow(cr, 190, 137, 97);
    if (waves == Waves::Left || waves == Waves::Both) {
        drawWaves(cr, kLeftSpeakerX + kSpeakerWidth / 2);
    }
    if (waves == Waves::Right || waves == Waves::Both) {
        drawWaves(cr, kRightSpeakerX + kSpeakerWidth / 2);
    }
    drawListener(cr);
    drawDiscIcon(cr);
    drawFrameEdge(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

std::vector<std::uint8_t> encodeJpeg(cairo_surface_t* surface) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr); // a failure prints libjpeg's message and exits
    jpeg_create_compress(&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    jpeg_mem_dest(&cinfo, &buffer, &bufferSize);

    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE; // per-picture Huffman tables; still baseline (SOF0)
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = 72;
    cinfo.Y_density = 72;
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t pixel = 0; // RGB24: 0x00RRGGBB in native byte order
            std::memcpy(&pixel,
                        data + static_cast<std::ptrdiff_t>(y) * stride +
                            static_cast<std::ptrdiff_t>(x) * 4,
                        4);
            const auto i = static_cast<std::size_t>(x) * 3;
            row[i] = static_cast<JSAMPLE>((pixel >> 16) & 0xFF);
            row[i + 1] = static_cast<JSAMPLE>((pixel >> 8) & 0xFF);
            row[i + 2] = static_cast<JSAMPLE>(pixel & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + bufferSize);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_pictures <output directory>\n";
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    const struct {
        const char* name;
        Waves waves;
    } pictures[] = {{"idle.jpg", Waves::None},
                    {"left.jpg", Waves::Left},
                    {"right.jpg", Waves::Right},
                    {"both.jpg", Waves::Both}};
    for (const auto& picture : pictures) {
        const Surface surface = drawPicture(picture.waves);
        if (!writeFile(dir / picture.name, encodeJpeg(surface.get()))) {
            std::cerr << "make_pictures: cannot write " << (dir / picture.name).string() << '\n';
            return 1;
        }
    }
    return 0;
}
