// The yardsticks for file loads and saves: a plain read() of the same file
// into a buffer that is reused from run to run, or a plain write() and
// fsync() of the same bytes, timed in the same benchmark as the load or
// save, one after the other, so that both see the same machine state.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchanchor {

// Reads the whole file into the reused buffer; the bytes read.
inline size_t PlainRead(const std::string& path, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  size_t done = 0;
  for (;;) {
    if (done == buffer.size()) buffer.resize(buffer.size() * 2 + 4096);
    const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return done;
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration runs `anchorRun`, then `run`, over `bytes` bytes. The
// benchmark's time is the run's wall time (register it with
// UseManualTime); the counter "ratio" is anchor time / run time over the
// whole benchmark, i.e. the run's throughput as a share of the anchor's,
// and "anchor_ms" is the anchor's mean time.
template <typename Anchor, typename Run>
void TimeAgainstAnchor(benchmark::State& state, size_t bytes, Anchor&& anchorRun, Run&& run) {
  double anchor = 0, running = 0;
  for (auto _ : state) {
    anchor += Seconds(anchorRun);
    const double t = Seconds(run);
    running += t;
    state.SetIterationTime(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["anchor_ms"] = anchor * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = running > 0 ? anchor / running : 0;
}

// A load of the file against a plain read of it.
template <typename Load>
void LoadAgainstPlainRead(benchmark::State& state, const std::string& path, Load&& load) {
  std::vector<char> buffer(1 << 20);
  const size_t bytes = PlainRead(path, buffer);  // sized and warm before timing
  load();
  TimeAgainstAnchor(state, bytes, [&] { PlainRead(path, buffer); }, load);
}

// Writes the bytes over `path` in place and flushes them to the disk: what
// any save that promises its bytes are on the disk must at least do.
inline void PlainWrite(const std::string& path, const std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) std::abort();
    done += static_cast<size_t>(put);
  }
  if (::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// A save to `path` against a plain write of the same bytes to a file
// beside it.
template <typename Save>
void SaveAgainstPlainWrite(benchmark::State& state, const std::string& path, Save&& save) {
  save();
  std::vector<char> bytes;
  bytes.resize(PlainRead(path, bytes));
  const std::string anchorPath = path + ".anchor";
  PlainWrite(anchorPath, bytes);
  TimeAgainstAnchor(state, bytes.size(), [&] { PlainWrite(anchorPath, bytes); }, save);
  ::unlink(anchorPath.c_str());
}

}  // namespace benchanchor
