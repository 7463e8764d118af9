// Model kind words in Chinese or, with the English flag set, in English.
#pragma once

#include <cstdint>
#include <string>

class SLanguageStrDravo {
 public:
  SLanguageStrDravo() = default;

  // The word unchanged when English is 0; otherwise its English form when
  // it is one of the known words, else unchanged.
  std::string Translate(const std::string& word) const;

  int32_t m_English = 0;
};
