// resgen: makes Quillane's binary resources at build time, on the build machine,
// so that no picture is kept in the repository.
//
//   resgen images OUTDIR   writes bitmap0.bmp .. bitmap9.bmp and icon0.ico
//   resgen text IN OUT     copies a text with every line end made CR LF and a
//                          closing NUL, so the program can hand the resource
//                          straight to a window as a C string
//
// Portable C++17: the file formats are written byte by byte, little-endian.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// A picture kept top row first; the writers turn it upside down as BMP wants.
template <typename Pixel>
struct Canvas {
    int w, h;
    std::vector<Pixel> px;
    Canvas(int width, int height, Pixel fill) : w(width), h(height), px(width * height, fill) {}
    Pixel &at(int x, int y) { return px[y * w + x]; }
    const Pixel &at(int x, int y) const { return px[y * w + x]; }
    void put(int x, int y, Pixel p) {
        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = p;
    }
};

class Bytes {
public:
    void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void pad4(std::size_t rowStart) { while ((data_.size() - rowStart) % 4) u8(0); }
    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t> &data() const { return data_; }
    void append(const Bytes &o) { data_.insert(data_.end(), o.data_.begin(), o.data_.end()); }

private:
    std::vector<std::uint8_t> data_;
};

void save(const std::string &path, const std::vector<std::uint8_t> &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint32_t rowBytes(int w, int bpp) { return static_cast<std::uint32_t>((w * bpp + 31) / 32 * 4); }

// BITMAPINFOHEADER; an icon's image states twice its height (colour rows, then mask rows).
void infoHeader(Bytes &b, int w, int h, int bpp, std::uint32_t imageSize, unsigned colours) {
    b.u32(40);
    b.i32(w);
    b.i32(h);
    b.u16(1);
    b.u16(bpp);
    b.u32(0);  // BI_RGB
    b.u32(imageSize);
    b.i32(2835);  // 72 dpi
    b.i32(2835);
    b.u32(colours);
    b.u32(0);
}

void fileHeader(Bytes &b, std::uint32_t fileSize, std::uint32_t bitsOffset) {
    b.u8('B');
    b.u8('M');
    b.u32(fileSize);
    b.u32(0);
    b.u32(bitsOffset);
}

void writeBmp(const std::string &path, const Canvas<Rgb> &c, int bpp) {
    const std::uint32_t image = rowBytes(c.w, bpp) * c.h;
    Bytes b;
    fileHeader(b, 14 + 40 + image, 14 + 40);
    infoHeader(b, c.w, c.h, bpp, image, 0);
    for (int y = c.h - 1; y >= 0; --y) {
        const std::size_t start = b.size();
        for (int x = 0; x < c.w; ++x) {
            const Rgb &p = c.at(x, y);
            b.u8(p.b);
            b.u8(p.g);
            b.u8(p.r);
            if (bpp == 32) b.u8(0xFF);  // unused by BI_RGB; opaque for tools that read it
        }
        b.pad4(start);
    }
    save(path, b.data());
}

void writeBmp8(const std::string &path, const Canvas<std::uint8_t> &c, const std::vector<Rgb> &palette) {
    if (palette.size() != 256) throw std::logic_error("an 8-bit palette has 256 entries");
    const std::uint32_t image = rowBytes(c.w, 8) * c.h;
    const std::uint32_t bits = 14 + 40 + 256 * 4;
    Bytes b;
    fileHeader(b, bits + image, bits);
    infoHeader(b, c.w, c.h, 8, image, 256);
    for (const Rgb &p : palette) {
        b.u8(p.b);
        b.u8(p.g);
        b.u8(p.r);
        b.u8(0);
    }
    for (int y = c.h - 1; y >= 0; --y) {
        const std::size_t start = b.size();
        for (int x = 0; x < c.w; ++x) b.u8(c.at(x, y));
        b.pad4(start);
    }
    save(path, b.data());
}

// An icon image: 24-bit colour and its AND mask; pixels outside `opaque` show
// the desktop.
struct IconImage {
    Canvas<Rgb> colour;
    Canvas<std::uint8_t> opaque;
};

// The images of one icon file, each 24-bit with its AND mask.
void writeIco(const std::string &path, const std::vector<IconImage> &images) {
    std::vector<Bytes> bodies;
    for (const IconImage &im : images) {
        const Canvas<Rgb> &c = im.colour;
        const std::uint32_t colourBytes = rowBytes(c.w, 24) * c.h;
        const std::uint32_t maskBytes = rowBytes(c.w, 1) * c.h;
        Bytes img;
        infoHeader(img, c.w, c.h * 2, 24, colourBytes + maskBytes, 0);
        for (int y = c.h - 1; y >= 0; --y) {
            const std::size_t start = img.size();
            for (int x = 0; x < c.w; ++x) {
                // A masked-out pixel must be black, or it would be XORed onto the desktop.
                const Rgb p = im.opaque.at(x, y) ? c.at(x, y) : Rgb{0, 0, 0};
                img.u8(p.b);
                img.u8(p.g);
                img.u8(p.r);
            }
            img.pad4(start);
        }
        for (int y = c.h - 1; y >= 0; --y) {
            const std::size_t start = img.size();
            for (int x0 = 0; x0 < c.w; x0 += 8) {
                unsigned bits = 0;
                for (int i = 0; i < 8; ++i)
                    if (x0 + i < c.w && !im.opaque.at(x0 + i, y)) bits |= 0x80u >> i;
                img.u8(bits);
            }
            img.pad4(start);
        }
        bodies.push_back(img);
    }
    Bytes b;
    b.u16(0);
    b.u16(1);  // icon
    b.u16(static_cast<std::uint16_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        b.u8(images[k].colour.w);
        b.u8(images[k].colour.h);
        b.u8(0);  // no palette
        b.u8(0);
        b.u16(1);
        b.u16(24);
        b.u32(static_cast<std::uint32_t>(bodies[k].size()));
        b.u32(offset);
        offset += static_cast<std::uint32_t>(bodies[k].size());
    }
    for (const Bytes &body : bodies) b.append(body);
    save(path, b.data());
}

int lerp(int a, int b, int i, int n) { return a + i * (b - a) / n; }

Rgb lerp(Rgb a, Rgb b, int i, int n) {
    return {static_cast<std::uint8_t>(lerp(a.r, b.r, i, n)), static_cast<std::uint8_t>(lerp(a.g, b.g, i, n)),
            static_cast<std::uint8_t>(lerp(a.b, b.b, i, n))};
}

// ---- BITMAP0: the maker's logo, 170 x 50, 256 colours ----------------------

// 5 x 7 letters, only those the logo spells, a row each.
struct Letter {
    char ch;
    const char *rows[7];
};

const Letter letters[] = {
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
};

const Letter &letter(char ch) {
    for (const Letter &l : letters)
        if (l.ch == ch) return l;
    throw std::logic_error(std::string("no pixel letter for ") + ch);
}

void drawWord(Canvas<std::uint8_t> &c, const std::string &word, int left, int top, int scale, int gap,
              std::uint8_t ink) {
    int x0 = left;
    for (char ch : word) {
        const Letter &l = letter(ch);
        for (int row = 0; row < 7; ++row) {
            if (std::strlen(l.rows[row]) != 5) throw std::logic_error(std::string("malformed letter ") + ch);
            for (int col = 0; col < 5; ++col)
                if (l.rows[row][col] == '#')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) c.put(x0 + col * scale + dx, top + row * scale + dy, ink);
        }
        x0 += 5 * scale + gap;
    }
}

