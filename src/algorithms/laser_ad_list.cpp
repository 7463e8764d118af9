#include "algorithms/laser_ad_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file-name part of a path (after the last "\", "/" or ":").
std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void SLaserPMDataADs::LoadFiles(const std::vector<std::string>& names, int step) {
  Clear();
  const size_t stride = step > 0 ? static_cast<size_t>(step) : 1;  // never a standstill
  for (size_t i = 0; i < names.size(); i += stride) {
    auto rec = std::make_unique<SLaserPMDataAD>();
    rec->LoadFile(names[i]);
    m_List.push_back(std::move(rec));
  }
}

void SLaserPMDataADs::Clear() {
  m_Current = nullptr;
  m_List.clear();
}

SLaserPMDataAD* SLaserPMDataADs::GetAt(int index) const {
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
  const SLaserPMDataAD* r = GetAt(index);
  if (!out || !r || r->m_FileName.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(r->m_FileName.c_str(), "rb"));
  if (!in) return false;
  std::vector<char> buf(1 << 18);
  for (;;) {
    const size_t got = std::fread(buf.data(), 1, buf.size(), in.get());
    if (got > 0 && std::fwrite(buf.data(), 1, got, out) != got) return false;
    if (got < buf.size()) return !std::ferror(in.get());
  }
}

bool SLaserPMDataADs::SaveAllToOne(const std::string& path) const {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);  // an ordinary data file, not the temporary's private mode
  std::FILE* out = fdopen(fd, "wb");
  if (!out) {
    close(fd);
    std::remove(temp.c_str());
    return false;
  }
  bool ok = true;
  for (int i = 0; ok && i < size(); ++i) ok = AppendFileTo(out, i);
  ok = (std::fflush(out) == 0) && ok;
  ok = (fsync(fileno(out)) == 0) && ok;
  ok = (std::fclose(out) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}
