// Emulator::deliver: the delivery files it leaves for the emulator. No client
// connects here, so the emulator takes none of them and they can be read back.
#include <gtest/gtest.h>

#include "emulator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the names of the directory's entries sorted, so the comparison with the expected list
// does not depend on the order the file system lists them in; a missing directory makes
// directory_iterator throw.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each delivery is expected to take the next six-digit number (000001, 000002, …) and to hold
// "user\t<login>\n" followed by the lines exactly as given, so an empty body gives the user line
// alone and escaped text such as A\\tB is not unescaped.
TEST(EmulatorDeliver, WritesNumberedFilesWithTheUserLineFirst) {
  testsupport::Emulator sim({.port = 0});
  ASSERT_TRUE(sim.ok());
  ASSERT_FALSE(sim.deliverDir().empty());
  EXPECT_TRUE(std::filesystem::is_directory(sim.deliverDir()));
  EXPECT_TRUE(filesIn(sim.deliverDir()).empty());

  const struct {
    std::string login;
    std::string lines;
    std::string file;
    std::string content;
  } cases[] = {
      {"demo", "message\tIn Tray\tHello\n", "000001.msg", "user\tdemo\nmessage\tIn Tray\tHello\n"},
      {"jsmith", "", "000002.msg", "user\tjsmith\n"},
      {"demo", "message\tIn Tray\tA\\tB\n| x\n", "000003.msg", "user\tdemo\nmessage\tIn Tray\tA\\tB\n| x\n"},
  };
  // Grows by one name per delivery, so after the second it is {"000001.msg", "000002.msg"};
  // comparing the whole listing against it shows that no extra or temporary file remains.
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(sim.deliver(c.login, c.lines));
    expected.push_back(c.file);
    EXPECT_EQ(expected, filesIn(sim.deliverDir())) << "no temporary file is left behind";
    EXPECT_EQ(c.content, contentOf(sim.deliverDir() + "/" + c.file));
  }
}

// With the delivery directory removed, deliver must report failure and must not recreate the
// directory.
TEST(EmulatorDeliver, FailsWhenTheFileCannotBeWritten) {
  testsupport::Emulator sim({.port = 0});
  ASSERT_TRUE(sim.ok());
  std::filesystem::remove_all(sim.deliverDir());
  EXPECT_FALSE(sim.deliver("demo", "message\tIn Tray\tLost\n"));
  EXPECT_FALSE(std::filesystem::exists(sim.deliverDir()));
}

}  // namespace
