// Which device's map files hold which name. The files are named after the
// device's id text, and sensors whose ids share the bytes that text holds
// name the same files: the device whose files get a name first keeps it
// for the session, and any other device that would write under it is
// refused, so that no device's map files are written over by another's.
#pragma once

#include <map>
#include <string>
#include <vector>

class SMonitorDevice;

class SMapFileNames {
 public:
  // The names the present devices' map files got so far.
  explicit SMapFileNames(const SMonitorDevice& devices);

  // Whether device n may write its map files: no other device's files hold
  // the name. A refusal is kept for the message.
  bool MayWrite(int n);
  // Device n's files were written (or tried) under its name: it holds it.
  void Wrote(int n);

  bool AnyRefused() const { return !m_Refused.empty(); }
  // One text naming every refused device, the name and the device that
  // holds it; "" when none was refused.
  std::string RefusalText() const;

 private:
  struct Refusal {
    int device, holder;
    std::string name;
  };
  const SMonitorDevice& m_Devices;
  std::map<std::string, int> m_Holder;
  std::vector<Refusal> m_Refused;
};
