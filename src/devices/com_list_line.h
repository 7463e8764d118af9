// One line of the serial-port list file "KVTComList.txt". Characters 1-2
// hold the port number (0 = scan every port for the model), then a ",", the
// model code up to the next "," (three digits, four for the fan relay) and
// the device's type name (not read here). Lines that begin with "//" and
// empty lines are skipped.
#pragma once

#include <string>

struct ComListLine {
  enum Kind { kSkip, kPort, kBad };
  Kind kind = kSkip;
  int port = 0;
  int model = 0;
  std::string badText;   // kBad: the port or model text that is no number
};

ComListLine ParseComListLine(const std::string& line);
