#pragma once
// The widget theme of the UI kit: the palette, the theme fonts and the gem buttons. The game and the
// gallery install it as the global theme so every widget takes this look.
#include <memory>

#include "engine/widgets/widget_theme.h"

struct UiTheme {
    // A new theme with the kit's look.
    static std::shared_ptr<WidgetTheme> make();
    // Makes it the global widget theme (once; later calls keep the installed one).
    static std::shared_ptr<WidgetTheme> install();
};
