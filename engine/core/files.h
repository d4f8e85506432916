// The file layer: every file the game reads (templates, levels, config.json,
// the font, sprites) is opened here, by a path relative to the content root,
// and read through SDL's file layer (SDL_RWops). A file of the file system is
// opened without blocking and checked before anything is read; on Android a
// relative path names an asset inside the APK (SDL_RWFromFile), so the same
// calls read the packaged content there.
//
// Contract:
// - A content path is relative: no leading '/', no ".." part, no empty part.
//   Anything else is refused with an error naming the path.
// - The content root is found at run time, never compiled in (see
//   findContentRoot). Until setContentRoot() is called, the first use finds it
//   from the running program's folder; on Android it is the APK's assets.
// - Only regular files are read. A directory, a named pipe, a device (a link
//   to /dev/zero) or a socket is refused without reading or waiting on it, and
//   so is a file larger than the cap of its kind (maxBytes): a damaged or
//   hostile content folder gives an error, never a hang or an exhausted memory.
// - Errors name the full path that was tried and the reason.
// - Saved data (the settings database, preferences) is not content: it lives
//   in saveDir(), outside the content root.
// Main thread, or any thread once the root is set and no longer changes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace rf {

struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace files {

// A folder counts as a content root when it holds this file.
inline constexpr const char* kRootMarker = "config.json";

struct ContentSearch {
  std::string root;                // the folder found; empty when none was
  std::vector<std::string> tried;  // every folder looked at, in order
};

// Where the content is, in this order:
//  1. `option` (--content DIR) when not empty, taken as given;
//  2. <executableDir>/../share/ridgeflip, the folder installed beside the program;
//  3. <A>/content for the nearest folder A at or above executableDir: the
//     source tree's content/ seen from a build folder inside it (build/,
//     build/tests/unit/core/, ...).
// Candidates 2 and 3 count only when they hold kRootMarker. Pure: it looks at
// the file system and nothing else.
ContentSearch findContentRoot(const std::string& option, const std::string& executableDir);

// The running program's folder (SDL_GetBasePath()), "" where SDL cannot tell.
std::string executableDir();

// Makes the content root the one findContentRoot(option, executableDir())
// finds (on Android, without an option: the APK's assets). False, with
// `error` naming every folder looked at, when none holds kRootMarker.
bool chooseContentRoot(const std::string& option, std::string& error);

// The content root in use ("" on Android: the APK's assets).
const std::string& contentRoot();
void setContentRoot(std::string dir);

// `relative` under the content root, as SDL is asked to open it.
std::string pathOf(const std::string& relative);

// The largest file of the kind of `relative`, by its name: 16 MiB for
// templates, levels and config.json (.json), 32 MiB for a font (.ttf, .otf),
// 16 MiB for an image (.png), 4 MiB for other text (.txt: the gamepad
// mappings), 16 MiB for anything else.
std::size_t maxBytes(const std::string& relative);

// The whole file at `relative` under the content root. Throws FileError
// "<path>: cannot be read (<reason>)".
std::string read(const std::string& relative);
// As read(), but returns false and sets `error` instead of throwing.
bool tryRead(const std::string& relative, std::string& out, std::string& error);
// True when the file at `relative` opens as a regular file.
bool exists(const std::string& relative);

// The folder for saved data, created if missing: $XDG_DATA_HOME/ridgeflip
// (else ~/.local/share/ridgeflip) on a Linux desktop, SDL_GetPrefPath()
// elsewhere (Android's internal storage).
std::string saveDir();

}  // namespace files
}  // namespace rf
