/*
 * Records device calls as text and answers them from fields the test sets. Each device call
 * appends its line to the shared transcript before it answers, so the order of lines is the order
 * of calls. LastOsError leaves no line. Tervox_QueueMulti alone changes its script as it goes,
 * using up one queued answer per call.
 */
#include "scripted_device_library.h"

#include <sstream>

namespace test_support {

// A count of 0 gives "[]" without reading values; separators go only between entries, as in "[0:5
// 1:5]".
std::string FormatChannelValues(const ChannelValue* values, std::uint32_t count) {
  std::ostringstream out;
  out << '[';
  for (std::uint32_t i = 0; i < count; ++i) {
    out << (i == 0 ? "" : " ") << values[i].Channel << ':' << values[i].Value;
  }
  out << ']';
  return out.str();
}

std::uint32_t ScriptedDeviceLibrary::AIOUSB_ReloadDeviceLinks() {
  calls.emplace_back("AIOUSB_ReloadDeviceLinks()");
  return 0;
}

std::uint32_t ScriptedDeviceLibrary::ResolveDeviceIndex(std::uint32_t pseudoIndex) {
  calls.push_back("ResolveDeviceIndex(" + std::to_string(pseudoIndex) + ")");
  return resolveResult;
}

std::uint32_t ScriptedDeviceLibrary::DACMultiDirect(std::uint32_t deviceIndex,
                                                    const ChannelValue* values,
                                                    std::uint32_t count) {
  calls.push_back("DACMultiDirect(" + std::to_string(deviceIndex) + ", " +
                  FormatChannelValues(values, count) + ", " + std::to_string(count) + ")");
  return 0;
}

std::uint32_t ScriptedDeviceLibrary::DACSetBoardRange(std::uint32_t deviceIndex,
                                                      std::uint32_t rangeCode) {
  calls.push_back("DACSetBoardRange(" + std::to_string(deviceIndex) + ", " +
                  std::to_string(rangeCode) + ")");
  return 0;
}

std::uint32_t ScriptedDeviceLibrary::Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                                  std::int32_t queueDepth) {
  // A stream prints the period 2.5 as "2.5", where std::to_string would give "2.500000" and no
  // longer match the expected lines.
  std::ostringstream out;
  out << "Tervox_Start(" << deviceIndex << ", " << pointPeriod << ", " << queueDepth << ")";
  calls.push_back(out.str());
  return startResult;
}

std::uint32_t ScriptedDeviceLibrary::Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                       const ChannelValue* values,
                                                       std::uint32_t count) {
  calls.push_back("Tervox_QueueMulti(" + std::to_string(deviceIndex) + ", " +
                  FormatChannelValues(values, count) + ", " + std::to_string(count) + ")");
  // With queueResults holding 0 and then 21, the first call answers 0, the second 21, and later
  // ones queueDefault.
  std::uint32_t result = queueDefault;
  if (!queueResults.empty()) {
    result = queueResults.front();
    queueResults.pop_front();
  }
  // Refused points appear in the transcript but not in queuedCodes. An accepted call must carry at
  // least one value, since the first is read whatever count says.
  if (result == kTervoxOk) {
    queuedCodes.push_back(values[0].Value);
  }
  return result;
}

std::uint32_t ScriptedDeviceLibrary::Tervox_Stop(std::uint32_t deviceIndex) {
  calls.push_back("Tervox_Stop(" + std::to_string(deviceIndex) + ")");
  return stopResult;
}

std::uint32_t ScriptedDeviceLibrary::LastOsError() {
  return lastOsError;
}

// Builds a filtered copy in the original order and leaves the full transcript untouched.
std::vector<std::string> ScriptedDeviceLibrary::CallsBesidesQueue() const {
  std::vector<std::string> rest;
  for (const std::string& call : calls) {
    if (!call.starts_with("Tervox_QueueMulti")) {
      rest.push_back(call);
    }
  }
  return rest;
}

}  // namespace test_support
