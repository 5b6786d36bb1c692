/*
 * Builds the version strings, with "0.0.0" standing in when CAROM_VERSION is undefined or empty.
 */
#include "ui/app_info.h"

#ifndef CAROM_VERSION
#define CAROM_VERSION ""
#endif

std::string AppInfo::version() {
    std::string v = CAROM_VERSION;
    return v.empty() ? std::string("0.0.0") : v;
}

std::string AppInfo::version_text() { return "앱 판 " + version() + " (" + std::string(BUILD) + ")"; }
