// plot_fonts.cpp - the search for the font file, and the built-in typefaces
// when it finds none.
#include "plot/plot_fonts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/messages.h"
#include "platform/builtin_font.h"
#include "platform/graphics.h"
#include "platform/number_format.h"

#ifndef QARTO_DATA_DIR
#define QARTO_DATA_DIR "/usr/local/share/qarto"
#endif

namespace {

constexpr off_t MAX_FONT_FILE_BYTES = 1024 * 1024;

// ../share/qarto from the directory of the running executable, so that an
// installed copy moved to another prefix keeps its own font file; empty
// where the executable cannot be named.
std::string beside_executable() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return "";
  return (program.parent_path() / ".." / "share" / "qarto").lexically_normal().string();
}

std::string in_directory(const std::string& directory) {
  return directory + (directory.back() == '/' ? "" : "/") + "QARTO.FON";
}

// The font file is an input like any other: a regular file, so that a
// device (/dev/zero) or a FIFO is never read for ever, and of a size a font
// can have.
bool font_file_acceptable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MAX_FONT_FILE_BYTES;
}

}  // namespace

bool fontsLoaded = false;
std::vector<std::string> fontFallbackDirectories = {
    beside_executable(),
    QARTO_DATA_DIR,
#ifdef QARTO_SOURCE_DATA_DIR
    // A build that has not been installed still finds the font of its source tree.
    QARTO_SOURCE_DATA_DIR,
#endif
};

std::string font_path_from(const std::string& value) {
  std::string directory = value;
  while (!directory.empty() && directory.back() == ' ') directory.pop_back();
  std::error_code error;
  if (!directory.empty() && std::filesystem::is_directory(directory, error)) return in_directory(directory);
  return value;
}

bool load_screen_fonts(GraphicsScreen& screen) {
  if (fontsLoaded) return true;
  // The places in order; $QARTO's is tried even when nothing is there, since
  // the user asked for it.
  struct Place {
    std::string path;
    bool named;
  };
  std::vector<Place> places;
  const char* value = std::getenv("QARTO");
  if (value != nullptr && std::string(value).find_first_not_of(' ') != std::string::npos) {
    places.push_back({font_path_from(value), true});
  }
  places.push_back({"QARTO.FON", false});
  for (const std::string& directory : fontFallbackDirectories) {
    if (!directory.empty()) places.push_back({in_directory(directory), false});
  }
  std::string unreadable, used;
  for (const Place& place : places) {
    std::error_code error;
    if (!place.named && !std::filesystem::exists(place.path, error)) continue;
    if (font_file_acceptable(place.path) && screen.load_fonts(place.path) > 0) {
      used = place.path;
      break;
    }
    if (unreadable.empty()) unreadable = place.path;
  }
  fontsLoaded = !used.empty() || screen.load_font_text(builtin_font_text()) > 0;
  if (!unreadable.empty()) {
    write_report(format_text(
        "\nWarning: Unable to read the font file %s.\n"
        "Set the QARTO environment variable to the directory that holds QARTO.FON, or to the font file itself.\n",
        unreadable.c_str()));
    write_report(used.empty() ? std::string("The plots use the typefaces built into QARTO.\n")
                              : format_text("The plots use the font file %s.\n", used.c_str()));
  }
  return fontsLoaded;
}
