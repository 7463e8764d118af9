/*
 * Owns the loaded recordings in load order and tracks one as current. LoadFiles and Clear rebuild
 * the list. GetAt and Select give bounds-checked access, and ListInfo builds one display line per
 * recording. AppendFileTo and SaveAllToOne reopen each recording's source file by its stored name
 * and copy its bytes through CopyFileOf. An empty file name makes that copy fail.
 */
#include "algorithms/laser_ad_list.h"

#include <cstdlib>
#include <vector>

#include "platform/atomic_file.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file-name part of a path (after the last "\", "/" or ":").
std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Feeds a recording's file whole to `write`; false unless every byte was
// read and written.
template <typename Write>
bool CopyFileOf(const SLaserPMDataAD* r, Write&& write) {
  // An empty name means the load failed or was cut short, so there is no file to copy.
  if (!r || r->m_FileName.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(r->m_FileName.c_str(), "rb"));
  if (!in) return false;
  // Reads in 256 KiB chunks, keeping memory use fixed for any file size.
  std::vector<char> buf(1 << 18);
  for (;;) {
    const size_t got = std::fread(buf.data(), 1, buf.size(), in.get());
    if (got > 0 && !write(buf.data(), got)) return false;
    // A short read marks end of file or an error. ferror tells them apart, so a read error is not
    // taken as a complete copy.
    if (got < buf.size()) return !std::ferror(in.get());
  }
}

}  // namespace

void SLaserPMDataADs::LoadFiles(const std::vector<std::string>& names, int step) {
  Clear();
  // A step of 0 or below would otherwise never advance i.
  const size_t stride = step > 0 ? static_cast<size_t>(step) : 1;  // never a standstill
  for (size_t i = 0; i < names.size(); i += stride) {
    auto rec = std::make_unique<SLaserPMDataAD>();
    rec->LoadFile(names[i]);
    // Failed loads are still pushed, so list indices match the sampled name positions.
    m_List.push_back(std::move(rec));
  }
}

void SLaserPMDataADs::Clear() {
  // The current pointer is dropped before the records it may point to are destroyed.
  m_Current = nullptr;
  m_List.clear();
}

SLaserPMDataAD* SLaserPMDataADs::GetAt(int index) const {
  // Rejects negatives and indices at or past the end with null. This is also what Select relies on
  // to clear the current recording.
  if (index < 0 || index >= size()) return nullptr;
  return m_List[static_cast<size_t>(index)].get();
}

SLaserPMDataAD* SLaserPMDataADs::Select(int index) {
  m_Current = GetAt(index);
  return m_Current;
}

void SLaserPMDataADs::ListInfo(std::vector<std::string>& lines,
                               const std::vector<std::string>& prefixes) const {
  std::string prefix;
  for (size_t i = 0; i < m_List.size(); ++i) {
    // prefix is declared outside the loop, so it keeps the last given value. With no prefixes at
    // all it stays empty.
    if (i < prefixes.size()) prefix = prefixes[i];
    const SLaserPMDataAD& r = *m_List[i];
    std::string line = FileNamePart(r.m_FileName) + r.GetInfoString() + prefix;
    if (i < lines.size())
      lines[i] = std::move(line);
    else
      lines.push_back(std::move(line));
  }
}

bool SLaserPMDataADs::AppendFileTo(std::FILE* out, int index) const {
  // A null stream or a bad index gives false without touching the stream.
  return out && CopyFileOf(GetAt(index), [out](const char* p, size_t n) { return std::fwrite(p, 1, n, out) == n; });
}

bool SLaserPMDataADs::SaveAllToOne(const std::string& path) const {
  // Replaced whole or not at all, so `path` may be one of the sources.
  platform::AtomicFile out(path);
  // The loop stops at the first recording that cannot be copied, so Commit is never reached.
  for (int i = 0; i < size(); ++i)
    if (!CopyFileOf(GetAt(i), [&out](const char* p, size_t n) { return out.Write(p, n); })) return false;
  return out.Commit();
}
