// The yardstick for file loads: a plain read() of the same file into a
// buffer that is reused from run to run, timed in the same benchmark as the
// load, one after the other, so that both see the same machine state.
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

// Each iteration reads the file plainly, then runs `load` on it. The
// benchmark's time is the load's wall time (register it with
// UseManualTime); the counter "ratio" is anchor time / load time over the
// whole run, i.e. the load's throughput as a share of a plain read's, and
// "anchor_ms" is the plain read's mean time.
template <typename Load>
void LoadAgainstPlainRead(benchmark::State& state, const std::string& path, Load&& load) {
  std::vector<char> buffer(1 << 20);
  const size_t bytes = PlainRead(path, buffer);  // sized and warm before timing
  load();
  double anchor = 0, loading = 0;
  for (auto _ : state) {
    anchor += Seconds([&] { PlainRead(path, buffer); });
    const double t = Seconds(load);
    loading += t;
    state.SetIterationTime(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["anchor_ms"] = anchor * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = loading > 0 ? anchor / loading : 0;
}

}  // namespace benchanchor
