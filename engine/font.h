#pragma once
// Text on FreeType, without any GL: a Font is a chain of faces (the first face that has a code point
// draws it), with metrics, measuring, cutting with "…" and line wrapping. Glyphs are rasterised on demand
// (a GL glyph atlas caches them; engine/gl_glyph_atlas.h). U+2060 (word joiner) has no width, is never
// drawn and forbids a line break at its place. Sizes are em sizes in whatever unit the caller uses (canvas
// units when drawing).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FontFaceData;  // one FreeType face (font.cpp)

// One rasterised glyph. Alpha coverage for outline fonts, RGBA (premultiplied) for colour emoji.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;  // pen to the bitmap's top-left corner, pixels (top is upwards)
    bool color = false;
    float scale = 1;  // bitmap-strike fonts (emoji) are rasterised at their strike size: draw at this scale
    std::vector<std::uint8_t> pixels;  // width*height (alpha) or width*height*4 (RGBA)
};

// One glyph placed on a line.
struct PlacedGlyph {
    int face = -1;            // index in the chain; -1: no face has it (drawn as nothing, counted missing)
    std::uint32_t glyph = 0;  // glyph index in that face
    char32_t cp = 0;
    float x = 0;  // pen position from the line start
    float advance = 0;
};

struct FontMetrics {
    float ascent = 0;       // above the baseline, positive
    float descent = 0;      // below the baseline, positive
    float line_height = 0;  // baseline to baseline
};

class Font {
public:
    // A chain from font files; files that cannot be opened are skipped with one line on stdout.
    // Returns null when no file could be opened.
    static std::shared_ptr<Font> load(const std::vector<std::string>& paths, std::string name = "");
    // The primary face followed by the standard fallbacks (DejaVu Sans, Noto Color Emoji). When the
    // primary is missing one line is printed and the chain starts at the next font that exists.
    static std::shared_ptr<Font> with_fallbacks(const std::string& primary_path, std::string name = "");
    // The first path that exists for a family (fontconfig match on the family, else known Debian paths),
    // or "" (with one line printed) when none is found. style e.g. "Regular", "Bold", "ExtraBold".
    static std::string find(const std::string& family, const std::string& style = "Regular");
    // Known Debian paths of the standard chain.
    static const char* const NANUM_GOTHIC;
    static const char* const DEJAVU_SANS;
    static const char* const NOTO_EMOJI;
    // A process-wide default chain (Nanum Gothic -> DejaVu Sans -> Noto Color Emoji), loaded once.
    static std::shared_ptr<Font> default_font();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return _name; }
    int face_count() const;
    std::string face_path(int i) const;
    // A stable number per Font object (atlas keys).
    std::uint32_t id() const { return _id; }

    // Metrics of the primary face at an em size.
    FontMetrics metrics(float size) const;
    float ascent(float size) const { return metrics(size).ascent; }
    float descent(float size) const { return metrics(size).descent; }
    float line_height(float size) const { return metrics(size).line_height; }

    // The chain index that draws a code point, -1 when none has it.
    int face_for(char32_t cp) const;
    bool has_glyph(char32_t cp) const { return face_for(cp) >= 0; }
    // Code points of text that no face in the chain can draw (U+2060 and controls are not counted).
    std::vector<char32_t> missing(std::string_view text) const;

    // Lays out one line: glyph per drawable code point, kerning applied within a face.
    std::vector<PlacedGlyph> layout(std::string_view text, float size) const;
    float measure(std::string_view text, float size) const;
    // text, or the longest prefix (by code point) that fits with "…" appended, at most max_width wide.
    // A text that fits is returned unchanged; when even "…" alone does not fit, "…" is returned.
    std::string cut(std::string_view text, float size, float max_width) const;
    // Lines of at most max_width: breaks at spaces and at '\n' (an empty text gives no lines); a single word
    // wider than the line is broken between code points, preferring places not joined by U+2060, so
    // nothing overflows. Spaces at a break are dropped. Joiners stay in the lines (they are invisible).
    std::vector<std::string> wrap(std::string_view text, float size, float max_width) const;

    // Rasterises one glyph of a face at a pixel em size (the GL canvas multiplies the canvas size by its
    // scale). Returns false when the face or glyph cannot be loaded (out stays empty).
    bool rasterize(int face, std::uint32_t glyph, float pixel_size, GlyphBitmap& out) const;

private:
    Font() = default;
    std::string _name;
    std::vector<std::unique_ptr<FontFaceData>> _faces;
    std::uint32_t _id = 0;
    float _advance(int face, std::uint32_t glyph, float size) const;
    float _kerning(int face, std::uint32_t left, std::uint32_t right, float size) const;
};

// UTF-8 helpers used by text code.
namespace Utf8 {
// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string decode(std::string_view s);
std::string encode(char32_t cp);
std::string encode(const std::u32string& s);
constexpr char32_t WORD_JOINER = 0x2060;
constexpr char32_t ELLIPSIS = 0x2026;
}  // namespace Utf8
