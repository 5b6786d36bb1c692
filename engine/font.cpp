/*
 * Finds font files, opens them with FreeType and turns UTF-8 text into placed glyphs, widths,
 * wrapped lines and bitmaps. A Font holds its faces in order of preference and a character takes
 * the first face that has it, so the order of the paths given to load decides the look. Missing
 * fonts are reported on standard output and skipped, not thrown. Even const methods write to the
 * faces, which cache advances and hold one current size, so calls on one Font must not overlap
 * between threads.
 */
#include "engine/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

const char* const Font::NANUM_GOTHIC = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const char* const Font::DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const Font::NOTO_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

namespace {
// FreeType is started on the first call and shared by all fonts. A failure is remembered as null
// too, so the message is printed once and each later load gives up at once.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::printf("[글꼴] FreeType를 시작할 수 없어요: 글자를 그리지 않고 계속해요\n");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

// Atomic, so fonts loaded on different threads still get different ids; the first id is 1.
std::atomic<std::uint32_t> g_next_font_id{1};

// fontconfig is started on first lookup and shut down at exit, so its configuration does not show up as a
// leak in sanitizer runs.
bool fc_ready() {
    struct Holder {
        bool ok = FcInit() != 0;
        ~Holder() {
            if (ok) FcFini();
        }
    };
    static Holder h;
    return h.ok;
}

// Code points that take no room and are never drawn.
bool invisible(char32_t cp) {
    return cp == Utf8::WORD_JOINER || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           cp == 0xFEFF || cp < 0x20 || cp == 0x7F || (cp >= 0x2061 && cp <= 0x2064);
}

bool is_space(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0x00A0; }
// 0x00A0 is a no-break space: it takes room like a space but is never a break opportunity.
bool breaks_at(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

struct KnownFont {
    const char* family;
    const char* style;
    const char* path;
};
// Row order matters when no style is asked for: find takes the first row of the family whose file
// exists, so Regular stands before the bolder styles.
const KnownFont KNOWN[] = {
    {"NanumGothic", "Regular", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"},
    {"NanumGothic", "Bold", "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"},
    {"NanumGothic", "ExtraBold", "/usr/share/fonts/truetype/nanum/NanumGothicExtraBold.ttf"},
    {"NanumBarunGothic", "Regular", "/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf"},
    {"NanumBarunGothic", "Bold", "/usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf"},
    {"NanumSquare", "Regular", "/usr/share/fonts/truetype/nanum/NanumSquareR.ttf"},
    {"NanumSquare", "Bold", "/usr/share/fonts/truetype/nanum/NanumSquareB.ttf"},
    {"NanumSquareRound", "Regular", "/usr/share/fonts/truetype/nanum/NanumSquareRoundR.ttf"},
    {"NanumSquareRound", "Bold", "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf"},
    {"NanumGothicCoding", "Regular", "/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf"},
    {"DejaVu Sans", "Regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DejaVu Sans", "Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", "Regular", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
    {"Noto Color Emoji", "Regular", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
};

// Makes names comparable whatever their case and spacing: "DejaVu Sans" and "dejavusans" both
// become "dejavusans". The cast is needed because tolower is undefined for negative char values,
// which the bytes of a Korean name may be.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}
}  // namespace

// One opened font file. It owns the FreeType face and releases it when destroyed, so it is handled
// by pointer: a copy would release the same face twice.
struct FontFaceData {
    std::string path;
    FT_Face face = nullptr;
    bool scalable = true;
    bool color = false;
    int strike = -1;        // bitmap strike index for non-scalable faces
    float strike_ppem = 0;  // its pixel size
    float units_per_em = 1;
    float cur_px = -1;                                // size currently set on the face
    std::unordered_map<std::uint32_t, float> adv_em;  // advance per glyph, in em
    ~FontFaceData() {
        if (face) FT_Done_Face(face);
    }
    // Makes px the face's current size, skipping the FreeType call when it already is. A bitmap
    // face ignores px and stays at its strike; rasterize reports the difference as a scale.
    bool set_px(float px) {
        if (!scalable) {
            if (cur_px != strike_ppem) {
                if (FT_Select_Size(face, strike) != 0) return false;
                cur_px = strike_ppem;
            }
            return true;
        }
        if (px == cur_px) return true;
        // FreeType takes whole pixels here, at least 1: 12.4 sets 12 and 0.3 sets 1.
        FT_UInt p = static_cast<FT_UInt>(std::max(1.0f, std::round(px)));
        if (FT_Set_Pixel_Sizes(face, 0, p) != 0) return false;
        // The size asked for is kept, not the rounded one, so asking for 12.4 again matches
        // exactly and costs nothing.
        cur_px = px;
        return true;
    }
};

// ---- UTF-8 ----

std::u32string Utf8::decode(std::string_view s) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is always enough room.
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    // Checks the bounds as well as the bit pattern, so a sequence cut off by the end of the text
    // falls through to the replacement character instead of reading past it.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int len;
        // The lead byte gives the length and the top bits, each later byte adds six. EA B0 80
        // gives 0xA000 + 0xC00 + 0 = 0xAC00.
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0 && cont(i + 1)) cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2))
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
        else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3))
            cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F),
            len = 4;
        else cp = 0xFFFD, len = 1;
        // Overlong forms, surrogates and out-of-range values are invalid too.
        if ((len == 2 && cp < 0x80) || (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            cp = 0xFFFD;
        out.push_back(cp);
        // A broken sequence moves on by one byte only, so a good character right after it is still
        // found. A complete but forbidden one, such as C0 80, is passed over whole and gives a
        // single replacement.
        i += len;
    }
    return out;
}

