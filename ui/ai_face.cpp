/*
 * Draws a persona's face on any canvas, from a cache shared by all callers. An id is resolved to a
 * persona, and its image path to a cache entry that holds the decoded image and, once a GL canvas
 * has drawn it, the texture. The control itself keeps only an id and a ring width and passes both
 * to the static drawing method. When there is no texture to draw, a coloured disc with a letter
 * takes its place.
 */
#include "ui/ai_face.h"

#include <cmath>
#include <map>

#include "ai/ai_players.h"
#include "engine/canvas.h"
#include "engine/core/paths.h"
#include "engine/font.h"
#include "engine/gl_canvas.h"
#include "engine/gl_texture.h"
#include "engine/image.h"
#include "engine/widgets/code_points.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {

struct FaceEntry {
    std::unique_ptr<Image> image;        // null: no image at this path
    std::unique_ptr<GlTexture> texture;  // made on the first draw on a GL canvas
    // Set after one failed upload, so later draws go straight to the disc and do not try again
    // every frame.
    bool texture_failed = false;
};

// Path -> entry; entries stay for the life of the program (main thread only).
std::map<std::string, FaceEntry>& cache() {
    static std::map<std::string, FaceEntry> c;
    return c;
}

// Null for an unknown persona or one without a face path. Entries are keyed by path, so personas
// with the same image share one.
FaceEntry* entry_of(std::string_view id) {
    const AiPersona p = AiPlayers::get_by_id(id);
    if (p.empty() || p.face.empty()) return nullptr;
    auto& c = cache();
    auto it = c.find(p.face);
    if (it == c.end()) {
        FaceEntry e;
        const std::string path = Paths::app_file(p.face);
        if (Paths::exists(path)) {
            Image img = Image::load(path);
            if (!img.empty()) e.image = std::make_unique<Image>(std::move(img));
        }
        // Stored even when no image was found, which spares the disk on later calls. Map nodes do
        // not move on insertion, so pointers handed out earlier stay valid.
        it = c.emplace(p.face, std::move(e)).first;
    }
    return &it->second;
}

}  // namespace

AiFace::AiFace() : Control("AiFace") { set_mouse_filter(MouseFilter::IGNORE); }

void AiFace::set_ai_id(std::string id) {
    if (id == _ai_id) return;
    _ai_id = std::move(id);
    queue_redraw();
}

const Image* AiFace::texture_of(std::string_view id) {
    FaceEntry* e = entry_of(id);
    return e ? e->image.get() : nullptr;
}

int AiFace::cache_size() { return static_cast<int>(cache().size()); }

void AiFace::draw_face(Canvas& canvas, Vec2f c, float r, std::string_view id, float ring_w) {
    const Color col = AppColors::ai(id);
    FaceEntry* e = entry_of(id);
    const Texture2D* tex = nullptr;
    // The texture needs a GL canvas; on any other kind the disc is drawn even if the image was
    // loaded.
    if (e && e->image && !e->texture_failed && dynamic_cast<GlCanvas*>(&canvas)) {
        if (!e->texture) {
            auto t = std::make_unique<GlTexture>();
            if (t->create_from_image(*e->image)) {
                t->set_filter(true);
                e->texture = std::move(t);
            } else {
                e->texture_failed = true;
            }
        }
        tex = e->texture.get();
    }
    if (tex) {
        std::vector<Vec2f> pts, uvs;
        pts.reserve(48);
        uvs.reserve(48);
        // Cuts the image to a 48-sided polygon, one corner every 7.5 degrees. The texture
        // coordinates run round the circle inscribed in the image: i = 0 gives (1, 0.5), the
        // middle of the right edge.
        for (int i = 0; i < 48; ++i) {
            const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / 48.0f;
            pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
            uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        canvas.draw_textured_polygon(tex, pts, uvs);
    } else {
        canvas.draw_circle(c, r, col);
        const std::string name = AiPlayers::name_of(id);
        const std::string letter = CodePoints::head(name, 1);
        if (auto f = AppFonts::title(); f && !letter.empty()) {
            // The letter scales with the disc: r = 40 gives size 38, drawn at a y 13.68 below the
            // centre.
            const float fs = std::floor(r * 0.95f);
            const float w = f->measure(letter, fs);
            canvas.draw_text(*f, {c.x - w / 2.0f, c.y + 0.36f * fs}, letter, fs, AppColors::BG);
        }
    }
    if (ring_w > 0)
        canvas.draw_arc(c, r + ring_w / 2.0f, 0.0f, 2.0f * static_cast<float>(M_PI), col, ring_w, true);
}

void AiFace::draw(Canvas& canvas) {
    const Vec2f s = size();
    // Leaves room for the ring, which lies outside the radius: a 60 x 80 control with ring 3 gets
    // r = 27, and the ring ends at 30, the edge of the shorter side.
    const float r = std::min(s.x, s.y) / 2.0f - ring;
    draw_face(canvas, {s.x / 2.0f, s.y / 2.0f}, r, _ai_id, ring);
}
