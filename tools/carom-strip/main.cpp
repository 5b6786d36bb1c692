// carom-strip: joins images into one PNG strip.
//   carom-strip [v:]OUT.png full|LEFT,TOP,WIDTH,HEIGHT IMAGE...
// "v:" stacks the images top to bottom; a cut rectangle is taken from every image alike. A relative OUT is
// written under the working directory. Exit status: 0 written, 1 an image unreadable, outside the cut or
// not written, 2 bad arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/carom-strip/strip.h"

int main(int argc, char** argv) {
    return Strip::run(std::vector<std::string>(argv + 1, argv + argc), stdout);
}
