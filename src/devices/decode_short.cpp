// Decoding of the maker's 10-byte frames (short-frame models). Their
// checksum is not tested: the devices do not fill it reliably.
#include "devices/kvt_decode.h"
#include "platform/hooks.h"

using namespace kvt;

int SKVTDecode::Decode10(const uint8_t* f, int length, KVTDeviceInfo& dev) {
  if (f == nullptr || length != kShortFrameLen) return 0;
  if (f[0] != kHead || f[kShortTail] != kTail) return 0;
  SAirData& s = dev.m_Sample;
  switch (f[kCmd]) {
    case kCmdShortData:
    case kCmdShortDataAlt: {
      const bool alt = f[kCmd] == kCmdShortDataAlt;
      s.m_Count1um = 0;
      s.m_Count25um = 0;
      s.m_PM25 = U16LE(f + 2);
      s.m_PM10 = U16LE(f + 4);
      if (alt) {
        dev.m_SubType = 1;
      } else if (dev.m_SubType == 3) {
        s.m_Dots = U16LE(f + 6);
      }
      s.m_NewFlag = 1;
      ++m_DataFrames;
      if (!alt && !dev.m_IdKnown) {
        dev.SetDeviceId(f + 6, 2);
        return kReplyInfo;
      }
      return kReplyData;
    }
    case kCmdShortSettings:
      break;
    default:
      return 0;
  }
  // Messages are queued: a modal box must not open inside decoding.
  switch (f[2]) {
    case kSubVersion:
      dev.SetFirmwareDate(f[3], f[4], f[5]);
      return kReplyVersion;
    case kSubSetId:
      dev.SetDeviceId(f + 6, 2);
      dev.m_IdKnown = 0;  // the next data frame takes the new id
      platform::QueueMessage("New ID succeed!");
      return kReplyInfo;
    case kSubReportMode:
      dev.m_ReportMode = f[4];
      if (f[3] == 1) platform::QueueMessage("Set Report Mode succeed!");
      return kReplyReportMode;
    case kSubWorkState:
      dev.m_WorkState = f[4];
      if (f[3] == 1) platform::QueueMessage("Set State succeed!");
      return kReplyWorkState;
    case kSubCycle:
      dev.m_CycleMinutes = f[4];
      if (f[3] == 1) platform::QueueMessage("Set Cycle Minutes succeed!");
      return kReplyCycle;
    default:
      return 0;
  }
}
