#pragma once
// The server's public types that exp and imp carry values and errors in.

#include "server/api.h"

namespace tarvik::utilities {

using server::OraError;
using server::OraType;
using server::Param;
using server::ParamDirection;
using server::Session;
using server::Value;

}  // namespace tarvik::utilities