// The reverse of decode, choosing the shortest form by range: 0xAC00 becomes EA B0 80. The value
// is not checked, so it should be a real code point, as the results of decode are.
std::string Utf8::encode(char32_t cp) {
    std::string o;
    if (cp < 0x80) o += static_cast<char>(cp);
    else if (cp < 0x800) {
        o += static_cast<char>(0xC0 | (cp >> 6));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        o += static_cast<char>(0xE0 | (cp >> 12));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (cp >> 18));
        o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

std::string Utf8::encode(const std::u32string& s) {
    std::string o;
    o.reserve(s.size());
    for (char32_t c : s) o += encode(c);
    return o;
}

// ---- finding and loading ----

std::string Font::find(const std::string& family, const std::string& style) {
    // fontconfig first; it answers with a substitute when the family is missing, so the family is checked.
    if (fc_ready()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (!style.empty())
            FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
        // Both substitutions have to come before the match, which works on a pattern with the
        // configuration's rules and defaults filled in.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* m = FcFontMatch(nullptr, pat, &res);
        std::string path;
        if (m) {
            FcChar8* file = nullptr;
            FcChar8* fam = nullptr;
            bool same = false;
            // A font can carry several family names, for example one per language, so any of them
            // may match.
            for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
                if (lower(reinterpret_cast<char*>(fam)) == lower(family)) same = true;
            if (same && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
                path = reinterpret_cast<char*>(file);
            // fam and file point into this pattern, so path had to take its copy before this line.
            FcPatternDestroy(m);
        }
        FcPatternDestroy(pat);
        if (!path.empty() && std::filesystem::exists(path)) {
            // fontconfig may pick a different weight of the family; a known exact file wins.
            for (auto& k : KNOWN)
                if (lower(k.family) == lower(family) && lower(k.style) == lower(style) &&
                    std::filesystem::exists(k.path))
                    return k.path;
            return path;
        }
    }
    // Reached when fontconfig is unavailable, offered another family or named a file that does not
    // exist. An empty style accepts any row of the family.
    for (auto& k : KNOWN)
        if (lower(k.family) == lower(family) && (style.empty() || lower(k.style) == lower(style)) &&
            std::filesystem::exists(k.path))
            return k.path;
    std::printf("[글꼴] 글꼴을 찾을 수 없어요: %s %s\n", family.c_str(), style.c_str());
    return "";
}

std::shared_ptr<Font> Font::load(const std::vector<std::string>& paths, std::string name) {
    FT_Library lib = ft_library();
    if (!lib) return nullptr;
    std::shared_ptr<Font> f(new Font());
    f->_name = std::move(name);
    f->_id = g_next_font_id++;
    for (auto& p : paths) {
        // find answers with an empty string when it has nothing, so such entries are passed over
        // without a message.
        if (p.empty()) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(lib, p.c_str(), 0, &face) != 0) {
            std::printf("[글꼴] 글꼴 파일을 열 수 없어요: %s (다음 글꼴로 계속)\n", p.c_str());
            continue;
        }
        auto d = std::make_unique<FontFaceData>();
        d->path = p;
        // From here d owns the face, so each "continue" below also closes it.
        d->face = face;
        d->scalable = FT_IS_SCALABLE(face);
        d->color = FT_HAS_COLOR(face);
        // Advances and metrics are divided by this, and a face without outlines may report 0.
        d->units_per_em = face->units_per_EM > 0 ? face->units_per_EM : 1;
        if (!d->scalable) {
            if (face->num_fixed_sizes <= 0) {
                std::printf("[글꼴] 크기를 고를 수 없는 글꼴이에요: %s\n", p.c_str());
                continue;
            }
            // The largest strike gives the best quality when scaled down.
            int best = 0;
            // y_ppem is compared in its raw 1/64 pixel units, which is enough to find the largest.
            for (int i = 1; i < face->num_fixed_sizes; ++i)
                if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
            d->strike = best;
            // FreeType gives this in 1/64 pixel: 6400 means 100 pixels.
            d->strike_ppem = face->available_sizes[best].y_ppem / 64.0f;
            if (d->strike_ppem <= 0) d->strike_ppem = face->available_sizes[best].height;
            if (FT_Select_Size(face, best) != 0) continue;
            // Records that the strike is already selected, so set_px does not select it again.
            d->cur_px = d->strike_ppem;
        }
        f->_faces.push_back(std::move(d));
    }
    // Answering null here means that a font returned by load has at least one face.
    if (f->_faces.empty()) {
        std::printf("[글꼴] 쓸 수 있는 글꼴이 없어요: 글자 없이 계속해요\n");
        return nullptr;
    }
    return f;
}

std::shared_ptr<Font> Font::with_fallbacks(const std::string& primary_path, std::string name) {
    std::vector<std::string> paths;
    if (!primary_path.empty() && std::filesystem::exists(primary_path)) paths.push_back(primary_path);
    else std::printf("[글꼴] 글꼴 파일이 없어요: %s (다음 글꼴로 계속)\n", primary_path.c_str());
    for (auto& [fam, path] : {std::pair<const char*, const char*>{"DejaVu Sans", DEJAVU_SANS},
                              std::pair<const char*, const char*>{"Noto Color Emoji", NOTO_EMOJI}}) {
        // The usual location is tried first, which avoids a fontconfig lookup where the file is in
        // place.
        std::string p = std::filesystem::exists(path) ? std::string(path) : find(fam, "Regular");
        // A fallback may be the primary font itself; opening it twice would add a face that never
        // gets chosen.
        if (!p.empty() && std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
    }
    return load(paths, std::move(name));
}

std::shared_ptr<Font> Font::default_font() {
    // Built on the first call and then shared by all callers. A null result is kept as well and
    // not tried again.
    static std::shared_ptr<Font> f = [] {
        std::string p =
            std::filesystem::exists(NANUM_GOTHIC) ? std::string(NANUM_GOTHIC) : find("NanumGothic");
        // If nothing was found, the usual path is passed on all the same: with_fallbacks then
        // names it as missing and still loads the other fonts.
        return with_fallbacks(p.empty() ? std::string(NANUM_GOTHIC) : p, "default");
    }();
    return f;
}

// Defaulted at a point where FontFaceData is a complete type, which deleting the faces requires.
Font::~Font() = default;

int Font::face_count() const { return static_cast<int>(_faces.size()); }

std::string Font::face_path(int i) const {
    if (i < 0 || i >= face_count()) return "";
    return _faces[i]->path;
}

// ---- metrics and layout ----

FontMetrics Font::metrics(float size) const {
    FontMetrics m;
    if (_faces.empty()) {
        // Without a face, plain proportions of the size keep a layout usable: size 20 gives 16
        // above the baseline, 4 below and a line height of 24.
        m.ascent = size * 0.8f, m.descent = size * 0.2f, m.line_height = size * 1.2f;
        return m;
    }
    // Only the first face counts, so lines keep the same height even when some characters come
    // from a fallback.
    FT_Face f = _faces[0]->face;
    float upm = _faces[0]->units_per_em;
    if (_faces[0]->scalable) {
        m.ascent = f->ascender / upm * size;
        // FreeType's descender is negative below the baseline and is turned positive here: -250 of
        // 1000 units at size 20 gives 5.
        m.descent = -f->descender / upm * size;
        // Some fonts state a height smaller than their ascent and descent together; the larger
        // value keeps lines from overlapping.
        m.line_height = std::max(f->height / upm * size, m.ascent + m.descent);
    } else {
        // Strike metrics are in 1/64 pixel at the strike's own size, so they are scaled down: size
        // 20 on a strike of 100 uses 0.2.
        float k = size / _faces[0]->strike_ppem;
        m.ascent = f->size->metrics.ascender / 64.0f * k;
        m.descent = -f->size->metrics.descender / 64.0f * k;
        m.line_height = f->size->metrics.height / 64.0f * k;
    }
    return m;
}

// Glyph index 0 is FreeType's answer for "not in this font". The first face that has the character
// wins, and -1 means that none does.
int Font::face_for(char32_t cp) const {
    for (int i = 0; i < face_count(); ++i)
        if (FT_Get_Char_Index(_faces[i]->face, cp) != 0) return i;
    return -1;
}

std::vector<char32_t> Font::missing(std::string_view text) const {
    std::vector<char32_t> out;
    for (char32_t cp : Utf8::decode(text)) {
        if (invisible(cp) || cp == '\n' || cp == '\r' || is_space(cp)) continue;
        // Each missing character is listed once, in order of first appearance.
        if (face_for(cp) < 0 && std::find(out.begin(), out.end(), cp) == out.end()) out.push_back(cp);
    }
    return out;
}

float Font::_advance(int fi, std::uint32_t glyph, float size) const {
    FontFaceData& d = *_faces[fi];
    auto it = d.adv_em.find(glyph);
    // Advances are cached relative to the em, so one entry serves all sizes: 600 of 1000 units is
    // 0.6, which is 12 at size 20.
    if (it != d.adv_em.end()) return it->second * size;
    float em = 0;
    if (d.scalable) {
        FT_Fixed adv = 0;
        // Unscaled advances come in font units and do not depend on the size currently set on the
        // face.
        if (FT_Get_Advance(d.face, glyph, FT_LOAD_NO_SCALE, &adv) == 0) em = adv / d.units_per_em;
    } else if (d.set_px(d.strike_ppem) && FT_Load_Glyph(d.face, glyph, FT_LOAD_COLOR) == 0) {
        em = d.face->glyph->advance.x / 64.0f / d.strike_ppem;
    }
    // A failed lookup is stored as 0 too, so it is not repeated for each use of the glyph.
    d.adv_em.emplace(glyph, em);
    return em * size;
}

// Both glyph numbers must belong to face fi. The result is usually negative and pulls the pair
// together: -50 of 1000 units at size 20 moves it by -1. Bitmap faces and fonts without a kerning
// table give 0.
float Font::_kerning(int fi, std::uint32_t left, std::uint32_t right, float size) const {
    FontFaceData& d = *_faces[fi];
    if (!d.scalable || !FT_HAS_KERNING(d.face)) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(d.face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return k.x / d.units_per_em * size;
}

std::vector<PlacedGlyph> Font::layout(std::string_view text, float size) const {
    std::vector<PlacedGlyph> out;
    std::u32string cps = Utf8::decode(text);
    out.reserve(cps.size());
    float x = 0;
    int prev_face = -1;
    std::uint32_t prev_glyph = 0;
    for (char32_t cp : cps) {
        // Skipped characters leave prev_glyph alone, so the letters on both sides of a word joiner
        // are still kerned as neighbours.
        if (invisible(cp) || cp == '\n' || cp == '\r') continue;
        // These spaces use the glyph of the plain space, as a font may have none for them.
        char32_t look = (cp == '\t' || cp == 0x3000 || cp == 0x00A0) ? U' ' : cp;
        PlacedGlyph g;
        g.cp = cp;
        g.face = face_for(look);
        if (g.face >= 0) {
            g.glyph = FT_Get_Char_Index(_faces[g.face]->face, look);
            // Glyph numbers mean something only within their own face, so there is no kerning
            // where the text changes from one face to another.
            if (g.face == prev_face) x += _kerning(g.face, prev_glyph, g.glyph, size);
            g.advance = _advance(g.face, g.glyph, size);
            // The ideographic space is as wide as two plain ones.
            if (cp == 0x3000) g.advance *= 2;
        } else {
            g.advance = size * 0.5f;  // room for the missing glyph, which is not drawn
        }
        g.x = x;
        x += g.advance;
        prev_face = g.face;
        prev_glyph = g.glyph;
        out.push_back(g);
    }
    return out;
}

float Font::measure(std::string_view text, float size) const {
    auto gl = layout(text, size);
    if (gl.empty()) return 0;
    // The last glyph's position already holds all earlier advances and kerning. Line ends take no
    // width, so text with several lines is measured as if it were one.
    return gl.back().x + gl.back().advance;
}

std::string Font::cut(std::string_view text, float size, float max_width) const {
    if (measure(text, size) <= max_width) return std::string(text);
    const std::string ell = Utf8::encode(Utf8::ELLIPSIS);
    float ew = measure(ell, size);
    // When not even the ellipsis fits, it is returned alone and may be wider than max_width.
    if (ew > max_width) return ell;
    std::u32string cps = Utf8::decode(text);
    // Advance per code point (invisible ones 0), summed as the line would be laid out.
    std::string prefix;
    std::u32string best;
    size_t lo = 0, hi = cps.size();
    // Binary search on the prefix length: widths grow with length.
    while (lo < hi) {
        // Rounding up is needed: with lo = 0 and hi = 1, rounding down would try 0 for ever. A
        // prefix of lo characters always fits together with the ellipsis. With ten characters and
        // an ellipsis of 10 pixels each and a limit of 50, the search tries 5, 2, 3, 4 and keeps
        // 4.
        size_t mid = (lo + hi + 1) / 2;
        if (measure(Utf8::encode(cps.substr(0, mid)), size) + ew <= max_width) lo = mid;
        else hi = mid - 1;
    }
    // Spaces and joiners at the end of the prefix are then dropped, so that the ellipsis follows
    // directly on the last visible character.
    best = cps.substr(0, lo);
    while (!best.empty() && (is_space(best.back()) || best.back() == Utf8::WORD_JOINER)) best.pop_back();
    return Utf8::encode(best) + ell;
}

std::vector<std::string> Font::wrap(std::string_view text, float size, float max_width) const {
    std::vector<std::string> lines;
    // Empty text gives no lines at all, whereas a lone newline gives two empty ones.
    if (text.empty()) return lines;
    std::u32string cps = Utf8::decode(text);
    // Width of each code point in the line (kerning across pairs is small and ignored here).
    std::vector<float> adv(cps.size(), 0);
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t cp = cps[i];
        if (invisible(cp) || cp == '\n' || cp == '\r') continue;
        char32_t look = (cp == '\t' || cp == 0x3000 || cp == 0x00A0) ? U' ' : cp;
        int f = face_for(look);
        adv[i] = f >= 0 ? _advance(f, FT_Get_Char_Index(_faces[f]->face, look), size) : size * 0.5f;
        if (cp == 0x3000) adv[i] *= 2;
    }
    auto width = [&](size_t a, size_t b) {
        float w = 0;
        for (size_t i = a; i < b; ++i) w += adv[i];
        return w;
    };
    // Trims with breaks_at and not is_space, so a no-break space at the end of a line is kept.
    auto emit = [&](size_t a, size_t b) {
        while (b > a && breaks_at(cps[b - 1])) --b;  // spaces at a break are dropped
        lines.push_back(Utf8::encode(cps.substr(a, b - a)));
    };
    size_t para = 0;
    while (para <= cps.size()) {
        size_t end = cps.find(U'\n', para);
        if (end == std::u32string::npos) end = cps.size();
        size_t pend = end;
        // Drops the carriage return of a "\r\n" line end.
        if (pend > para && cps[pend - 1] == U'\r') --pend;
        // One paragraph [para, pend): greedy by words.
        size_t line_start = para;
        size_t i = para;
        float line_w = 0;
        bool line_empty = true;
        if (para == pend) lines.push_back("");
        while (i < pend) {
            // Each round takes the spaces [i, sp) and the word [sp, we) after them; either may be
            // empty at the ends of a paragraph.
            size_t sp = i;
            while (sp < pend && breaks_at(cps[sp])) ++sp;
            size_t we = sp;
            while (we < pend && !breaks_at(cps[we])) ++we;
            float sw = width(i, sp), ww = width(sp, we);
            if (line_empty) {
                // Leading spaces of a line (other than the paragraph's first) are dropped.
                if (line_start != para) {
                    line_start = sp;
                    sw = 0;
                }
                line_w = sw;
            }
            // A line that is exactly full still fits. With 10 pixels per character and a limit of
            // 50, "aaa bb cc" reaches 60 at "bb", so "aaa" is emitted; "bb cc" then makes exactly
            // 50 and stays together.
            if (!line_empty && line_w + sw + ww > max_width) {
                emit(line_start, i);
                line_start = sp;
                line_w = 0;
                line_empty = true;
                sw = 0;
            }
            if (line_empty && line_w + ww > max_width && we > sp) {
                // A word longer than the line: break it, preferring places not joined by U+2060.
                size_t a = sp;
                float base = line_w;
                while (a < we) {
                    size_t k = a;
                    float w = base;
                    // last_ok is the furthest break that touches no joiner, last_any the furthest
                    // break of any kind.
                    size_t last_ok = a, last_any = a;
                    while (k < we && w + adv[k] <= max_width) {
                        w += adv[k];
                        ++k;
                        bool joined =
                            (k < we && cps[k] == Utf8::WORD_JOINER) || cps[k - 1] == Utf8::WORD_JOINER;
                        if (!joined) last_ok = k;
                        last_any = k;
                    }
                    if (k >= we) {
                        // The rest fits on this line.
                        line_w = w;
                        line_empty = false;
                        break;
                    }
                    // Falls back from an allowed break to a joined one, and then to a single
                    // character. The last step makes the loop advance even when max_width is
                    // narrower than one character.
                    size_t cutp = last_ok > a ? last_ok : (last_any > a ? last_any : a + 1);
                    // A joiner right after the break point goes with the earlier part.
                    while (cutp < we && cps[cutp] == Utf8::WORD_JOINER) ++cutp;
                    emit(line_start, cutp);
                    line_start = a = cutp;
                    // Only the first piece can follow leading spaces, so later pieces start at
                    // width 0. What remains of the word at the end stays in line_w, and the next
                    // word may still join it.
                    base = 0;
                }
                i = we;
                continue;
            }
            line_w += sw + ww;
            line_empty = false;
            i = we;
        }
        // Emits what the loop left pending. A paragraph made only of spaces also ends here and
        // becomes an empty line, since emit trims them all.
        if (!line_empty || (line_start < pend && para != pend)) emit(line_start, pend);
        if (end >= cps.size()) break;
        para = end + 1;
        // Text that ends in a newline gets a last empty line: "a\n" gives "a" and "". Stopping
        // here keeps the next round from adding it again.
        if (para == cps.size()) {
            lines.push_back("");
            break;
        }
    }
    return lines;
}

// ---- rasterising ----

bool Font::rasterize(int fi, std::uint32_t glyph, float px, GlyphBitmap& out) const {
    // Cleared first, so nothing of an earlier glyph is left in a reused object.
    out = GlyphBitmap{};
    if (fi < 0 || fi >= face_count() || px <= 0) return false;
    FontFaceData& d = *_faces[fi];
    // The face holds only one size at a time and other calls may have changed it, so it is set
    // before each load.
    if (!d.set_px(px)) return false;
    FT_Int32 flags = d.color ? FT_LOAD_COLOR : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(d.face, glyph, flags) != 0) return false;
    FT_GlyphSlot s = d.face->glyph;
    // Outlines still have to be drawn into a bitmap; glyphs from a strike arrive as one already.
    if (s->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = s->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = s->bitmap_left;
    out.top = s->bitmap_top;
    // A bitmap glyph comes at its strike's size and the caller has to shrink it: px 20 on a strike
    // of 100 gives 0.2. Width, height, left and top are in the bitmap's own pixels, so they need
    // the same scale.
    out.scale = d.scalable ? 1.0f : px / d.strike_ppem;
    if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
        out.color = true;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
        for (int y = 0; y < out.height; ++y) {
            // Rows are pitch bytes apart, which can be more than their pixels take up.
            const unsigned char* row = bm.buffer + y * bm.pitch;
            for (int x = 0; x < out.width; ++x) {
                std::uint8_t* o = &out.pixels[(static_cast<size_t>(y) * out.width + x) * 4];
                // Swaps FreeType's blue, green, red, alpha into red, green, blue, alpha.
                o[0] = row[x * 4 + 2], o[1] = row[x * 4 + 1], o[2] = row[x * 4 + 0], o[3] = row[x * 4 + 3];
            }
        }
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        // Copied row by row, because the source rows may be padded while out.pixels has no gaps.
        for (int y = 0; y < out.height; ++y)
            std::copy(bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + out.width,
                      out.pixels.begin() + static_cast<size_t>(y) * out.width);
    } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        // Eight pixels share a byte, the leftmost in the highest bit: x = 10 reads byte 1 with the
        // mask 0x80 >> 2 = 0x20. Each bit becomes 255 or 0, so the result has the same form as a
        // grey bitmap.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels[static_cast<size_t>(y) * out.width + x] =
                    (bm.buffer[y * bm.pitch + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    } else {
        // Other pixel modes, such as the subpixel ones, are not converted.
        return false;
    }
    return true;
}
