// DUMP and VSIZE: the value with the code of its Oracle type, which the
// values' ORA_DUMP and ORA_VSIZE need to show its internal bytes.

#include "server/sql/binder.h"

namespace tarvik::server::sql {

namespace {

// Oracle's internal type code: a DATE column is 12, a DATE expression 13;
// a text literal is CHAR (96).
int typeCode(const BoundExpr& b) {
  switch (b.type.type) {
    case OraType::Number:
    case OraType::Float: return 2;
    case OraType::BinaryFloat: return 100;
    case OraType::BinaryDouble: return 101;
    case OraType::Date: return b.kind == BoundKind::Column ? 12 : 13;
    case OraType::Timestamp: return 180;
    case OraType::Raw:
    case OraType::LongRaw:
    case OraType::Blob: return 23;
    case OraType::Char:
    case OraType::NChar: return 96;
    case OraType::Clob:
    case OraType::NClob: return 112;
    case OraType::RowId: return 69;
    default: return b.kind == BoundKind::String ? 96 : 1;
  }
}

const BuiltinFunction kDump{"DUMP", "ORA_DUMP", 2, 5, {ArgClass::Number, ArgClass::Any, ArgClass::Number}, ResultType::Text4000};
const BuiltinFunction kVsize{"VSIZE", "ORA_VSIZE", 2, 2, {ArgClass::Number, ArgClass::Any}, ResultType::Number};

}  // namespace

BoundExprPtr Binder::bindDump(const Expr& e, const std::string& name, Scope& scope) {
  const bool dump = name == "DUMP";
  const size_t n = e.args.size();
  if (n < 1 || n > (dump ? 4u : 1u)) throw OraError(909, "invalid number of arguments");
  auto b = std::make_unique<BoundExpr>();
  b->kind = BoundKind::Function;
  b->form = FunctionForm::Builtin;
  b->builtin = dump ? &kDump : &kVsize;
  std::vector<BoundExprPtr> args = bindArgs(e, scope);
  for (size_t i = 1; i < args.size(); ++i) checkConvertible(*args[i], TypeClass::Number);
  auto code = std::make_unique<BoundExpr>();
  code->kind = BoundKind::Number;
  code->type = numberType();
  code->text = std::to_string(typeCode(*args[0]));
  b->aggregate = args[0]->aggregate;
  b->args.push_back(std::move(code));
  for (auto& a : args) b->args.push_back(std::move(a));
  b->type = dump ? varcharType(4000) : numberType();
  return b;
}

}  // namespace tarvik::server::sql
