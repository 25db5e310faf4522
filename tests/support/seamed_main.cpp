// The program with its test seams in use: snipsite_seamed, built for the
// tests only. Its own options come first and end at "--"; what follows is
// the program's command line, unchanged.
//
//   --at POINT[#N]=ACTION   the N-th time (default: the first) the run
//                           reaches POINT, do ACTION: SIGINT or SIGTERM
//                           (raised as a real signal), throw (an exception
//                           that is no std::exception), or sleep:MS
//   --refuse-thread KIND    every thread of KIND (producer, writer, worker)
//                           fails to start
//
// Several --at and --refuse-thread options may be given.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "base/seams.h"
#include "main/app.h"

namespace {

struct PointAction {
  std::string point;
  long times = 1;
  std::string action;
  std::atomic<long> seen{0};
};

std::vector<std::unique_ptr<PointAction>> g_actions;
std::vector<std::string> g_refusedThreads;

struct NotAStdException {};

void atPoint(std::string_view point) {
  for (const std::unique_ptr<PointAction>& entry : g_actions) {
    if (entry->point != point) continue;
    if (entry->seen.fetch_add(1) + 1 != entry->times) continue;
    const std::string& action = entry->action;
    if (action == "SIGINT") {
      std::raise(SIGINT);
    } else if (action == "SIGTERM") {
      std::raise(SIGTERM);
    } else if (action == "throw") {
      throw NotAStdException{};
    } else if (action.starts_with("sleep:")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(action.c_str() + 6)));
    }
  }
}

bool refuseThread(std::string_view kind) {
  for (const std::string& refused : g_refusedThreads) {
    if (refused == kind) return true;
  }
  return false;
}

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "snipsite_seamed: %s\n", why.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareProcess(argc, argv);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) usage("missing value of " + arg);
    const std::string value = argv[++i];
    if (arg == "--at") {
      const size_t equals = value.find('=');
      if (equals == std::string::npos) usage("--at wants POINT[#N]=ACTION");
      auto entry = std::make_unique<PointAction>();
      entry->point = value.substr(0, equals);
      entry->action = value.substr(equals + 1);
      if (const size_t hash = entry->point.find('#'); hash != std::string::npos) {
        entry->times = std::atol(entry->point.c_str() + hash + 1);
        entry->point.resize(hash);
      }
      g_actions.push_back(std::move(entry));
    } else if (arg == "--refuse-thread") {
      g_refusedThreads.push_back(value);
    } else {
      usage("unknown option " + arg);
    }
  }
  seams::setPointHook(atPoint);
  seams::setThreadStartHook(refuseThread);
  // The program sees its own name and then its own arguments.
  std::vector<char*> args;
  args.push_back(argv[0]);
  for (int k = i; k < argc; ++k) args.push_back(argv[k]);
  args.push_back(nullptr);
  return runSnipsite(static_cast<int>(args.size() - 1), args.data());
}
