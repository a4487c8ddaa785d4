/*
 * Copies the statements to UTF-8 strings, hands them in order to server::tryDdl on the
 * connection's open session, and passes a server::OraError on through the connection's fail(); a
 * connection without a session is refused beforehand.
 */
#include "platform/ado/ddl_trial.h"

#include <string>
#include <vector>

#include "platform/ado/state.h"
#include "server/ddl_trial.h"

namespace tarvik::ado {

void TryDdl(const Connection& connection, const QStringList& statements) {
  detail::ConnectionState& state = *connection.state();
  state.requireOpen();
  if (!state.session)
    throw AdoError(adErrFeatureNotAvailable, QStringLiteral("Operation is not supported by this provider."));
  std::vector<std::string> texts;
  for (const QString& sql : statements) texts.push_back(sql.toStdString());
  try {
    server::tryDdl(*state.session, texts);
  } catch (const server::OraError& e) {
    state.fail(detail::serverError(e));
  }
}

}  // namespace tarvik::ado
