// Which sensor's map files hold which name. The files are named after the
// device's id text, and sensors whose ids share the bytes that text holds
// name the same files: the sensor whose files get a name first keeps it
// for the session, and any other sensor that would write under it is
// refused, so that no sensor's map files are written over by another's.
//
// The session's record outlives the device entries ("关闭设备" throws them
// away), and another sensor may answer where one was reached: a sensor is
// told by what it said of itself (its id and hardware id), and only where
// that leaves it open by where it is reached.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/sensor_identity.h"

class SMonitorDevice;
class KVTDeviceInfo;

// The sensor behind a device entry: what it said of itself, and its
// transport and its place there, as its transport entry tells it (serial
// port number, ZigBee network address, LAN address or cloud id; for USB
// devices and recordings, whose entries have no other place, their slot).
struct MapFileOwner {
  SensorIdentity sensor;
  int transport = -1;
  uint32_t place = 0;
  // The same sensor: what both said of themselves agrees, or, where they
  // said nothing to tell them apart, they are reached at the same place.
  bool SameSensor(const MapFileOwner& o) const;
};
MapFileOwner MapFileOwnerOf(const KVTDeviceInfo& dev);

// The session's record: map-file name -> the sensor that wrote under it,
// with the label its device had then (for a refusal once it is gone).
struct MapFileHolder {
  MapFileOwner owner;
  std::string label;
};
using MapFileHolders = std::map<std::string, MapFileHolder>;

class SMapFileNames {
 public:
  // Checks the present devices against the session's record `holders`,
  // which Wrote adds to.
  SMapFileNames(const SMonitorDevice& devices, MapFileHolders& holders);

  // Whether device n may write its map files: no other sensor's files hold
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
    int device;
    std::string name, holder;
  };
  // The label of the holder's device now, else the one it had.
  std::string holderLabel(const MapFileHolder& h) const;

  const SMonitorDevice& m_Devices;
  MapFileHolders& m_Holders;
  std::vector<Refusal> m_Refused;
};
