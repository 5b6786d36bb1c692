#pragma once
// The round face of an AI persona: its face image cut to a circle, or, without an image, a disc in the
// persona's colour with the first letter of its name; a ring in that colour around either. The drawing
// is a static operation so that any canvas (the companion corner, a chat face) draws the same face.
#include <memory>
#include <string>
#include <string_view>

#include "engine/control.h"

class Canvas;
class Image;

class AiFace : public Control {
public:
    AiFace();

    const std::string& ai_id() const { return _ai_id; }
    void set_ai_id(std::string id);
    float ring = 3.0f;

    // The persona's face image, or null when the id is not in the roster, its path is empty or no image
    // could be read there. A path is looked at once: its image, or that it has none, is kept for the run.
    static const Image* texture_of(std::string_view id);
    // How many image paths have been looked at so far (the cache's size).
    static int cache_size();
    static void draw_face(Canvas& canvas, Vec2f center, float radius, std::string_view id,
                          float ring_w = 3.0f);

    bool has_point(Vec2f) const override { return false; }
    void draw(Canvas& canvas) override;

private:
    std::string _ai_id;
};
