// How the launcher's process ends after a crash, whichever compiler and
// run-time built it.
#pragma once

namespace servicelauncher {

// From here on a crash ends the process at once with exit code 3, the code
// abort() gives, so that a caller tells a crash from a finished run. A crash
// is std::terminate (an exception that nothing catches, or one that leaves a
// noexcept function) or a structured exception that nothing handles (an
// access violation). Not abort(), which may show the C run-time's box, nor
// the system's crash handling (Windows Error Reporting's dialog, Wine's
// debugger): each would wait for a user in a run nobody watches.
void EndCrashesWithoutABox() noexcept;

}  // namespace servicelauncher
