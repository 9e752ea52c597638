#pragma once
// The request protocol between procedures on one logical thread. A caller puts a request
// in THREADREQUEST and calls; the callee takes it on opening and clears both variables;
// when the callee ends, THREADRESPONSE holds its answer (RespCancelled without a decision).

#include <cstdint>

namespace vx::ui {

using Request = std::uint8_t;
using Response = std::uint8_t;

inline constexpr Request ReqInsert = 1;
inline constexpr Request ReqChange = 2;
inline constexpr Request ReqDelete = 3;
inline constexpr Request ReqSelect = 4;
inline constexpr Request ReqView = 6;

inline constexpr Response RespCompleted = 1;
inline constexpr Response RespCancelled = 2;

}  // namespace vx::ui
