// The file layer over SDL_RWops (see files.h).
#include "engine/core/files.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#if defined(__linux__) && !defined(__ANDROID__)
#include <pwd.h>
#endif

#include "engine/core/log.h"

namespace rf::files {
namespace fs = std::filesystem;

namespace {

// The flag tells "never chosen" from "chosen as the empty string", which is a valid root: paths
// then go to SDL unprefixed.
struct Root {
  bool set = false;
  std::string dir;
};

Root& root() {
  static Root r;
  return r;
}

// An open content file and its size; `rw` is null when it could not be
// opened, with `why` saying why.
struct Opened {
  SDL_RWops* rw = nullptr;
  Sint64 size = -1;  // -1: not known before reading (an asset)
  std::string why;
};

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a file";
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a regular file";
}

// Opens `path` as given (relative on Android: an asset; else a file). A file
// is opened without blocking (a named pipe would wait for a writer) and
// refused unless it is a regular file; what it is is known from the open
// descriptor itself, so nothing can swap it in between.
Opened open(const std::string& path) {
  Opened o;
#ifdef __ANDROID__
  if (!path.empty() && path.front() != '/') {
    o.rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!o.rw) o.why = SDL_GetError();
    return o;
  }
#endif
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    o.why = std::strerror(errno);
    return o;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    o.why = std::strerror(errno);
    ::close(fd);
    return o;
  }
  if (!S_ISREG(st.st_mode)) {
    o.why = kindOf(st.st_mode);
    ::close(fd);
    return o;
  }
  FILE* fp = ::fdopen(fd, "rb");
  if (!fp) {
    o.why = std::strerror(errno);
    ::close(fd);
    return o;
  }
  o.rw = SDL_RWFromFP(fp, SDL_TRUE);
  if (!o.rw) {
    o.why = SDL_GetError();
    std::fclose(fp);
    return o;
  }
  o.size = static_cast<Sint64>(st.st_size);
  return o;
}

bool opens(const std::string& path) {
  Opened o = open(path);
  if (!o.rw) return false;
  SDL_RWclose(o.rw);
  return true;
}

bool endsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string mebibytes(std::size_t bytes) {
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// Empty when `relative` is a content path, else why it is not.
std::string badPath(const std::string& relative) {
  if (relative.empty()) return "an empty path";
  if (relative.front() == '/') return "an absolute path";
  size_t start = 0;
  // The bound is <= so that a trailing slash is caught: for "a/" the second pass starts at 2, the
  // size, and finds an empty part. For "a/b" the last part ends at 3, start becomes 4 and the loop
  // stops.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string_view part(relative.data() + start, end - start);
    if (part.empty() || part == "..") return "not a path under the content root";
    start = end + 1;
  }
  return "";
}

}  // namespace

ContentSearch findContentRoot(const std::string& option, const std::string& executableDir) {
  ContentSearch s;
  // Records the folder before testing it, so a failed search can still name it. The size check
  // keeps "/" from being stripped to nothing.
  auto consider = [&](const fs::path& dir) {
    std::string d = dir.lexically_normal().string();
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    s.tried.push_back(d);
    if (!opens(d + "/" + kRootMarker)) return false;
    s.root = d;
    return true;
  };
  // An explicit option is returned without looking for the marker; chooseContentRoot() makes that
  // test.
  if (!option.empty()) {
    s.root = option;
    s.tried.push_back(option);
    return s;
  }
  std::string e = executableDir;
  while (e.size() > 1 && e.back() == '/') e.pop_back();  // SDL's base path ends in '/'
  if (e.empty()) return s;
  const fs::path exe = fs::path(e).lexically_normal();
  if (consider(exe / ".." / "share" / "ridgeflip")) return s;
  // Walks upwards: "/a/build" tries /a/build/content, /a/content, then /content. The break comes
  // after the try so that the top folder gets its turn, and it is what ends the loop, since the
  // parent of "/" is "/" again.
  for (fs::path p = exe;; p = p.parent_path()) {
    if (consider(p / "content")) return s;
    if (!p.has_relative_path()) break;  // the file system's root was the last
  }
  return s;
}

std::string executableDir() {
  char* base = SDL_GetBasePath();
  if (!base) return "";
  std::string dir = base;
  SDL_free(base);
  return dir;
}

bool chooseContentRoot(const std::string& option, std::string& error) {
#ifdef __ANDROID__
  if (option.empty()) {  // the APK's assets: relative paths are asset names
    setContentRoot("");
    return true;
  }
#endif
  ContentSearch s = findContentRoot(option, executableDir());
  if (!s.root.empty() && opens(s.root + "/" + kRootMarker)) {
    setContentRoot(s.root);
    return true;
  }
  std::string tried;
  for (const std::string& t : s.tried) tried += (tried.empty() ? "" : ", ") + t;
  error = option.empty() ? "no content folder found (looked in " + (tried.empty() ? "nothing" : tried) +
                               " for " + kRootMarker + "); pass --content DIR"
                         : "--content " + option + ": no " + kRootMarker + " there";
  // The root is set on failure too, so contentRoot() will not search again and later read errors
  // name paths under the rejected option.
  setContentRoot(option);
  return false;
}

