// Decoding of the maker's 19-byte reply frames.
#include "devices/kvt_decode.h"

using namespace kvt;

namespace {

// Map types a device may name in a reply; anything else touches no map.
bool KnownMapType(int t) { return KVTDeviceInfo::MapTypeIndex(t) >= 0; }

void StoreWave(KVTDeviceInfo& dev, int index, uint16_t v) {
  if (index >= 0 && size_t(index) < dev.m_Wave.size()) dev.m_Wave[size_t(index)] = v;
}

}  // namespace

int SKVTDecode::Decode19(uint8_t* f, int length, KVTDeviceInfo& dev) {
  ++m_LongFrames;
  if (f == nullptr || length != kLongFrameLen) return 0;
  const uint8_t cmd = f[kCmd];
  // Asked to switch its scrambling and not answered yet: whether its other
  // answers are scrambled, and with which key, is unknown, so none of them
  // is taken as its id, version or map (the queries are asked again once
  // it has answered). Measurements never come scrambled.
  if (dev.m_ScrambleAskedAt != 0 && cmd != kCmdScramble && cmd != kCmdData) return 0;
  // Data and scrambling-mode frames come as they are; every other frame of
  // a scrambling device is checked, then descrambled.
  if (cmd != kCmdScramble && cmd != kCmdData && dev.m_ScrambleState == 255) {
    if (!VerifyChecksum(f)) return 0;
    Descramble(f, dev.m_ScrambleKey);
  }
  if (f[0] != kHead || f[kLongTail] != kTail) return 0;
  dev.m_FrameSeen = 1;
  ++m_ValidFrames;
  if (cmd < kCmdData || cmd > kCmdSignal) return 0;

  switch (cmd) {
    case kCmdData: {
      ++m_DataFrames;
      dev.CheckBlankId(f + 2, 4);
      if (ParseDataFrame(f + 3, kDataLen, f[2], dev.m_Sample, dev.m_ModelCode) == 255) return 0;
      dev.m_ReportState = 1;
      return kReplyData;
    }
    case kCmdInfo:
      dev.SetModelCode(f[12]);
      dev.SetDeviceId(f + 8, 4);
      dev.CheckBlankId(f + 2, 4);
      dev.SetHardwareId(f + 2, 6);
      dev.m_Family = f[15];
      if (dev.m_Family == 1) dev.m_SubType = 2;
      return kReplyInfo;
    case kCmdA7:
      return kReplyA7;
    case kCmdMapWrite:
      return decodeMapEcho(f, dev);
    case kCmdMapRead:
      return decodeMapRead(f, dev);
    case kCmdHistory:
      return decodeHistory(f, dev);
    case kCmdHistoryPacked:
      return decodeHistoryPacked(f, dev);
    case kCmdIdState:
      dev.m_IdState = 1;
      return kReplyIdState;
    case kCmdSettings:
      if (f[2] == 1) dev.m_ReportState = 1;
      return kReplySettings;
    case kCmdVersion:
      dev.SetHardwareId7(f + 2, 7);
      dev.SetFirmwareDate(f[9], f[10], f[11]);
      return kReplyVersion;
    case kCmdBaseNoise:
      return decodeBaseNoise(f, dev);
    case kCmdChcPoints:
      return decodeChcPoints(f, dev);
    case kCmdParam1:
      for (int i = 0; i < 7; ++i) dev.m_Sample.m_Param[i] = U16LE(f + 2 + 2 * i);
      return kReplyParam1;
    case kCmdParam2:
      for (int i = 0; i < 6; ++i) dev.m_Sample.m_Param[7 + i] = U16LE(f + 2 + 2 * i);
      dev.m_Sample.m_NewFlag = 1;
      return kReplyParam2;
    case kCmdScramble:
      return decodeScramble(f, dev);
    case kCmdSignal:
      return decodeSignal(f, dev);
    default:
      return 0;
  }
}

int SKVTDecode::decodeMapEcho(const uint8_t* f, KVTDeviceInfo& dev) {
  if (!m_StepReplies.writingMaps || !dev.IsPendingSequence(U16LE(f + kSeqAt))) return 0;
  const int t = f[2];
  const int p = f[3];
  if (!KnownMapType(t) || p >= kCalMapPoints) return 0;
  if (t != kMapTH) {
    const CalMap* map = dev.GetMap(t);
    if (map == nullptr) return 0;
    const bool same = U16LE(f + 4) == map->pt[p].x && U16LE(f + 6) == map->pt[p].y;
    dev.SetMapPointStatus(t, p, KVTDeviceInfo::EchoedStatus(t, same));
    return kReplyMapEcho;
  }
  // Temperature and humidity: the echoed bytes are compared as the 8-bit
  // patterns the device holds, whatever their sign.
  if (static_cast<uint8_t>(dev.m_ThDT) == f[4]) dev.SetMapPointStatus(t, 0, 6);
  if (dev.m_ThST == f[5]) dev.SetMapPointStatus(t, 1, 6);
  dev.m_ThDH = static_cast<int8_t>(f[6]);
  if (f[6] != 0) dev.SetMapPointStatus(t, 2, 6);
  if (dev.m_ThSH == f[7]) dev.SetMapPointStatus(t, 3, 6);
  dev.SetMapPointStatus(t, 4, 6);
  return kReplyMapEcho;
}

