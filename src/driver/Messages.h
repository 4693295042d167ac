#pragma once
// The driver's fixed texts (start-up, usage, credits), converted to code
// page 866 from the UTF-8 sources in Messages.cpp, byte for byte as the
// magazine printed them. Line ends are "\r\n". The other texts are printed
// where they arise, so that no subsystem reaches up to the driver: the
// loader's in store/DataLoader.cpp, the music's ("MIDAS Error: ...") in
// driver/Music.cpp, the run-time error line in driver/Magazine.cpp.

#include <string>

namespace dovrel::host {
class Host;
}

namespace dovrel::driver {

inline constexpr const char* kLineEnd = "\r\n";

namespace message {
std::string Title();       // the magazine's title line
std::string SoundHint();   // how to set up the sound device
std::string NoXms();       // no XMS driver
std::string PleaseWait();  // while the data file loads
std::string NoVesa();      // mode 101h refused
std::string NoMouse();     // no mouse driver
}  // namespace message

// The usage text of "/SOUND", each line followed by a line end.
void PrintUsage(host::Host& host);
// The credits box, with its colour changes.
void PrintCredits(host::Host& host);

}  // namespace dovrel::driver
