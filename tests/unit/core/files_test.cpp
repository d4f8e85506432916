// The file layer: where the content root is found, reading through SDL's
// file layer, and errors that name the path.
#include "engine/core/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "engine/core/template.h"

namespace rf::test {
namespace {
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = contentDir();
    dir_ = fs::temp_directory_path() / ("rf_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    setContentDir(saved_);
    fs::remove_all(dir_);
  }
  // Creates `relative` under the scratch folder (and its folders).
  void touch(const std::string& relative, const std::string& text = "{}") {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  std::string at(const std::string& relative) const { return (dir_ / relative).lexically_normal().string(); }

  std::string saved_;
  fs::path dir_;
};

TEST_F(FilesTest, ContentRootSearchOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // created under the scratch folder
    const char* exe;                 // the program's folder, under the scratch folder
    const char* option;              // --content, under the scratch folder ("" for none)
    const char* want;                // the root found, under the scratch folder ("" for none)
  };
  const Case cases[] = {
      {"--content wins over everything",
       {"usr/share/ridgeflip/config.json", "mine/config.json"},
       "usr/bin",
       "mine",
       "mine"},
      {"installed beside the program",
       {"usr/share/ridgeflip/config.json"},
       "usr/bin",
       "",
       "usr/share/ridgeflip"},
      {"installed wins over a source tree above",
       {"src/usr/share/ridgeflip/config.json", "src/content/config.json"},
       "src/usr/bin",
       "",
       "src/usr/share/ridgeflip"},
      {"a build folder in the source tree", {"src/content/config.json"}, "src/build", "", "src/content"},
      {"a test program deep in the build folder",
       {"src/content/config.json"},
       "src/build/tests/unit/core",
       "",
       "src/content"},
      {"the nearest content/ above",
       {"src/content/config.json", "src/build/content/config.json"},
       "src/build/bin",
       "",
       "src/build/content"},
      {"a share folder without config.json is passed over",
       {"usr/share/ridgeflip/Levels/Level_0.json", "usr/content/config.json"},
       "usr/bin",
       "",
       "usr/content"},
      {"a content/ folder without config.json is passed over",
       {"src/content/Levels/Level_0.json"},
       "src/build",
       "",
       ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& f : c.files) touch(f);
    fs::create_directories(dir_ / c.exe);
    std::string option = *c.option ? at(c.option) : "";
    files::ContentSearch s = files::findContentRoot(option, at(c.exe) + "/");  // SDL's base path ends in '/'
    if (*c.want)
      EXPECT_EQ(s.root, at(c.want)) << c.what;
    else  // nothing here; the machine's own folders above are not ours to judge
      EXPECT_NE(s.root.rfind(dir_.string(), 0), 0u) << c.what << ": " << s.root;
    if (!*c.option) {
      ASSERT_FALSE(s.tried.empty()) << c.what;
      EXPECT_EQ(s.tried.front(), at(std::string(c.exe) + "/../share/ridgeflip")) << c.what;
    }
  }
}

TEST_F(FilesTest, ChoosingARootWithoutContentNamesWhereItLooked) {
  touch("empty/readme.txt");
  std::string error;
  EXPECT_FALSE(files::chooseContentRoot(at("empty"), error));
  EXPECT_EQ(error, "--content " + at("empty") + ": no config.json there");
  touch("good/config.json");
  EXPECT_TRUE(files::chooseContentRoot(at("good"), error));
  EXPECT_EQ(files::contentRoot(), at("good"));
  // The running test program sits in the build folder of the source tree.
  EXPECT_TRUE(files::chooseContentRoot("", error)) << error;
  EXPECT_TRUE(files::exists("Levels/Level_0.json")) << files::contentRoot();
}

TEST_F(FilesTest, ReadsWholeFilesThroughTheLayer) {
  // Longer than one read chunk, with bytes a text read would mangle.
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>((i * 7) % 256);
  bytes += std::string("\0\r\n\x1a", 4);
  touch("Bin/blob.dat", bytes);
  touch("Empty.json", "");
  setContentDir(dir_.string());
  EXPECT_EQ(files::read("Bin/blob.dat"), bytes);
  EXPECT_EQ(files::read("Empty.json"), "");
  EXPECT_TRUE(files::exists("Bin/blob.dat"));
  EXPECT_EQ(files::pathOf("Bin/blob.dat"), dir_.string() + "/Bin/blob.dat");
}

TEST_F(FilesTest, MissingOrOutsideFilesNameThePath) {
  touch("config.json");
  setContentDir(dir_.string());
  const std::string root = dir_.string();
  struct Case {
    std::string path, want;  // want: the start of the error
  };
  const Case cases[] = {
      {"Levels/Level_99.json", root + "/Levels/Level_99.json: cannot be read ("},
      {"../config.json", root + "/../config.json: cannot be read (not a path under the content root)"},
      {"Levels/../../x", root + "/Levels/../../x: cannot be read (not a path under the content root)"},
      {"Levels//Level_0.json",
       root + "/Levels//Level_0.json: cannot be read (not a path under the content root)"},
      {"/etc/passwd", root + "//etc/passwd: cannot be read (an absolute path)"},
      {"", root + "/: cannot be read (an empty path)"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(files::exists(c.path)) << c.path;
    std::string out = "stale", error;
    EXPECT_FALSE(files::tryRead(c.path, out, error)) << c.path;
    EXPECT_EQ(out, "") << c.path;
    EXPECT_EQ(error.substr(0, c.want.size()), c.want) << error;
    try {
      files::read(c.path);
      ADD_FAILURE() << "read " << c.path;
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
  // A template that is not there says which file was looked for.
  try {
    loadTemplate("Levels/Level_99");
    ADD_FAILURE() << "loaded a missing template";
  } catch (const TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find(root + "/Levels/Level_99.json: cannot be read"), std::string::npos)
        << e.what();
  }
}

// Content that is not a regular file, or is larger than its kind may be, is
// refused at once with the path and the reason: nothing is read from a device,
// nothing waits on a pipe, and a directory's bogus size allocates nothing.
TEST_F(FilesTest, OnlyRegularFilesWithinTheirKindsCapAreRead) {
  touch("config.json");
  fs::create_directories(dir_ / "Levels" / "Level_1.json");
  ASSERT_EQ(::mkfifo(at("Levels/Level_2.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "Levels" / "Level_3.json");
  fs::create_symlink("Level_1.json", dir_ / "Levels" / "Level_4.json");  // a link to the directory
  {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = at("Levels/Level_5.json");
    ASSERT_LT(name.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, name.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
  }
  // One byte over a font's cap (sparse: nothing is written), one exactly on
  // the text cap, which is read.
  const std::size_t fontCap = files::maxBytes("Fonts/Big.ttf");
  EXPECT_EQ(fontCap, 32u << 20);
  touch("Fonts/Big.ttf", "");
  fs::resize_file(dir_ / "Fonts" / "Big.ttf", fontCap + 1);
  const std::size_t textCap = files::maxBytes("gamecontrollerdb.txt");
  touch("gamecontrollerdb.txt", std::string(textCap, 'x'));
  touch("big.txt", std::string(textCap + 1, 'x'));
  setContentDir(dir_.string());

  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"Levels/Level_1.json", "a directory, not a file"},
      {"Levels/Level_2.json", "a named pipe, not a file"},
      {"Levels/Level_3.json", "a device, not a file"},
      {"Levels/Level_4.json", "a directory, not a file"},
      {"Levels/Level_5.json", "No such device or address"},  // a socket does not open
      {"Fonts/Big.ttf", "larger than the 32 MiB such a file may have"},
      {"big.txt", "larger than the 4 MiB such a file may have"},
  };
  // On a thread of its own, so that a read that blocks fails the test instead
  // of hanging it.
  auto run = std::async(std::launch::async, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      std::string out = "stale", error;
      EXPECT_FALSE(files::tryRead(c.path, out, error));
      EXPECT_EQ(out, "");
      EXPECT_EQ(error, at(c.path) + ": cannot be read (" + c.why + ")");
      EXPECT_EQ(files::exists(c.path), std::string(c.why).starts_with("larger"));
      EXPECT_THROW(files::read(c.path), FileError);
    }
    EXPECT_EQ(files::read("gamecontrollerdb.txt").size(), textCap);
  });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a read blocked";
  run.get();

  // A directory called config.json is no content root.
  fs::create_directories(dir_ / "fake" / "config.json");
  std::string error;
  EXPECT_FALSE(files::chooseContentRoot(at("fake"), error));
}

}  // namespace
}  // namespace rf::test
