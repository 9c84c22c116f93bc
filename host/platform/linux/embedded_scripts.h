#pragma once

// The scripts the Linux back end hands to the desktop, compiled in from scripts/ (see
// host/platform/CMakeLists.txt), so the program stays one file.

namespace hm::scripts {

// The KWin script; "@HM_SERVICE@" stands for the bus name it reports to.
extern const char kKWinForeground[];
// The GNOME Shell extension: the shared body and the two frames it goes into, the ES module of
// GNOME 45 and later and the imports form of GNOME 40 to 44; "//@HM_BODY@" marks the place.
extern const char kGnomeForegroundBody[];
extern const char kGnomeForegroundEsm[];
extern const char kGnomeForegroundLegacy[];

}  // namespace hm::scripts
