/*
 * Builds default parameters around a cloth; a later override change leaves them untouched.
 */
#include "physics/physics_params.h"

PhysicsParams PhysicsParams::with_cloth(const ClothParams& cloth) {
    PhysicsParams p;
    p.cloth = cloth;
    double e = override_e_cushion.load(std::memory_order_relaxed);
    if (e > 0.0) p.e_cushion = e;
    return p;
}
