/*
 * Installs a factory that builds the scripted run with the mode from the arguments, and sets the
 * flag that switches it on.
 */
#include "selfcheck/self_check.h"

#include <memory>
#include <string>

#include "game/screen_hooks.h"
#include "selfcheck/auto_play.h"

void self_check_register(const Args& user_args) {
    const std::string mode = user_args.get("autoplay", "1");
    ScreenHooks::make_self_check() = [mode] {
        std::unique_ptr<AutoPlay> run = AutoPlayRun::create();
        run->mode = mode;
        return run;
    };
    ScreenHooks::self_check() = user_args.has("autoplay");
}
