#pragma once
// Registers the scripted self-check run with the game screen. Under the user argument "autoplay" (its
// value is the run's mode, "1" when it has none) the run is switched on before the game screen starts.
#include "engine/core/args.h"

void self_check_register(const Args& user_args);
