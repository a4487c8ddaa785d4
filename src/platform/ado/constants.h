#pragma once
// ADO's enumerations with ADO's values, so that code written against
// ADO's constants reads the same here.

namespace tarvik::ado {

enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };

enum LockTypeEnum {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4
};

enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };

enum CommandTypeEnum { adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8 };

enum ExecuteOptionEnum { adOptionUnspecified = -1, adAsyncExecute = 0x10, adAsyncFetch = 0x20, adExecuteNoRecords = 0x80 };

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1, adStateConnecting = 2, adStateExecuting = 4, adStateFetching = 8 };

enum DataTypeEnum {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adBigInt = 20,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarNumeric = 139,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205
};

enum ParameterDirectionEnum {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4
};

enum AffectEnum { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

enum RecordStatusEnum {
  adRecOK = 0,
  adRecNew = 0x1,
  adRecModified = 0x2,
  adRecDeleted = 0x4,
  adRecUnmodified = 0x8,
  adRecInvalid = 0x10,
  adRecCanceled = 0x100,
  adRecConcurrencyViolation = 0x800,
  adRecIntegrityViolation = 0x1000,
  adRecDBDeleted = 0x40000
};

enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };

// Error numbers (HRESULTs) as ADO reports them.
enum ErrorValueEnum : long {
  adErrProviderFailed = -2147467259,        // 0x80004005: a provider or server error
  adErrErrorsInCommand = -2147217900,       // 0x80040E14: the server refused the statement
  adErrConcurrencyViolation = -2147217864,  // 0x80040E38: row changed or gone since it was read
  adErrItemNotFound = -2146825023,          // 0x800A0CC1 (3265)
  adErrObjectClosed = -2146824584,          // 0x800A0E78 (3704)
  adErrObjectOpen = -2146824583,            // 0x800A0E79 (3705)
  adErrNoCurrentRecord = -2146825267,       // 0x800A0BCD (3021)
  adErrFeatureNotAvailable = -2146825037,   // 0x800A0CB3 (3251)
  adErrInvalidArgument = -2146825287,       // 0x800A0BB9 (3001)
  adErrOperationCancelled = -2146824570     // 0x800A0E86 (3712)
};

}  // namespace tarvik::ado
