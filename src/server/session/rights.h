#pragma once
// Code that runs on behalf of an object's owner (a stored unit, a view's
// query) sees the owner's names and privileges; USER still answers the
// logged-on user.

#include <cstdint>
#include <string>

#include "server/session/server_session.h"

namespace tarvik::server {

// Switches the session to `owner`'s names and rights until destroyed;
// an empty owner changes nothing.
struct Rights {
  SessionContext& ctx;
  std::string user, schema, invoker;
  int64_t userId, invokerId;
  Rights(ServerSession& s, const std::string& owner)
      : ctx(s.context()),
        user(ctx.user),
        schema(ctx.currentSchema),
        invoker(ctx.invoker),
        userId(ctx.userId),
        invokerId(ctx.invokerId) {
    if (owner.empty()) return;
    ctx.currentSchema = owner;  // names in the unit are the owner's, whatever CURRENT_SCHEMA says
    if (owner == ctx.user) return;
    auto u = s.catalog().findUser(owner);
    if (ctx.invoker.empty()) {
      ctx.invoker = ctx.user;
      ctx.invokerId = ctx.userId;
    }
    ctx.user = owner;
    if (u) ctx.userId = u->id;
  }
  ~Rights() {
    ctx.user = user;
    ctx.currentSchema = schema;
    ctx.userId = userId;
    ctx.invoker = invoker;
    ctx.invokerId = invokerId;
  }
  Rights(const Rights&) = delete;
  Rights& operator=(const Rights&) = delete;
};

}  // namespace tarvik::server
