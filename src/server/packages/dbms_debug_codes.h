#pragma once
// DBMS_DEBUG's numbers as its PL/SQL side spells them: break flags, the
// reasons a program stopped, and the error codes of its calls.

namespace tarvik::server::packages {

enum : int {
  kBreakException = 2,
  kBreakAnyCall = 12,
  kBreakReturn = 16,
  kBreakNextLine = 32,
  kBreakAnyReturn = 512,
  kBreakHandler = 2048,
  kAbortExecution = 8192
};
enum : int {
  kReasonStarting = 2,
  kReasonBreakpoint = 3,
  kReasonReturn = 7,
  kReasonLine = 9,
  kReasonException = 11,
  kReasonHandler = 16,
  kReasonKnlExit = 25
};
enum : int {
  kSuccess = 0,
  kBogusFrame = 1,
  kNoDebugInfo = 2,
  kNoSuchObject = 3,
  kIllegalValue = 5,
  kIllegalNull = 6,
  kValueMalformed = 7,
  kNameIncomplete = 11,
  kIllegalLine = 12,
  kNoSuchBreakpoint = 13,
  kIdleBreakpoint = 14,
  kStaleBreakpoint = 15,
  kBadHandle = 16,
  kIndexedTable = 18,
  kIllegalIndex = 19,
  kCommunication = 29,
  kTimeout = 31,
  kNullValue = 32,
  kNullCollection = 40
};

}  // namespace tarvik::server::packages
