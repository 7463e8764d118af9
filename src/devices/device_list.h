// The devices of one transport, held by value in the order they were added
// (a device's position is its slot). Each device added takes the next
// number of the counter that every transport shares, so within one list
// the numbers rise with the slots; renumbering keeps that order. T holds
// its device record as `m_Info`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "model/device_info.h"

template <class T>
class DeviceList {
 public:
  explicit DeviceList(int kind) : m_Kind(kind) {}

  // Points the list at the shared device-number counter; until then it
  // numbers from a counter of its own.
  void SetCounter(int* counter) { m_pCounter = counter ? counter : &m_OwnCounter; }
  void Reserve(int n) { m_Items.reserve(size_t(n)); }

  // Appends a fresh device (record reset) and numbers it.
  T& AddNew() {
    m_Items.emplace_back();
    m_Items.back().m_Info.Reset();
    return number(m_Items.back());
  }
  // Appends a device built aside (its record already set up) and numbers it.
  T& Add(T&& item) {
    m_Items.push_back(std::move(item));
    return number(m_Items.back());
  }
  void Clear() { m_Items.clear(); }

  int Count() const { return static_cast<int>(m_Items.size()); }
  T* Get(int slot) { return slot >= 0 && slot < Count() ? &m_Items[size_t(slot)] : nullptr; }
  const T* Get(int slot) const { return slot >= 0 && slot < Count() ? &m_Items[size_t(slot)] : nullptr; }
  T& operator[](int slot) { return m_Items[size_t(slot)]; }
  const T& operator[](int slot) const { return m_Items[size_t(slot)]; }
  // The record numbered `devNo`, or null (numbers rise with the slots).
  KVTDeviceInfo* Find(int devNo) {
    auto it = std::lower_bound(m_Items.begin(), m_Items.end(), devNo,
                               [](const T& d, int no) { return d.m_Info.m_DevNo < no; });
    return it != m_Items.end() && it->m_Info.m_DevNo == devNo ? &it->m_Info : nullptr;
  }

  auto begin() { return m_Items.begin(); }
  auto end() { return m_Items.end(); }
  auto begin() const { return m_Items.begin(); }
  auto end() const { return m_Items.end(); }

 private:
  T& number(T& d) {
    KVTDeviceInfo& rec = d.m_Info;
    rec.m_Transport = m_Kind;
    rec.m_Slot = Count() - 1;
    rec.m_DevNo = (*m_pCounter)++;
    rec.m_Enabled = 1;
    return d;
  }

  std::vector<T> m_Items;
  int m_Kind;
  int m_OwnCounter = 0;
  int* m_pCounter = &m_OwnCounter;
};
