// What quorvel.exe was started to do: its arguments read, and the paths of
// several `--build` processes Explorer starts at once gathered into one.
#ifndef QUORVEL_UI_START_REQUEST_H_
#define QUORVEL_UI_START_REQUEST_H_

#include <string>
#include <vector>

struct StartRequest {
  enum class Mode {
    kDialog,  // the packager dialog, its box holding `paths` (at most one)
    kOpen,    // one path: the package window when it reads as a package, else kDialog
    kBuild,   // --build: the dialog builds each path beside its item
  };
  Mode mode = Mode::kDialog;
  std::vector<std::string> paths;  // UTF-8
  // An argument the program cannot take, as the dialog's status line.
  std::string refusal;
};

// The request of the arguments after the program's name:
//   (none)              the dialog
//   PATH                kOpen
//   --build PATH...     kBuild, the option anywhere among the paths
// Anything else is the dialog with a refusal: an unknown option, --build
// without a path, several paths without --build (the last one in the box).
StartRequest ReadStartArguments(const std::vector<std::string>& arguments);

// How long the first `--build` of the session gathers the paths of those
// started after it, before it builds them all.
constexpr unsigned kGatherMs = 1000;

// For a kBuild request: hands `paths` to a `quorvel.exe --build` of the same
// user and session that is still gathering and returns true, in which case
// this process has nothing more to do. Otherwise this process gathers: for
// kGatherMs it takes the paths that later ones hand over, appends them to
// `paths` and returns false.
bool HandOverOrGather(std::vector<std::string>* paths);

#endif  // QUORVEL_UI_START_REQUEST_H_
