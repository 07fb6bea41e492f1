// Two names that trade places over and over on a thread of their own, as a user does who
// swaps a folder of theirs for a link while the program works in it: the race tests' hostile
// user. The names are exchanged in one step (renameat2 with RENAME_EXCHANGE), so that each is
// always one of the two things; a HeldInPlace scope waits until both stand where they stood
// at the start and keeps them there until it ends, for the tries that must find the folder
// in place whatever the machine's load.
#pragma once
#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace ormex::testing_util {

class NameSwapper {
  public:
    // Starts the swaps of `first` and `second` (full paths).
    NameSwapper(std::string first, std::string second)
        : first_(std::move(first)), second_(std::move(second)), thread_([this] { Run(); }) {}
    ~NameSwapper() { Stop(); }
    NameSwapper(const NameSwapper &) = delete;
    NameSwapper &operator=(const NameSwapper &) = delete;

    // Ends the swaps; the names stand as the last swap left them.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // While it lives, both names stand where they stood when the swapper started.
    class HeldInPlace {
      public:
        explicit HeldInPlace(NameSwapper &swapper) : swapper_(swapper) {
            swapper_.hold_ = true;
            while (!swapper_.held_.load())
                std::this_thread::yield();
        }
        ~HeldInPlace() {
            swapper_.hold_ = false;
            while (swapper_.held_.load())
                std::this_thread::yield();
        }
        HeldInPlace(const HeldInPlace &) = delete;
        HeldInPlace &operator=(const HeldInPlace &) = delete;

      private:
        NameSwapper &swapper_;
    };

  private:
    void Run() {
        // Asked to hold, the swapper swaps once more if the names stand swapped, then waits
        // until let go.
        bool swapped = false;
        while (!stop_.load()) {
            if (hold_.load() && !swapped) {
                held_ = true;
                while (hold_.load() && !stop_.load())
                    std::this_thread::yield();
                held_ = false;
                continue;
            }
            if (renameat2(AT_FDCWD, first_.c_str(), AT_FDCWD, second_.c_str(), RENAME_EXCHANGE) ==
                0)
                swapped = !swapped;
        }
    }

    const std::string first_, second_;
    std::atomic<bool> stop_{false}, hold_{false}, held_{false};
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace ormex::testing_util