const std::string& contentRoot() {
  Root& r = root();
  // Found once, on first use, unless it was set before (threads that read
  // files may be the first to ask).
  static std::once_flag found;
  // Threads that arrive during the search wait for it to finish. Nothing called in here may use
  // contentRoot(), because entering the same once_flag again would deadlock; chooseContentRoot()
  // goes through setContentRoot() instead.
  std::call_once(found, [&r] {
    if (r.set) return;
    std::string error;
    if (!chooseContentRoot("", error)) log::error("files: " + error);
  });
  return r.dir;
}

void setContentRoot(std::string dir) {
  Root& r = root();
  r.set = true;
  r.dir = std::move(dir);
}

std::string pathOf(const std::string& relative) {
  const std::string& dir = contentRoot();
  // With an empty root no slash is added, as "/config.json" would be an absolute path rather than
  // an asset name.
  return dir.empty() ? relative : dir + "/" + relative;
}

std::size_t maxBytes(const std::string& relative) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (endsWith(relative, ".json")) return 16 * kMiB;
  if (endsWith(relative, ".ttf") || endsWith(relative, ".otf")) return 32 * kMiB;
  if (endsWith(relative, ".png")) return 16 * kMiB;
  if (endsWith(relative, ".txt")) return 4 * kMiB;
  return 16 * kMiB;
}

bool tryRead(const std::string& relative, std::string& out, std::string& error) {
  out.clear();
  const std::string path = pathOf(relative);
  if (std::string why = badPath(relative); !why.empty()) {
    error = path + ": cannot be read (" + why + ")";
    return false;
  }
  Opened file = open(path);
  if (!file.rw) {
    error = path + ": cannot be read (" + file.why + ")";
    return false;
  }
  const std::size_t cap = maxBytes(relative);
  auto tooLarge = [&] {
    error = path + ": cannot be read (larger than the " + mebibytes(cap) + " such a file may have)";
    out.clear();
    SDL_RWclose(file.rw);
    return false;
  };
  if (file.size > static_cast<Sint64>(cap)) return tooLarge();
  if (file.size > 0) out.reserve(static_cast<size_t>(file.size));
  // Never more than the cap, whatever the size said (a file that grows while
  // it is read, an asset of unknown length).
  char buffer[16384];
  for (;;) {
    size_t n = SDL_RWread(file.rw, buffer, 1, sizeof buffer);
    if (n == 0) break;
    if (out.size() + n > cap) return tooLarge();
    out.append(buffer, n);
  }
  SDL_RWclose(file.rw);
  if (file.size > 0 && out.size() != static_cast<size_t>(file.size)) {
    error = path + ": cannot be read (" + std::to_string(out.size()) + " of " + std::to_string(file.size) +
            " bytes read)";
    out.clear();
    return false;
  }
  return true;
}

std::string read(const std::string& relative) {
  std::string out, error;
  if (!tryRead(relative, out, error)) throw FileError(error);
  return out;
}

bool exists(const std::string& relative) {
  // The path is checked first, so a refused one is never opened.
  return badPath(relative).empty() && opens(pathOf(relative));
}

std::string saveDir() {
#if defined(__linux__) && !defined(__ANDROID__)
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;  // relative values are to be ignored
  } else if (const char* home = std::getenv("HOME"); home && home[0]) {
    base = fs::path(home) / ".local" / "share";
  } else {
    // Without a usable variable the user database is asked. The entry's strings live in the local
    // buffer, so base must copy the folder before this block ends. A missing entry also returns 0,
    // hence the test of found.
    passwd pw{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
      base = fs::path(found->pw_dir) / ".local" / "share";
    else
      base = ".";
  }
  fs::path dir = base / "ridgeflip";
  std::error_code ec;
  // The error_code form does not throw, and a folder that already exists is no error. On failure
  // the path is still returned, after a warning.
  fs::create_directories(dir, ec);
  if (ec) log::warning("cannot create data directory " + dir.string() + ": " + ec.message());
  return dir.string();
#else
  // The platform's own place for an app's files (created by SDL).
  char* pref = SDL_GetPrefPath("Ridgeflip", "ridgeflip");
  if (!pref) {
    log::warning(std::string("no folder for saved data: ") + SDL_GetError());
    return ".";
  }
  std::string dir = pref;
  SDL_free(pref);
  // SDL ends this path with a separator; dropping it gives callers the same form as the desktop
  // branch.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
#endif
}

}  // namespace rf::files
