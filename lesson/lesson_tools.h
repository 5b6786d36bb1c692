#pragma once
// Registers the lesson tools with the game screen: the game screen makes its placement editor and its
// pro-shot replay viewer through factories, which the program fills at start-up (the game screen's code
// does not depend on the lessons).
void lesson_register();
