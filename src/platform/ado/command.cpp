#include "platform/ado/command.h"

#include "platform/ado/recordset.h"
#include "platform/ado/state.h"

namespace tarvik::ado {

namespace {
[[noreturn]] void notFound() {
  throw AdoError(adErrItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

server::ParamDirection directionOf(ParameterDirectionEnum d) {
  switch (d) {
    case adParamOutput:
    case adParamReturnValue:
      return server::ParamDirection::Out;
    case adParamInputOutput:
      return server::ParamDirection::InOut;
    default:
      return server::ParamDirection::In;
  }
}
}  // namespace

Parameter& ParameterCollection::Item(int index) {
  if (index < 0 || index >= Count()) notFound();
  return items_[static_cast<size_t>(index)];
}

Parameter& ParameterCollection::Item(const QString& name) {
  for (Parameter& p : items_)
    if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return p;
  notFound();
}

void ParameterCollection::Delete(const QString& name) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->Name().compare(name, Qt::CaseInsensitive) == 0) {
      items_.erase(it);
      return;
    }
  }
  notFound();
}

void ParameterCollection::Delete(int index) {
  if (index < 0 || index >= Count()) notFound();
  items_.erase(items_.begin() + index);
}

Recordset Command::Execute(long* recordsAffected, long options) {
  auto st = std::make_unique<detail::RecordsetState>();
  executeInto(*st, options);
  if (recordsAffected) *recordsAffected = st->recordsAffected;
  return Recordset(std::move(st));
}

void Command::executeInto(detail::RecordsetState& st, long options) {
  if (!hasConnection_ || !connection_.state()->isOpen())
    throw AdoError(adErrObjectClosed,
                   QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
  auto conn = connection_.state();
  std::vector<server::Param> binds;
  binds.reserve(params_.Count());
  for (Parameter& p : params_) {
    server::Param b;
    b.name = p.Name().toStdString();
    b.type = detail::oraTypeOf(p.Type());
    b.direction = directionOf(p.Direction());
    b.size = p.Size();
    if (p.Direction() != adParamOutput) b.value = detail::fromVariant(p.Value(), b.type);
    binds.push_back(std::move(b));
  }
  const bool pump = options != adOptionUnspecified && (options & adAsyncExecute);
  auto cursor = conn->run(text_, binds, pump);
  // A block that leaves a REF CURSOR in an OUT parameter gives its rows as
  // the recordset (the parameter's value stays empty).
  for (const auto& b : binds)
    if (b.cursor) {
      cursor = server::sharedCursor(b.cursor);
      break;
    }
  const bool jet = conn->kind == detail::ProviderKind::Jet;
  for (int i = 0; i < params_.Count(); ++i) {
    Parameter& p = params_.Item(i);
    if (p.Direction() != adParamInput) p.setValue(detail::toVariant(binds[static_cast<size_t>(i)].value, jet));
  }
  st.conn = conn;
  st.jet = jet;
  st.attach(std::move(cursor));
}

}  // namespace tarvik::ado
