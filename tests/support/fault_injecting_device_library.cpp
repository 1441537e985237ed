/*
 * Passes calls to the wrapped library and replaces some results with drawn failures. For the four
 * calls that can fail, Fails counts down the passes left before the next fault, DrawCode picks the
 * error and Inject records it. One seeded generator serves every draw, so a replay needs the same
 * seed, the same rates and the same order of calls. The entry points that forward to the library
 * clear lastError_ first, so an injected look-up error lasts only until the next of them.
 */
#include "fault_injecting_device_library.h"

#include <limits>

namespace test_support {

namespace {

// The enumerator's value is the slot in rates_ and passesLeft_, so the order of Call must match
// the order in which the constructor fills rates_.
std::size_t Index(FaultInjectingDeviceLibrary::Call call) {
  return static_cast<std::size_t>(call);
}

}  // namespace

FaultInjectingDeviceLibrary::FaultInjectingDeviceLibrary(DeviceLibrary& inner, const Rates& rates,
                                                         std::uint32_t seed)
    : inner_(inner), rates_{rates.resolve, rates.start, rates.queue, rates.stop}, random_(seed) {
  // The first gaps are drawn in this fixed order from the shared generator; reordering the list
  // changes what a given seed produces.
  for (const Call call :
       {Call::ResolveDeviceIndex, Call::TervoxStart, Call::TervoxQueueMulti, Call::TervoxStop}) {
    DrawGap(call);
  }
}

std::uint32_t FaultInjectingDeviceLibrary::AIOUSB_ReloadDeviceLinks() {
  lastError_.reset();
  return inner_.AIOUSB_ReloadDeviceLinks();
}

std::uint32_t FaultInjectingDeviceLibrary::ResolveDeviceIndex(std::uint32_t pseudoIndex) {
  lastError_.reset();
  // Fails draws the next gap before DrawCode draws this fault's code, an order that replays also
  // depend on.
  if (Fails(Call::ResolveDeviceIndex)) {
    lastError_ = Inject(Call::ResolveDeviceIndex, DrawCode(true));
    return kNoDeviceIndex;
  }
  return inner_.ResolveDeviceIndex(pseudoIndex);
}

std::uint32_t FaultInjectingDeviceLibrary::DACMultiDirect(std::uint32_t deviceIndex,
                                                          const ChannelValue* values,
                                                          std::uint32_t count) {
  lastError_.reset();
  return inner_.DACMultiDirect(deviceIndex, values, count);
}

std::uint32_t FaultInjectingDeviceLibrary::DACSetBoardRange(std::uint32_t deviceIndex,
                                                            std::uint32_t rangeCode) {
  lastError_.reset();
  return inner_.DACSetBoardRange(deviceIndex, rangeCode);
}

std::uint32_t FaultInjectingDeviceLibrary::Tervox_Start(std::uint32_t deviceIndex,
                                                        double pointPeriod,
                                                        std::int32_t queueDepth) {
  lastError_.reset();
  if (Fails(Call::TervoxStart)) {
    return Inject(Call::TervoxStart, DrawCode(true));
  }
  return inner_.Tervox_Start(deviceIndex, pointPeriod, queueDepth);
}

std::uint32_t FaultInjectingDeviceLibrary::Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                             const ChannelValue* values,
                                                             std::uint32_t count) {
  lastError_.reset();
  if (Fails(Call::TervoxQueueMulti)) {
    // Code 21 is excluded here because as an answer to this call it means a full queue, not an
    // error.
    return Inject(Call::TervoxQueueMulti, DrawCode(false));
  }
  return inner_.Tervox_QueueMulti(deviceIndex, values, count);
}

std::uint32_t FaultInjectingDeviceLibrary::Tervox_Stop(std::uint32_t deviceIndex) {
  lastError_.reset();
  // The inner call comes before the draw, so its own result is dropped when a fault is injected.
  const std::uint32_t result = inner_.Tervox_Stop(deviceIndex);
  if (Fails(Call::TervoxStop)) {
    return Inject(Call::TervoxStop, DrawCode(true));
  }
  return result;
}

std::uint32_t FaultInjectingDeviceLibrary::LastOsError() {
  // Reading does not clear the injected error, so repeated reads agree.
  return lastError_ ? *lastError_ : inner_.LastOsError();
}

bool FaultInjectingDeviceLibrary::Fails(Call call) {
  // With 2 passes left, two calls go through and the third fails, which also draws the gap after
  // it.
  std::uint64_t& passesLeft = passesLeft_[Index(call)];
  if (passesLeft > 0) {
    --passesLeft;
    return false;
  }
  DrawGap(call);
  return true;
}

void FaultInjectingDeviceLibrary::DrawGap(Call call) {
  const double rate = rates_[Index(call)];
  std::uint64_t& passesLeft = passesLeft_[Index(call)];
  // The distribution needs a rate strictly between 0 and 1, so both ends are handled apart and use
  // no random numbers.
  if (rate <= 0) {
    passesLeft = std::numeric_limits<std::uint64_t>::max();
  } else if (rate >= 1) {
    passesLeft = 0;
  } else {
    // The number of passing calls before a failing one, for independent calls.
    passesLeft = std::geometric_distribution<std::uint64_t>(rate)(random_);
  }
}

std::uint32_t FaultInjectingDeviceLibrary::DrawCode(bool allow21) {
  if (allow21 && std::uniform_int_distribution<int>(0, 7)(random_) == 0) {
    return kTervoxQueueFull;
  }
  std::uniform_int_distribution<std::uint32_t> small(1, 1999);
  std::uniform_int_distribution<std::uint32_t> any(1, std::numeric_limits<std::uint32_t>::max());
  std::bernoulli_distribution coin;
  for (;;) {
    const std::uint32_t code = coin(random_) ? small(random_) : any(random_);
    // Redrawing 21 keeps its share at exactly one in eight when allowed, and at none otherwise.
    if (code != kTervoxQueueFull) {
      return code;
    }
  }
}

std::uint32_t FaultInjectingDeviceLibrary::Inject(Call call, std::uint32_t code) {
  faults_.push_back({call, code});
  return code;
}

}  // namespace test_support
