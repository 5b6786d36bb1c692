/*
 * Passes the device query straight on to the platform layer.
 */
#include "ui/device.h"

#include "engine/platform.h"

bool Device::is_mobile() { return Platform::is_mobile(); }
