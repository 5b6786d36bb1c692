#pragma once
// The input region of an SDL window on X11, kept apart from the rest of the platform code so that the
// X11 headers (with their macros) stay in one file.

struct SDL_Window;

// With on, the window's input region becomes empty: pointer input passes through to the windows beneath
// it; with off, the whole window takes input again. False when the window is not an X11 one or the
// display lacks the shape extension.
bool x11_set_input_passthrough(SDL_Window* window, bool on);