void makeLogo(const std::string &dir) {
    const int w = 170, h = 50;
    // Entries 0..191 are the background ramp; the rest are inks.
    const int ramp = 192;
    const std::uint8_t frame = 192, shadow = 193, face = 194, rule = 195;
    std::vector<Rgb> palette(256, Rgb{0, 0, 0});
    for (int i = 0; i < ramp; ++i) palette[i] = lerp(Rgb{96, 0, 0}, Rgb{249, 132, 15}, i, ramp - 1);
    palette[frame] = {64, 0, 0};
    palette[shadow] = {72, 8, 0};
    palette[face] = {255, 251, 240};
    palette[rule] = {255, 214, 140};

    Canvas<std::uint8_t> c(w, h, 0);
    // Diagonal ramp: dark at the bottom left, bright at the top right.
    const int span = (w - 1) * 3 + (h - 1) * 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = static_cast<std::uint8_t>(lerp(0, ramp - 1, x * 3 + (h - 1 - y) * 2, span));
    for (int x = 0; x < w; ++x) c.at(x, 0) = c.at(x, h - 1) = frame;
    for (int y = 0; y < h; ++y) c.at(0, y) = c.at(w - 1, y) = frame;

    const std::string word = "QUILLANE";
    const int scale = 3, gap = 3;
    const int textW = static_cast<int>(word.size()) * (5 * scale + gap) - gap;
    const int left = (w - textW) / 2, top = 10;
    drawWord(c, word, left + 2, top + 2, scale, gap, shadow);
    drawWord(c, word, left, top, scale, gap, face);
    for (int x = left; x < left + textW; ++x) c.at(x, top + 7 * scale + 5) = rule;
    writeBmp8(dir + "/bitmap0.bmp", c, palette);
}

