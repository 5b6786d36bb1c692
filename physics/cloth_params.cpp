/*
 * Builds the cloth presets whose friction values set how long each BallPhys phase lasts: a 1 m/s
 * roll takes about 10.2 s on normal, 7.3 s on slow.
 */
#include "physics/cloth_params.h"

ClothParams ClothParams::make(const std::string& name, double slide, double roll, double spin, double ball) {
    ClothParams c;
    c.name = name;
    c.mu_slide = slide;
    c.mu_roll = roll;
    c.spin_decel = spin;
    c.mu_ball = ball;
    return c;
}

ClothParams ClothParams::fast() { return make("fast", 0.18, 0.0046, 8.0, 0.055); }
ClothParams ClothParams::normal() { return make("normal", 0.2, 0.01, 10.0, 0.06); }
ClothParams ClothParams::slow() { return make("slow", 0.24, 0.014, 12.0, 0.07); }
