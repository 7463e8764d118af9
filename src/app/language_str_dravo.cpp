/*
 * Turns Chinese model kind words into English by exact whole-string match against a fixed table.
 */
#include "app/language_str_dravo.h"

namespace {

struct WordPair {
  const char* chinese;
  const char* english;
};

// The lookup runs one way only, since several entries map to "Monitor".
constexpr WordPair kWords[] = {
    {"激光传感器", "Laser Sensor"}, {"检测仪", "Monitor"}, {"激光检测仪", "Monitor"}, {"云测仪", "Monitor"},
    {"自适应", "Auto"},            {"攀藤一代", "PT1"},   {"攀藤三代", "PT3"},
};

}  // namespace

std::string SLanguageStrDravo::Translate(const std::string& word) const {
  if (m_English == 0) return word;
  for (const auto& w : kWords)
    if (word == w.chinese) return w.english;
  return word;
}
