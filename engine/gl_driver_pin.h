#pragma once
// Under AddressSanitizer, keeps the OpenGL driver that a new context loaded in memory until the process
// ends. The GL libraries unload the driver when the last context goes, and with its data gone the blocks
// that only the driver's globals still pointed at look leaked to LeakSanitizer, with no module to name
// them by. Does nothing in other builds.
void pin_gl_driver_for_leak_check();
