// What a renumbering of the devices did, for whoever keeps things by device
// number: the new number of every old one (-1: that device went away) and
// the label each device had before (the name a departed device's records
// go under).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DeviceRemap {
  std::vector<int> newNumber;         // by old number
  std::vector<std::string> oldLabel;  // by old number; "" when not known
  int NewOf(int old) const { return old >= 0 && size_t(old) < newNumber.size() ? newNumber[size_t(old)] : -1; }
  std::string LabelOf(int old) const { return old >= 0 && size_t(old) < oldLabel.size() ? oldLabel[size_t(old)] : ""; }
};
