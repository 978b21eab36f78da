// vorla dictionaries build: runs the recipes that make ready dictionaries
// from Debian's lexical packages (the script dictionaries/build, installed
// with the tool), with this executable as the tool they call.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli.h"

namespace vorla_cli {

namespace {

bool is_file(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The recipe script: beside the executable in the build tree (copied there
// by the build), at the install location relative to the executable (a moved
// or staged prefix), at the install location configured at build time; as
// the sample dictionary is found.
std::string recipe_script() {
  std::vector<std::string> tried;
  std::string directory = executable_directory();
  if (!directory.empty()) {
    tried.push_back(directory + "/dictionaries/build");
    tried.push_back(directory + "/" VORLA_RECIPES_RELATIVE);
  }
  tried.push_back(VORLA_RECIPES_INSTALLED);
  for (const std::string& path : tried)
    if (is_file(path)) return path;
  std::string message = "no recipes: no script at ";
  for (size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : "") + tried[i];
  throw tool_error(message);
}

}  // namespace

int run_dictionaries(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "build")
    throw usage_error(args.empty() ? "dictionaries: no action given (the one action is build)" : "dictionaries: unknown action '" + args[0] + "'");
  const std::string script = recipe_script();
  // The recipes call the tool that runs them, unless VORLA names another.
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (!std::getenv("VORLA") && length > 0) {
    self[length] = '\0';
    setenv("VORLA", self, 1);
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("bash"));
  argv.push_back(const_cast<char*>(script.c_str()));
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  execvp("bash", argv.data());
  throw tool_error(std::string("cannot run bash ") + script + ": " + std::strerror(errno));
}

}  // namespace vorla_cli
