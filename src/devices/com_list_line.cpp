#include "devices/com_list_line.h"

#include "platform/number_text.h"

namespace {

// Characters `first`..`last` (from 1) of a line; shorter when the line is.
std::string Chars(const std::string& line, size_t first, size_t last) {
  if (line.size() < first) return "";
  return line.substr(first - 1, last - first + 1);
}

}  // namespace

ComListLine ParseComListLine(const std::string& line) {
  ComListLine out;
  if (line.empty() || line.rfind("//", 0) == 0) return out;
  const std::string portText = Chars(line, 1, 2);
  // The model runs from the fourth character to the next ",": a four-digit
  // code (the fan relay's 2198) is read whole.
  const std::string modelText = line.size() > 3 ? line.substr(3, line.find(',', 3) - 3) : std::string();
  // The port is read first: when both are bad, the port is the one named.
  if (!platform::TryStrToInt(portText, out.port)) {
    out.kind = ComListLine::kBad;
    out.badText = portText;
    return out;
  }
  if (!platform::TryStrToInt(modelText, out.model)) {
    out.kind = ComListLine::kBad;
    out.badText = modelText;
    return out;
  }
  out.kind = ComListLine::kPort;
  return out;
}
