// Saves cut short the ways an operator meets them: a disk that fills up
// during the write, and the program killed in the middle of a save.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs `fn` while no file may grow beyond `bytes`: a write past that fails
// (as on a full disk) instead of ending the process.
void WithFileSizeLimit(size_t bytes, const std::function<void()>& fn);

// `rounds` times: a child process calls save(0), save(1), ... without end
// and is killed with SIGKILL after a pause of up to `maxPauseUs`
// microseconds (from a fixed seed, so a run can be repeated); then
// check(round) runs here.
void KillDuringSaves(int rounds, int maxPauseUs, const std::function<void(int)>& save,
                     const std::function<void(int)>& check);

// Runs work(0) .. work(processes - 1) at once, each in a child process of
// its own, and waits for them: the sum of what they returned (the number of
// saves that failed, each at most 255); -1 when a child could not be
// started or did not end by itself.
int FailuresInProcesses(int processes, const std::function<int(int)>& work);

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& dir);

}  // namespace testsupport