// ---- BITMAP1..4: the command buttons' face, 96 x 18, 32-bit ---------------

void makeButtonFaces(const std::string &dir) {
    const int w = 96, h = 18;
    Canvas<Rgb> c(w, h, Rgb{0, 0, 0});
    // Left column exactly the first colour, right column exactly the second.
    for (int x = 0; x < w; ++x) {
        const Rgb p = lerp(Rgb{204, 2, 0}, Rgb{255, 183, 74}, x, w - 1);
        for (int y = 0; y < h; ++y) c.at(x, y) = p;
    }
    for (int n = 1; n <= 4; ++n) writeBmp(dir + "/bitmap" + std::to_string(n) + ".bmp", c, 32);
}

// ---- BITMAP5..9: the settings panel's button glyphs, 16 x 16 --------------

// '.' is the background: the red of the buttons' face, so a glyph looks right
// whether or not its top-left colour is treated as transparent.
Rgb ink(char ch) {
    switch (ch) {
    case '.': return {255, 0, 0};
    case 'k': return {0, 0, 0};
    case 'w': return {255, 255, 255};
    case 'y': return {255, 216, 48};
    case 'l': return {255, 240, 160};
    case 'o': return {200, 136, 0};
    case 'b': return {32, 80, 224};
    case 'c': return {128, 192, 255};
    case 'g': return {32, 160, 48};
    case 'd': return {16, 104, 32};
    }
    throw std::logic_error(std::string("no ink for ") + ch);
}

struct Glyph {
    int number;
    const char *rows[16];
};

// One string a row, so the source shows the picture.
const Glyph glyphs[] = {
    {5,  // icon: a smiling face, the classic desktop icon
     {"................",
      ".....kkkkkk.....",
      "...kkyyyyyykk...",
      "..kyyyyyyyyyyk..",
      ".kyyyyyyyyyyyyk.",
      ".kyyykyyyykyyyk.",
      "kyyyykyyyykyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyykyyyyyyyykyyk",
      ".kyykyyyyyykyyk.",
      ".kyyykkkkkkyyyk.",
      "..kyyyyyyyyyyk..",
      "...kkyyyyyykk...",
      ".....kkkkkk.....",
      "................"}},
    {6,  // colour behind the names: a letter on a highlighted field
     {"................",
      ".kkkkkkkkkkkkkk.",
      ".kyyyyyyyyyyyyk.",
      ".kyyyyykkyyyyyk.",
      ".kyyyyykkyyyyyk.",
      ".kyyyykkkkyyyyk.",
      ".kyyyykyykyyyyk.",
      ".kyyykkyykkyyyk.",
      ".kyyykkkkkkyyyk.",
      ".kyykkyyyykkyyk.",
      ".kyykyyyyyykyyk.",
      ".kykkyyyyyykkyk.",
      ".kyyyyyyyyyyyyk.",
      ".kkkkkkkkkkkkkk.",
      "................",
      "................"}},
    {7,  // picture: a framed landscape with sun and hills
     {"................",
      "................",
      ".kkkkkkkkkkkkkk.",
      ".kwwwwwwwwwwwwk.",
      ".kwcccccccyycwk.",
      ".kwccccccyyyywk.",
      ".kwcccccccyycwk.",
      ".kwcccgccccccwk.",
      ".kwccgggcccgcwk.",
      ".kwcgggggcgggwk.",
      ".kwggggggggggwk.",
      ".kwddddddddddwk.",
      ".kwwwwwwwwwwwwk.",
      ".kkkkkkkkkkkkkk.",
      "................",
      "................"}},
    {8,  // colour of the names: a letter over a colour bar
     {"................",
      "......kkkk......",
      "......kkkk......",
      ".....kk..kk.....",
      ".....kk..kk.....",
      "....kk....kk....",
      "....kkkkkkkk....",
      "...kkkkkkkkkk...",
      "...kk......kk...",
      "..kk........kk..",
      "................",
      "..wwwwwwwwwwww..",
      "..wbbbbbbbbbbw..",
      "..wbbbbbbbbbbw..",
      "..wwwwwwwwwwww..",
      "................"}},
    {9,  // folder
     {"................",
      "................",
      ".kkkkk..........",
      "kyyyyyk.........",
      "kyyyyyykkkkkkkk.",
      "klllllllllllllk.",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kyyyyyyyyyyyyyyk",
      "kooooooooooooook",
      "kkkkkkkkkkkkkkkk",
      "................",
      "................"}},
};