int SKVTDecode::decodeMapRead(const uint8_t* f, KVTDeviceInfo& dev) {
  if (!dev.IsPendingSequence(U16LE(f + kSeqAt))) return 0;
  const int t = f[2];
  const int p = f[3];
  // A raw-reading point (type 98) lands in the channel-threshold map it
  // shares; its status write changes nothing, as 98 keeps no status row.
  if ((!KnownMapType(t) && t != kMapRaw) || p >= kCalMapPoints) return 0;
  if (t != kMapTH) {
    CalMap* map = dev.GetMap(t);
    if (map == nullptr) return 0;
    CalMap_SetPoint(map, static_cast<uint8_t>(p), U16LE(f + 4), U16LE(f + 6));
    dev.SetMapPointStatus(t, p, 1);
    return kReplyMapPoint;
  }
  dev.m_ThDT = static_cast<int8_t>(f[4]);
  dev.m_ThST = f[5];
  dev.m_ThDH = static_cast<int8_t>(f[6]);
  dev.m_ThSH = f[7];
  dev.SetMapStatus(kMapTH, 6);
  return kReplyMapEcho;
}

int SKVTDecode::decodeHistory(const uint8_t* f, KVTDeviceInfo& dev) {
  const int c = f[2];
  if (c == 0) dev.m_WaveCount = U16LE(f + 15);
  for (int i = 0; i < 6; ++i) StoreWave(dev, 6 * c + i, U16LE(f + 3 + 2 * i));
  return kReplyHistory;
}

int SKVTDecode::decodeHistoryPacked(const uint8_t* f, KVTDeviceInfo& dev) {
  const int c = f[2];
  const int g = (c / 3) * 12;
  if (c == 0) dev.m_WaveCount = U16LE(f + 14);
  switch (c % 3) {
    case 0:  // bytes 4..7 carry no history values
      for (int i = 0; i < 3; ++i) StoreWave(dev, g + i, U16LE(f + 8 + 2 * i));
      break;
    case 1:
      for (int i = 0; i < 5; ++i) StoreWave(dev, g + 3 + i, U16LE(f + 4 + 2 * i));
      break;
    default:
      for (int i = 0; i < 4; ++i) StoreWave(dev, g + 8 + i, U16LE(f + 4 + 2 * i));
      break;
  }
  return kReplyHistoryPacked;
}

int SKVTDecode::decodeBaseNoise(const uint8_t* f, KVTDeviceInfo& dev) {
  dev.m_ChcBase = dev.m_ModelCode == 128 ? static_cast<float>(f[3]) : static_cast<float>(f[3] * 0.1);
  const uint64_t a = U32LE(f + 4);
  const uint64_t b = U32LE(f + 8);
  if (b != 0) {
    // Integer quotients as the device computes them; a * 3 needs 64 bits.
    if (f[16] == 1) {
      dev.m_ChcRatio = static_cast<float>(a / b);
      dev.m_ChcMode = 1;
    } else {
      dev.m_ChcRatio = static_cast<float>(a * 3 / b);
      dev.m_ChcMode = 0;
    }
  }
  dev.SetChannelMap(m_ChcStart, m_ChcWidth, m_ChcRatioMax);
  dev.SetMapStatus(kMapCHC, 6);
  return kReplyBaseNoise;
}

int SKVTDecode::decodeChcPoints(const uint8_t* f, KVTDeviceInfo& dev) {
  if (!m_StepReplies.stepRunning || !dev.IsPendingSequence(U16LE(f + 13))) return 0;
  CalMap* map = dev.GetMap(kMapCHC);
  if (map == nullptr) return 0;
  if (f[2] != 1) {
    for (int i = 0; i < kCalMapPoints; ++i) {
      CalMap_SetPoint(map, static_cast<uint8_t>(i), static_cast<uint16_t>(i), f[3 + i]);
      dev.SetMapPointStatus(kMapCHC, i, 7);
    }
    map->pt[0].x = U16LE(f + 8);
    map->pt[1].x = U16LE(f + 11);
  } else {
    for (int i = 0; i < kCalMapPoints; ++i) dev.SetPointStatusIf(kMapCHC, i, f[3 + i], map->pt[i].y);
  }
  return kReplyChcPoints;
}

int SKVTDecode::decodeScramble(const uint8_t* f, KVTDeviceInfo& dev) {
  if (f[2] == 0 || f[3] == 8 || f[3] == 9) dev.m_ScrambleAskedAt = 0;
  if (f[2] == 0) {
    dev.m_ScrambleState = static_cast<uint8_t>(f[3] * 255);
    dev.m_ScrambleKey = f[16];
    return kReplyScramble;
  }
  if (f[3] == 8) {
    dev.m_ScrambleState = 0;
  } else if (f[3] == 9) {
    dev.m_ScrambleState = 255;
  } else {
    return kReplyBadScramble;
  }
  dev.m_ScrambleKey = f[16];
  return kReplyScramble;
}

int SKVTDecode::decodeSignal(const uint8_t* f, KVTDeviceInfo& dev) {
  if (f[16] == 1) {
    dev.m_SignalA = U32LE(f + 3);
    dev.m_SignalB = U32LE(f + 7);
    dev.m_SignalC = U32LE(f + 11);
  } else {
    dev.m_SignalA = dev.m_SignalB = dev.m_SignalC = 0;
  }
  dev.ComputeChannelBounds(m_ChcStart, m_GainLow, m_GainHigh);
  dev.SetMapStatus(kMapCHC, 6);
  return kReplySignal;
}
