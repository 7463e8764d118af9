// The loaded raw laser recordings, in load order, with a current one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/laser_ad_data.h"

class SLaserPMDataADs {
 public:
  // Clears the list, then loads names 0, step, 2 step, ... (a step below 1
  // counts as 1). Recordings whose load failed are kept, empty.
  void LoadFiles(const std::vector<std::string>& names, int step);
  void Clear();
  SLaserPMDataAD* GetAt(int index) const;
  // Makes recording `index` current (none when out of range) and returns it.
  SLaserPMDataAD* Select(int index);
  // Line i := file name, info line and prefix i (the last prefix given is
  // reused when there are fewer); existing lines are replaced.
  void ListInfo(std::vector<std::string>& lines, const std::vector<std::string>& prefixes) const;
  // Copies recording i's file whole to `out`; false unless every byte was
  // read and written.
  bool AppendFileTo(std::FILE* out, int index) const;
  // Concatenates every recording's file, in list order, into `path`,
  // replacing it whole or not at all (so `path` may be one of the sources).
  // False on the first failure, with `path` untouched.
  bool SaveAllToOne(const std::string& path) const;

  int size() const { return static_cast<int>(m_List.size()); }
  SLaserPMDataAD* Current() const { return m_Current; }

 private:
  std::vector<std::unique_ptr<SLaserPMDataAD>> m_List;
  SLaserPMDataAD* m_Current = nullptr;
};