void makeGlyphs(const std::string &dir) {
    for (const Glyph &g : glyphs) {
        Canvas<Rgb> c(16, 16, ink('.'));
        for (int y = 0; y < 16; ++y) {
            if (std::strlen(g.rows[y]) != 16)
                throw std::logic_error("glyph " + std::to_string(g.number) + " row " + std::to_string(y) + " is not 16 wide");
            for (int x = 0; x < 16; ++x) c.at(x, y) = ink(g.rows[y][x]);
        }
        writeBmp(dir + "/bitmap" + std::to_string(g.number) + ".bmp", c, 24);
    }
}

// ---- ICON0: the program icon, a folder with a quill ------------------------
// Drawn at 32 x 32 and at 16 and 48 from the same shapes, scaled, so the title
// bar, the taskbar and large views need not shrink or stretch one image.

IconImage drawIcon(int n) {
    const double k = n / 32.0;
    Canvas<Rgb> c(n, n, Rgb{0, 0, 0});
    Canvas<std::uint8_t> opaque(n, n, 0);
    auto paint = [&](int x, int y, Rgb p) {
        c.put(x, y, p);
        opaque.put(x, y, 1);
    };
    // The pixels whose centres fall in a cell of the 32-pixel drawing (at
    // least one, so no line is lost at 16).
    auto from = [&](int v) { return static_cast<int>(std::ceil(v * k - 0.5)); };
    auto to = [&](int v) { return std::max(from(v), static_cast<int>(std::ceil((v + 1) * k - 0.5)) - 1); };
    auto box = [&](int x0, int y0, int x1, int y1, Rgb fill, Rgb edge) {
        const int l = from(x0), t = from(y0), r = to(x1), b = to(y1);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) paint(x, y, (x == l || x == r || y == t || y == b) ? edge : fill);
    };
    const Rgb edge{112, 64, 0}, back{224, 160, 32}, front{255, 208, 64}, lip{255, 232, 150};
    box(2, 7, 13, 11, back, edge);     // tab
    box(2, 10, 29, 29, back, edge);    // back sheet
    box(1, 14, 30, 29, front, edge);   // front sheet
    for (int x = from(2); x <= to(29); ++x) paint(x, from(15), lip);

    // The quill leans from its nib inside the folder up past the top right;
    // its strokes keep at least half a pixel of width at the small size.
    const double x0 = 8 * k, y0 = 26 * k, x1 = 29 * k, y1 = 1 * k;
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double pi = 3.14159265358979;
    const double nib = std::max(0.9 * k, 0.6), shaft = std::max(0.6 * k, 0.5), outline = std::max(0.9 * k, 0.6);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double t = ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len);
            if (t < 0 || t > 1) continue;
            const double dist = std::fabs((px - x0) * (y1 - y0) - (py - y0) * (x1 - x0)) / len;
            const double vane = t < 0.3 ? 0 : 4.2 * k * std::sin(pi * (t - 0.3) / 0.7);
            if (t < 0.12 && dist < nib)
                paint(x, y, Rgb{24, 24, 40});  // nib
            else if (dist < shaft)
                paint(x, y, Rgb{150, 110, 70});  // shaft
            else if (dist < vane - outline)
                paint(x, y, Rgb{250, 250, 244});  // vane
            else if (dist < vane)
                paint(x, y, Rgb{120, 120, 130});  // its outline
        }
    return IconImage{c, opaque};
}

void makeIcon(const std::string &dir) {
    writeIco(dir + "/icon0.ico", {drawIcon(16), drawIcon(32), drawIcon(48)});
}

// ---- texts -------------------------------------------------------------------

void crlfText(const std::string &in, const std::string &out) {
    std::ifstream f(in, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + in);
    const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> r;
    r.reserve(s.size() + s.size() / 16 + 1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '\0') throw std::runtime_error(in + ": a NUL byte would cut the text short");
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            r.push_back('\r');
            r.push_back('\n');
        } else {
            r.push_back(static_cast<std::uint8_t>(ch));
        }
    }
    r.push_back(0);
    save(out, r);
}

}  // namespace

int main(int argc, char **argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "images" && argc == 3) {
            makeLogo(argv[2]);
            makeButtonFaces(argv[2]);
            makeGlyphs(argv[2]);
            makeIcon(argv[2]);
        } else if (mode == "text" && argc == 4) {
            crlfText(argv[2], argv[3]);
        } else {
            std::fputs("usage: resgen images OUTDIR | resgen text IN OUT\n", stderr);
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "resgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
