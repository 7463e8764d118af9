// A packed task record. Every device record carries a list of them; nothing
// fills it yet, but the layout is kept field for field.
#pragma once

#include <cstdint>
#include <type_traits>

#pragma pack(push, 1)
struct DravoTask {
  uint32_t m_Id;
  uint32_t m_Kind;
  uint32_t m_Start;
  uint32_t m_End;
  uint16_t m_Interval;
  uint8_t m_State;
  uint32_t m_Param1;
  uint32_t m_Param2;
  uint16_t m_Repeat;
  uint32_t m_DoneCount;
  uint32_t m_FailCount;
  uint16_t m_Step;
  uint8_t m_Flags;
  uint32_t m_Time;
  uint8_t m_Retry;
  uint8_t m_Spare;
};
#pragma pack(pop)

static_assert(sizeof(DravoTask) == 46, "DravoTask is packed");
static_assert(std::is_trivially_copyable_v<DravoTask>);
